/*
 * Picks a play's history heading by comparing its local calendar day with now's: today, yesterday,
 * month and day within this year, otherwise year, month and day.
 */
#include "history_day.h"

namespace orvel {

QString historyDayLabel(const QDateTime &playedAt, const QDateTime &now)
{
    const QDate day = playedAt.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("今天");
    if (day == today.addDays(-1))
        return QStringLiteral("昨天");
    if (day.year() == today.year())
        return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

} // namespace orvel
