#pragma once

#include <QDateTime>
#include <QString>

namespace orvel {

// Weekday name for a weekday number, Monday 1 to Sunday 7 ("星期一" … "星期日");
// an empty text for any other number.
[[nodiscard]] QString weeks(int weekday);

// Is the yyMMdd date strictly after `now` minus 120 days? Never fails: anything
// that is not such a date yields false.
[[nodiscard]] bool checkAfterDaySpan(const QString &yyMMdd, const QDateTime &now = QDateTime::currentDateTime());

} // namespace orvel
