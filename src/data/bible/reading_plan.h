#pragma once

#include "bible/bible_canon.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <compare>
#include <optional>
#include <set>
#include <vector>

namespace orvel {

struct ChapterRef {
    int bookId = 0;
    int chapter = 0;
    auto operator<=>(const ChapterRef &) const = default;
};

enum class ReadingPlanKind {
    WholeBibleInAYear,       // every chapter over 365 days
    NewTestamentIn90Days,    // books 40 to 66 over 90 days
    PsalmsAndProverbsInAMonth, // 31 days, both books side by side
    Custom,                  // chosen books over a chosen number of days
};

// What the caller stores to name a plan.
struct ReadingPlanSpec {
    ReadingPlanKind kind = ReadingPlanKind::WholeBibleInAYear;
    std::vector<int> books = {}; // Custom only
    int days = 0;           // Custom only
    bool operator==(const ReadingPlanSpec &) const = default;
};

// Which chapters belong to which day of a plan: pure arithmetic over the
// book and chapter counts of the shipped Bible.
//
// A plan is one or more tracks, each a run of chapters in canon order (the
// whole Bible; the New Testament; Psalms and, beside it, Proverbs; the chosen
// books). Each track is spread over the plan's D days on its own: with N
// chapters, day d (from 0) gets the chapters from floor(d*N/D) up to but not
// including floor((d+1)*N/D). So every day gets floor(N/D) or one more,
// the longer days fall evenly through the plan, and the last day ends on
// the last chapter: 1,189 chapters over 365 days give 94 days of 4 and 271
// of 3. A day's chapters are those of each track, track by track.
class ReadingPlan {
public:
    // Nothing for a custom plan without books, with a book the Bible does
    // not have, or with fewer than one day or more days than chapters.
    [[nodiscard]] static std::optional<ReadingPlan> make(const ReadingPlanSpec &spec, const BibleCanon &canon);

    [[nodiscard]] const ReadingPlanSpec &spec() const { return m_spec; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] int days() const { return m_days; }
    [[nodiscard]] int chapterCount() const;
    // The chapters of day `day` (from 0); none outside the plan.
    [[nodiscard]] std::vector<ChapterRef> chaptersOfDay(int day) const;

private:
    ReadingPlanSpec m_spec;
    int m_days = 0;
    std::vector<std::vector<ChapterRef>> m_tracks;
};

// A plan's calendar, as the caller stores it: when it started and its
// pauses. Days are the listener's local calendar days, never 24-hour spans.
struct ReadingPlanSchedule {
    QDate start;
    int pausedDays = 0;              // days of pauses that have ended
    std::optional<QDate> pausedSince; // the first day of a pause still on

    // A new plan, or a plan started again, on `day`.
    [[nodiscard]] static ReadingPlanSchedule startingOn(QDate day);
    // From `today` on, days do not count until the plan is resumed.
    [[nodiscard]] ReadingPlanSchedule pausedOn(QDate today) const;
    [[nodiscard]] ReadingPlanSchedule resumedOn(QDate today) const;
    [[nodiscard]] bool isPaused() const { return pausedSince.has_value(); }

    // The plan's day for a calendar day: 0 on the start date, one more for
    // each day since that was not paused; negative before the start. While
    // paused, the day the pause began.
    [[nodiscard]] int dayOn(QDate today) const;

    bool operator==(const ReadingPlanSchedule &) const = default;
};

// The calendar day an instant falls on where the listener is.
[[nodiscard]] QDate localDay(const QDateTime &instant, const QTimeZone &zone = QTimeZone::systemTimeZone());

struct ReadingPlanChapter {
    ChapterRef chapter;
    bool read = false;
    bool operator==(const ReadingPlanChapter &) const = default;
};

enum class ReadingPlanPhase {
    NotStarted, // the start date is still to come
    Running,    // today is one of the plan's days
    Over,       // the plan's days have passed
};

// Where a listener stands in a plan on one day.
struct ReadingPlanStatus {
    ReadingPlanPhase phase = ReadingPlanPhase::NotStarted;
    int day = 0;                              // the plan's day (from 0), see ReadingPlanSchedule::dayOn
    std::vector<ReadingPlanChapter> today;    // the day's chapters; none unless running
    int daysBehind = 0; // days before today not read in full
    int daysAhead = 0;  // days after today already read in full
    int chaptersRead = 0;
    int chapterCount = 0;
    bool finished = false; // every chapter of the plan read
};

// `read` holds the chapters the listener has read since the plan (re)started:
// played to the end or ticked. Today's own chapters count neither way.
[[nodiscard]] ReadingPlanStatus readingPlanStatus(const ReadingPlan &plan, const ReadingPlanSchedule &schedule,
                                                  QDate today, const std::set<ChapterRef> &read);

} // namespace orvel
