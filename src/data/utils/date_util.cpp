/*
 * Small date helpers. One turns a weekday number into its Chinese name; the other tells whether a
 * yyMMdd text falls within the last 120 days.
 */
#include "date_util.h"

#include <array>

namespace orvel {

QString weeks(int weekday)
{
    static const std::array<QString, 7> names{
        QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
        QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日"),
    };
    // Numbers outside 1 to 7 return empty text and never index the array.
    if (weekday < 1 || weekday > 7)
        return QString();
    return names[size_t(weekday - 1)];
}

bool checkAfterDaySpan(const QString &yyMMdd, const QDateTime &now)
{
    if (yyMMdd.size() < 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        // isDigit also accepts non-ASCII digits such as fullwidth ones, so the unicode() bound
        // keeps only '0' to '9'.
        if (!yyMMdd[i].isDigit() || yyMMdd[i].unicode() > '9')
            return false;
    }
    // Out-of-range days and months (a 30th of February) are rejected.
    const QDate date(2000 + yyMMdd.mid(0, 2).toInt(), yyMMdd.mid(2, 2).toInt(), yyMMdd.mid(4, 2).toInt());
    if (!date.isValid())
        return false;
    const QDateTime midnight(date, QTime(0, 0), now.timeSpec());
    // When now is noon of day X, the cut-off is noon of X minus 120 days. The midnight of the day
    // after that passes, but the cut-off's own date fails.
    return midnight > now.addMSecs(-120LL * 24 * 60 * 60 * 1000);
}

} // namespace orvel
