#pragma once

#include "platform/bloc.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace orvel {

// Thin QML view of a state container: the current state's kind, and a signal
// on every new state. Container-specific adapters derive from it and add payload.
class BlocObject : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(int revision READ revision NOTIFY stateChanged)
public:
    explicit BlocObject(std::shared_ptr<BlocBase> bloc, QObject *parent = nullptr);
    ~BlocObject() override;

    [[nodiscard]] QString kind() const;
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] const std::shared_ptr<BlocBase> &bloc() const { return m_bloc; }

    Q_INVOKABLE void close();

signals:
    void stateChanged();

protected:
    // Called for every new state before stateChanged is signalled.
    virtual void onState(const BlocBase::StatePtr &) {}

private:
    std::shared_ptr<BlocBase> m_bloc;
    int m_observerId = 0;
    int m_revision = 0;
};

} // namespace orvel
