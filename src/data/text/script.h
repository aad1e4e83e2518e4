#pragma once

#include <QLocale>
#include <QString>

namespace orvel {

// The listener's choice of script ("简繁"): the catalogue is written in
// Simplified characters and shown as chosen.
enum class ScriptChoice { FollowSystem, Simplified, Traditional };

// What the listener reads: the catalogue's own Simplified text, or one of
// Traditional Chinese's regional forms (their characters and phrases differ:
// 這裡 / 這裏, 臺灣 / 台灣).
enum class DisplayScript { Simplified, Traditional, Taiwan, HongKong };

// Whether a locale's readers read Traditional characters: Chinese in the
// Traditional Han script (Taiwan's, Hong Kong's and Macao's by default).
[[nodiscard]] bool readsTraditional(const QLocale &locale);

// The Traditional form for a locale: Taiwan's, Hong Kong's (also for Macao) or
// the plain one.
[[nodiscard]] DisplayScript traditionalFormFor(const QLocale &locale);

// What a choice shows on a system of `locale`.
[[nodiscard]] DisplayScript displayScriptFor(ScriptChoice choice, const QLocale &locale);

// The stored names of the choices ("system", "simplified", "traditional");
// an unknown name reads as following the system.
[[nodiscard]] QString scriptChoiceName(ScriptChoice choice);
[[nodiscard]] ScriptChoice scriptChoiceFromName(const QString &name);

} // namespace orvel
