#pragma once

#include <QDateTime>
#include <QString>

namespace orvel {

// The heading a play sits under in "收听历史", by the local calendar day:
// "今天", "昨天", a date of this year ("3月14日"), an earlier or later year's
// date ("2025年12月30日").
[[nodiscard]] QString historyDayLabel(const QDateTime &playedAt, const QDateTime &now);

} // namespace orvel
