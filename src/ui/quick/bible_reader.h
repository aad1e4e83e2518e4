#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvel {

// What the verse page needs beside its lists: the reader's text size, kept in
// the preference store so it survives a restart, the clipboard, and console
// lines. Each verse page makes one; they all read and write the same stored size.
class BibleReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int textSize READ textSize WRITE setTextSize NOTIFY textSizeChanged)
    Q_PROPERTY(int minimumTextSize READ minimumTextSize CONSTANT)
    Q_PROPERTY(int maximumTextSize READ maximumTextSize CONSTANT)
public:
    static constexpr int kMinimum = 12;
    static constexpr int kMaximum = 40;
    static constexpr int kDefault = 16;
    static constexpr int kStep = 2;

    explicit BibleReader(QObject *parent = nullptr);

    [[nodiscard]] int textSize() const { return m_textSize; }
    // Kept within the limits; a change is stored at once.
    void setTextSize(int size);
    [[nodiscard]] int minimumTextSize() const { return kMinimum; }
    [[nodiscard]] int maximumTextSize() const { return kMaximum; }

    Q_INVOKABLE void larger() { setTextSize(m_textSize + kStep); }
    Q_INVOKABLE void smaller() { setTextSize(m_textSize - kStep); }
    Q_INVOKABLE void copy(const QString &text) const;
    Q_INVOKABLE void log(const QString &line) const;

signals:
    void textSizeChanged();

private:
    int m_textSize = kDefault;
};

} // namespace orvel
