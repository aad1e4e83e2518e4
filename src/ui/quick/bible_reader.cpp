/*
 * Backs the verse page: the stored text size is read once at construction, and every change is
 * clamped, signalled and written back at once; copy and log only pass their text on.
 */
#include "bible_reader.h"

#include "platform/console.h"
#include "platform/preferences.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace orvel {

namespace {
const QString kTextSizeKey = QStringLiteral("BIBLE_TEXT_SIZE");
} // namespace

BibleReader::BibleReader(QObject *parent) : QObject(parent)
{
    // If the preference store cannot be opened or read, the error is only logged and the size
    // stays at kDefault.
    try {
        if (const auto stored = Preferences::open()->getInt(kTextSizeKey))
            m_textSize = int(std::clamp<qint64>(*stored, kMinimum, kMaximum));
    } catch (...) {
        console(describeError(std::current_exception()));
    }
}

void BibleReader::setTextSize(int size)
{
    size = std::clamp(size, kMinimum, kMaximum);
    // Clamping first makes larger() at 40 ask for 42, clamp back to 40, and return here with no
    // signal and no write.
    if (size == m_textSize)
        return;
    m_textSize = size;
    emit textSizeChanged();
    try {
        const auto prefs = Preferences::open();
        prefs->setInt(kTextSizeKey, size);
        prefs->sync();
    } catch (...) {
        console(describeError(std::current_exception()));
    }
}

void BibleReader::copy(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void BibleReader::log(const QString &line) const
{
    console(line);
}

} // namespace orvel
