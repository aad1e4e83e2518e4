#pragma once

#include "quick/listening_shelf_model.h"

namespace orvel {

// "继续收听": the started items not yet played, the most recently heard first.
// The base is named in full, so the QML type information knows it.
class ContinueListening : public orvel::ListeningShelfModel {
    Q_OBJECT
    QML_ELEMENT
    // How many items the shelf holds at most.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
public:
    explicit ContinueListening(QObject *parent = nullptr) : ListeningShelfModel(parent) {}

    [[nodiscard]] int limit() const { return m_limit; }
    void setLimit(int limit);

signals:
    void limitChanged();

protected:
    [[nodiscard]] std::vector<Row> query(const LibraryStore &store) override;

private:
    int m_limit = 50;
};

} // namespace orvel
