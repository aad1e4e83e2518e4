/*
 * Converts text between Simplified and Traditional forms through OpenCC, building at most one
 * converter per direction in a process-wide table. A ScriptConverter holds only its direction.
 * convert() returns the text untouched for the identity direction or when the text has no Han
 * character. Otherwise it locks that direction's shared converter for a single OpenCC call. A
 * failed load or a failed conversion leaves the text unchanged.
 */
#include "script_converter.h"

#include "platform/console.h"

#include <Exception.hpp>
#include <SimpleConverter.hpp>
#include <array>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace orvel {

namespace {

// One direction's loaded tables.
struct Tables {
    // Guards the single load attempt: a failed load is not retried, so `converter` stays null for
    // the rest of the process.
    std::once_flag loaded;
    std::unique_ptr<opencc::SimpleConverter> converter; // null when loading failed
    std::mutex use;
};

Tables &tablesOf(ScriptConverter::Direction direction)
{
    // Indexed by the Direction's value, one slot per enumerator. The None slot is never loaded,
    // because loadedTables() returns before reaching it.
    static std::array<Tables, 5> all;
    return all[size_t(direction)];
}

Tables *loadedTables(ScriptConverter::Direction direction)
{
    if (direction == ScriptConverter::Direction::None)
        return nullptr;
    Tables &tables = tablesOf(direction);
    // Callers that arrive during the first load block until it finishes, so no thread sees a
    // half-built converter.
    std::call_once(tables.loaded, [&] {
        const char *config = ScriptConverter::configName(direction);
        QString failure;
        try {
            tables.converter = std::make_unique<opencc::SimpleConverter>(config);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (const opencc::Exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        if (!failure.isEmpty())
            console(QStringLiteral("script conversion not available (") + QLatin1String(config) +
                    QStringLiteral("): ") + failure + QStringLiteral("; texts are shown as they are"));
    });
    // Null both for None and for a direction whose load failed; convert() reads either as "show
    // the text as it is".
    return tables.converter ? &tables : nullptr;
}

bool isHan(char32_t c)
{
    return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x3134f);
}

} // namespace

ScriptConverter::ScriptConverter(DisplayScript script)
{
    switch (script) {
    case DisplayScript::Simplified:
        m_direction = Direction::None;
        break;
    case DisplayScript::Traditional:
        m_direction = Direction::ToTraditional;
        break;
    case DisplayScript::Taiwan:
        m_direction = Direction::ToTaiwan;
        break;
    case DisplayScript::HongKong:
        m_direction = Direction::ToHongKong;
        break;
    }
}

ScriptConverter ScriptConverter::toSimplified()
{
    return ScriptConverter(Direction::ToSimplified);
}

const char *ScriptConverter::configName(Direction direction)
{
    switch (direction) {
    case Direction::ToTraditional:
        return "s2t.json";
    case Direction::ToTaiwan:
        return "s2tw.json";
    case Direction::ToHongKong:
        return "s2hk.json";
    case Direction::ToSimplified:
        return "t2s.json";
    case Direction::None:
        break;
    }
    return "";
}

bool ScriptConverter::hasHan(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x3400)
            continue;
        char32_t c = u;
        // A valid surrogate pair is combined and its low half skipped, e.g. D840 DC00 becomes
        // U+20000. A lone surrogate is tested as it is and never counts as Han; code units below
        // U+3400 were already skipped above.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(u, text.at(++i).unicode());
        if (isHan(c))
            return true;
    }
    return false;
}

bool ScriptConverter::load() const
{
    return isIdentity() || loadedTables(m_direction) != nullptr;
}

QString ScriptConverter::convert(const QString &text) const
{
    // Checked before loading, so text without any Han character never triggers the costly table
    // load.
    if (isIdentity() || !hasHan(text))
        return text;
    Tables *tables = loadedTables(m_direction);
    if (!tables)
        return text;
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    {
        std::lock_guard lock(tables->use);
        try {
            out = tables->converter->Convert(utf8.constData(), size_t(utf8.size()));
        } catch (...) {
            return text; // text OpenCC cannot read stays as it is
        }
    }
    return QString::fromStdString(out);
}

QStringList ScriptConverter::convert(const QStringList &texts) const
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString &text : texts)
        out << convert(text);
    return out;
}

} // namespace orvel
