#pragma once

#include "script.h"

#include <QString>
#include <QStringList>

namespace orvel {

// Converts catalogue text between Simplified and Traditional characters
// phrase by phrase (OpenCC: longest phrases first, then single characters, so
// 头发 becomes 頭髮 while 发展 becomes 發展, and 皇后 keeps its 后).
//
// For display only: records, links and the marks sent to services keep the
// catalogue's own text. A converter is a small value: copy it to the worker.
// The tables of each direction are loaded once per process, at first use
// (a Traditional form takes tens of milliseconds: load it on the worker with
// `load()` before the UI thread first converts), and are shared by every
// thread; each conversion holds the direction's lock, as OpenCC does not
// promise that one converter may be used by two threads at once.
//
// When the tables cannot be loaded (libopencc's data files missing), text
// passes unchanged and one console line says why.
class ScriptConverter {
public:
    enum class Direction { None, ToTraditional, ToTaiwan, ToHongKong, ToSimplified };

    // Simplified catalogue text as `script` shows it.
    explicit ScriptConverter(DisplayScript script);
    // Text in either script to Simplified: search terms, since the catalogue is Simplified.
    [[nodiscard]] static ScriptConverter toSimplified();

    [[nodiscard]] Direction direction() const { return m_direction; }
    [[nodiscard]] bool isIdentity() const { return m_direction == Direction::None; }

    [[nodiscard]] QString convert(const QString &text) const;
    [[nodiscard]] QStringList convert(const QStringList &texts) const;

    // Loads this direction's tables now; false when they cannot be loaded.
    bool load() const;

    // The OpenCC configuration of a direction ("s2tw.json"); empty for None.
    [[nodiscard]] static const char *configName(Direction direction);

    // Whether the text holds a Han character at all (the rest never changes).
    [[nodiscard]] static bool hasHan(const QString &text);

private:
    explicit ScriptConverter(Direction direction) : m_direction(direction) {}
    Direction m_direction;
};

} // namespace orvel
