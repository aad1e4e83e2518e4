/*
 * Builds reading plans as tracks of chapters taken from the canon and splits each track across the
 * plan's days by integer proportion. A schedule holding a start date and its pauses turns a
 * calendar day into a plan day. make picks the books for each kind, drops empty tracks and rejects
 * a plan whose day count does not fit its chapters. Schedules are values: pausedOn and resumedOn
 * return changed copies. readingPlanStatus walks every plan day once, combining plan, schedule and
 * the set of read chapters into counts and today's list.
 */
#include "reading_plan.h"

#include <algorithm>
#include <limits>

namespace orvel {

namespace {

constexpr int kPsalms = 19;
constexpr int kProverbs = 20;

// Ids the canon does not have are skipped. Each known book adds its chapters from 1 up to its
// chapter count, in the order the ids are given.
std::vector<ChapterRef> chaptersOf(const BibleCanon &canon, const std::vector<int> &books)
{
    std::vector<ChapterRef> out;
    for (const int id : books) {
        if (const CanonBook *book = canon.book(id)) {
            for (int c = 1; c <= book->chapterCount; ++c)
                out.push_back({id, c});
        }
    }
    return out;
}

// The range is inclusive, and the order follows canon.books(), not the numeric order of the ids.
std::vector<int> booksFrom(const BibleCanon &canon, int first, int last)
{
    std::vector<int> out;
    for (const CanonBook &b : canon.books()) {
        if (b.id >= first && b.id <= last)
            out.push_back(b.id);
    }
    return out;
}

} // namespace

std::optional<ReadingPlan> ReadingPlan::make(const ReadingPlanSpec &spec, const BibleCanon &canon)
{
    ReadingPlan plan;
    plan.m_spec = spec;
    switch (spec.kind) {
    case ReadingPlanKind::WholeBibleInAYear:
        plan.m_days = 365;
        // The largest int as the upper bound takes every book from id 1 on.
        plan.m_tracks.push_back(chaptersOf(canon, booksFrom(canon, 1, std::numeric_limits<int>::max())));
        break;
    case ReadingPlanKind::NewTestamentIn90Days:
        plan.m_days = 90;
        plan.m_tracks.push_back(
            chaptersOf(canon, booksFrom(canon, CanonBook::kFirstNewTestamentBook, std::numeric_limits<int>::max())));
        break;
    case ReadingPlanKind::PsalmsAndProverbsInAMonth:
        plan.m_days = 31;
        plan.m_tracks.push_back(chaptersOf(canon, {kPsalms}));
        plan.m_tracks.push_back(chaptersOf(canon, {kProverbs}));
        break;
    case ReadingPlanKind::Custom: {
        std::vector<int> books = spec.books;
        std::sort(books.begin(), books.end());
        // Sorting and removing duplicates makes the order of the chosen books irrelevant: {3,1,3}
        // becomes {1,3}. The cleaned list is also stored back into the plan's spec.
        books.erase(std::unique(books.begin(), books.end()), books.end());
        // Unlike chaptersOf, which skips unknown ids, any unknown id here rejects the whole plan.
        if (books.empty() || std::any_of(books.begin(), books.end(), [&](int id) { return !canon.book(id); }))
            return std::nullopt;
        plan.m_days = spec.days;
        plan.m_spec.books = books;
        plan.m_tracks.push_back(chaptersOf(canon, books));
        break;
    }
    }
    plan.m_tracks.erase(std::remove_if(plan.m_tracks.begin(), plan.m_tracks.end(),
                                       [](const auto &track) { return track.empty(); }),
                        plan.m_tracks.end());
    // Every day has something to read.
    const int chapters = plan.chapterCount();
    // The check counts chapters over all tracks together. A track shorter than the plan simply has
    // days without any of its chapters, while the other tracks fill those days.
    if (chapters == 0 || plan.m_days < 1 || plan.m_days > chapters)
        return std::nullopt;
    return plan;
}

QString ReadingPlan::title() const
{
    switch (m_spec.kind) {
    case ReadingPlanKind::WholeBibleInAYear:
        return QStringLiteral("一年读完圣经");
    case ReadingPlanKind::NewTestamentIn90Days:
        return QStringLiteral("九十天读完新约");
    case ReadingPlanKind::PsalmsAndProverbsInAMonth:
        return QStringLiteral("一个月读完诗篇和箴言");
    case ReadingPlanKind::Custom:
        break;
    }
    // Custom, and any value outside the enum, get this label.
    return QStringLiteral("自定义");
}

int ReadingPlan::chapterCount() const
{
    size_t total = 0;
    for (const auto &track : m_tracks)
        total += track.size();
    return int(total);
}

std::vector<ChapterRef> ReadingPlan::chaptersOfDay(int day) const
{
    std::vector<ChapterRef> out;
    if (day < 0 || day >= m_days)
        return out;
    for (const auto &track : m_tracks) {
        const int64_t n = int64_t(track.size());
        // The products are taken in 64 bits so that day*n cannot overflow int. With 1,189 chapters
        // over 365 days, day 3 gets 3567/365 = 9 up to 4756/365 = 13, which is four chapters, and
        // day 364 ends at 365*1189/365 = 1189.
        const auto from = size_t(int64_t(day) * n / m_days);
        const auto to = size_t(int64_t(day + 1) * n / m_days);
        out.insert(out.end(), track.begin() + qsizetype(from), track.begin() + qsizetype(to));
    }
    return out;
}

ReadingPlanSchedule ReadingPlanSchedule::startingOn(QDate day)
{
    ReadingPlanSchedule s;
    // Only the start date is set, so starting again clears every earlier pause.
    s.start = day;
    return s;
}

ReadingPlanSchedule ReadingPlanSchedule::pausedOn(QDate today) const
{
    ReadingPlanSchedule s = *this;
    // Pausing while already paused keeps the day of the first pause.
    if (!s.pausedSince)
        s.pausedSince = today;
    return s;
}

ReadingPlanSchedule ReadingPlanSchedule::resumedOn(QDate today) const
{
    ReadingPlanSchedule s = *this;
    if (s.pausedSince) {
        // Days before the start were never plan days.
        const QDate from = std::max(*s.pausedSince, s.start);
        // The paused span is added only on resume. The count is clamped at zero, so a resume dated
        // before the pause's first day adds nothing.
        s.pausedDays += std::max<qint64>(0, from.daysTo(today));
        s.pausedSince.reset();
    }
    return s;
}

int ReadingPlanSchedule::dayOn(QDate today) const
{
    // A pause holds the plan on the day it began (or on its first day, for a
    // pause that began before it).
    const QDate counted = pausedSince ? std::min(today, std::max(*pausedSince, start)) : today;
    // For example, with a start ten days ago, two ended pause days and no pause on, today is day
    // 10 - 2 = 8. With a pause begun four days after the start, every later day gives 4 - 2 = 2.
    return int(start.daysTo(counted)) - pausedDays;
}

QDate localDay(const QDateTime &instant, const QTimeZone &zone)
{
    // The instant is converted to the zone before its date is taken, so days change at local
    // midnight.
    return instant.toTimeZone(zone).date();
}

ReadingPlanStatus readingPlanStatus(const ReadingPlan &plan, const ReadingPlanSchedule &schedule, QDate today,
                                    const std::set<ChapterRef> &read)
{
    ReadingPlanStatus status;
    status.day = schedule.dayOn(today);
    status.phase = status.day < 0               ? ReadingPlanPhase::NotStarted
                   : status.day >= plan.days()  ? ReadingPlanPhase::Over
                                                : ReadingPlanPhase::Running;
    status.chapterCount = plan.chapterCount();
    // Each plan day is rebuilt with chaptersOfDay, and every one of its chapters is looked up in
    // `read`.
    for (int d = 0; d < plan.days(); ++d) {
        const auto chapters = plan.chaptersOfDay(d);
        int readToday = 0;
        for (const ChapterRef &c : chapters) {
            const bool done = read.contains(c);
            readToday += done ? 1 : 0;
            // Today's list fills only when status.day lies inside the plan. Before the start or
            // after the end it stays empty.
            if (d == status.day)
                status.today.push_back({c, done});
        }
        status.chaptersRead += readToday;
        const bool whole = readToday == int(chapters.size());
        // Today itself is never behind or ahead. Before the start (a negative day) no day can be
        // behind, and once the plan is over every day not read in full is behind.
        if (d < status.day && !whole)
            ++status.daysBehind;
        if (d > status.day && whole)
            ++status.daysAhead;
    }
    // Only plan chapters are counted, so read chapters outside the plan cannot make it finished.
    status.finished = status.chaptersRead == status.chapterCount;
    return status;
}

} // namespace orvel
