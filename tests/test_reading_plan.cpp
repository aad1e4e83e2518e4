/*
 * Tests reading plans: how each plan kind splits its chapters over its days, which custom specs
 * are refused, and the status computed from a schedule, a date and the set of chapters read.
 * Further tests cover pause and resume in ReadingPlanSchedule and day counting by local calendar
 * date across time zones. The helpers render chapter lists as space-separated "book:chapter"
 * strings, with "+" after a read chapter, so whole days compare as one string. The shipped canon
 * is loaded once in initTestCase and shared by every test.
 */
#include "bible/reading_plan.h"
#include "test_main.h"

#include <map>

using namespace orvel;

namespace {

// Renders chapters such as book 1, chapters 1 to 3, as "1:1 1:2 1:3".
QString chapters(const std::vector<ChapterRef> &list)
{
    QStringList out;
    for (const auto &c : list)
        out << QStringLiteral("%1:%2").arg(c.bookId).arg(c.chapter);
    return out.join(u' ');
}

// Same format as chapters(), with "+" after each chapter marked read, e.g. "1:1+ 1:2+".
QString todays(const std::vector<ReadingPlanChapter> &list)
{
    QStringList out;
    for (const auto &c : list)
        out << QStringLiteral("%1:%2%3").arg(c.chapter.bookId).arg(c.chapter.chapter).arg(c.read ? "+" : "");
    return out.join(u' ');
}

// Every chapter of the plan's days [from, to).
std::set<ChapterRef> daysRead(const ReadingPlan &plan, int from, int to)
{
    std::set<ChapterRef> read;
    // The range is half-open, so from == to gives an empty set: nothing read.
    for (int d = from; d < to; ++d) {
        for (const auto &c : plan.chaptersOfDay(d))
            read.insert(c);
    }
    return read;
}

} // namespace

class TestReadingPlan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void split_data();
    void split();
    void invalidCustomPlans();
    void status_data();
    void status();
    void pausesAndRestarts();
    void calendarDaysNotSpansOf24Hours_data();
    void calendarDaysNotSpansOf24Hours();

private:
    // Set once in initTestCase and used by every plan the tests make.
    std::shared_ptr<const BibleCanon> m_canon;
};

void TestReadingPlan::initTestCase()
{
    m_canon = BibleCanon::shipped();
}

// sizes lists "chapters per day:number of days", ordered by size. For the whole Bible, 271 days of
// 3 and 94 days of 4 give 813 + 376 = 1189 chapters over 365 days; for the New Testament, 10×2 +
// 80×3 = 260.
void TestReadingPlan::split_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("books");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("chapterCount");
    QTest::addColumn<QString>("sizes"); // how many days have how many chapters
    QTest::addColumn<QString>("firstDay");
    QTest::addColumn<QString>("lastDay");

    QTest::newRow("whole Bible in a year")
        << int(ReadingPlanKind::WholeBibleInAYear) << QList<int>{} << 365 << 1189 << "3:271 4:94" << "1:1 1:2 1:3"
        << "66:19 66:20 66:21 66:22";
    QTest::newRow("New Testament in 90 days")
        << int(ReadingPlanKind::NewTestamentIn90Days) << QList<int>{} << 90 << 260 << "2:10 3:80" << "40:1 40:2"
        << "66:20 66:21 66:22";
    // The two books side by side: a proverb a day beside four or five psalms.
    QTest::newRow("Psalms and Proverbs in a month")
        << int(ReadingPlanKind::PsalmsAndProverbsInAMonth) << QList<int>{} << 31 << 181 << "5:5 6:26"
        << "19:1 19:2 19:3 19:4 20:1" << "19:146 19:147 19:148 19:149 19:150 20:31";
    // Chosen books in canon order, once each, whatever order they came in.
    QTest::newRow("custom") << int(ReadingPlanKind::Custom) << QList<int>{65, 8, 65} << 3 << 5 << "1:1 2:2"
                            << "8:1" << "8:4 65:1";
    // A one-book, one-day plan puts that single chapter on day 0, which is also the last day.
    QTest::newRow("custom, a chapter a day") << int(ReadingPlanKind::Custom) << QList<int>{57} << 1 << 1 << "1:1"
                                             << "57:1" << "57:1";
}

void TestReadingPlan::split()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, books);
    QFETCH(int, days);
    QFETCH(int, chapterCount);
    QFETCH(QString, sizes);
    QFETCH(QString, firstDay);
    QFETCH(QString, lastDay);
    const auto plan = ReadingPlan::make({ReadingPlanKind(kind), {books.begin(), books.end()}, days}, *m_canon);
    QVERIFY(plan);
    QCOMPARE(plan->days(), days);
    QCOMPARE(plan->chapterCount(), chapterCount);

    // std::map keeps the sizes in ascending order, which fixes the order of the joined string.
    std::map<int, int> bySize;
    std::vector<ChapterRef> all;
    for (int d = 0; d < plan->days(); ++d) {
        const auto day = plan->chaptersOfDay(d);
        ++bySize[int(day.size())];
        all.insert(all.end(), day.begin(), day.end());
    }
    QStringList sizeList;
    for (const auto &[size, count] : bySize)
        sizeList << QStringLiteral("%1:%2").arg(size).arg(count);
    QCOMPARE(sizeList.join(u' '), sizes);
    QCOMPARE(chapters(plan->chaptersOfDay(0)), firstDay);
    QCOMPARE(chapters(plan->chaptersOfDay(days - 1)), lastDay);
    // Days outside [0, days) are empty, not an error.
    QVERIFY(plan->chaptersOfDay(-1).empty());
    QVERIFY(plan->chaptersOfDay(days).empty());
    // Every chapter once.
    QCOMPARE(std::set<ChapterRef>(all.begin(), all.end()).size(), size_t(chapterCount));

    // The same plan made again splits the same way.
    const auto again = ReadingPlan::make(plan->spec(), *m_canon);
    // Rebuilding from spec() must give the same days, so the split is fully determined by the spec
    // and the canon.
    for (int d = 0; d < days; ++d)
        QCOMPARE(again->chaptersOfDay(d), plan->chaptersOfDay(d));
}

// make returns an empty pointer for a refused spec: no books, an unknown or zero book id, a day
// count of zero or less, or more days than chapters.
void TestReadingPlan::invalidCustomPlans()
{
    const auto custom = [&](std::vector<int> books, int days) {
        return ReadingPlan::make({ReadingPlanKind::Custom, std::move(books), days}, *m_canon);
    };
    QVERIFY(!custom({}, 10));
    QVERIFY(!custom({67}, 10));
    QVERIFY(!custom({1, 0}, 10));
    QVERIFY(!custom({1}, 0));
    QVERIFY(!custom({1}, -5));
    QVERIFY(!custom({65}, 2)); // more days than chapters
    QVERIFY(custom({1}, 50));
    QCOMPARE(custom({1, 2}, 10)->title(), QString("自定义"));
}

void TestReadingPlan::status_data()
{
    // Every row uses the whole-Bible plan; chapters of plan days [readFrom, readTo) count as read
    // before the status is taken.
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("readFrom"); // plan days [readFrom, readTo) read in full
    QTest::addColumn<int>("readTo");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("todaysChapters");
    QTest::addColumn<int>("behind");
    QTest::addColumn<int>("ahead");
    QTest::addColumn<bool>("finished");
    const auto running = int(ReadingPlanPhase::Running);
    const QDate jan1(2025, 1, 1);

    QTest::newRow("first day") << jan1 << jan1 << 0 << 0 << 0 << running << "1:1 1:2 1:3" << 0 << 0 << false;
    QTest::newRow("first day, read") << jan1 << jan1 << 0 << 1 << 0 << running << "1:1+ 1:2+ 1:3+" << 0 << 0
                                     << false;
    QTest::newRow("starts in three days") << jan1 << jan1.addDays(-3) << 0 << 2 << -3
                                          << int(ReadingPlanPhase::NotStarted) << "" << 0 << 2 << false;
    // Day 10 with days 0–4 read leaves days 5–9 unread, five days behind.
    QTest::newRow("behind") << jan1 << jan1.addDays(10) << 0 << 5 << 10 << running << "1:33 1:34 1:35" << 5 << 0
                            << false;
    // Days 0–12 read on day 10 means days 11 and 12 are done early, two days ahead.
    QTest::newRow("ahead") << jan1 << jan1.addDays(10) << 0 << 13 << 10 << running << "1:33+ 1:34+ 1:35+" << 0 << 2
                           << false;
    // Days 3–19 read on day 10: days 0–2 are missed (3 behind) and days 11–19 are done (9 ahead),
    // each day counted on its own.
    QTest::newRow("gaps count day by day") << jan1 << jan1.addDays(10) << 3 << 20 << 10 << running
                                           << "1:33+ 1:34+ 1:35+" << 3 << 9 << false;
    QTest::newRow("last day") << jan1 << QDate(2025, 12, 31) << 0 << 364 << 364 << running
                              << "66:19 66:20 66:21 66:22" << 0 << 0 << false;
    // Day 365 is past the last plan day, so the phase is Over, and the 65 unread days 300–364
    // count as behind.
    QTest::newRow("a day after the end") << jan1 << QDate(2026, 1, 1) << 0 << 300 << 365
                                         << int(ReadingPlanPhase::Over) << "" << 65 << 0 << false;
    // Everything read by day 100 finishes the plan early; the 264 days 101–364 count as ahead.
    QTest::newRow("finished early") << jan1 << jan1.addDays(100) << 0 << 365 << 100 << running
                                    << "12:13+ 12:14+ 12:15+ 12:16+" << 0 << 264 << true;
    QTest::newRow("finished and over") << jan1 << QDate(2027, 6, 1) << 0 << 365 << 881
                                       << int(ReadingPlanPhase::Over) << "" << 0 << 0 << true;
    // A leap year has 366 days: a plan from 1 January ends on 30 December.
    QTest::newRow("leap year, last day") << QDate(2024, 1, 1) << QDate(2024, 12, 30) << 0 << 0 << 364 << running
                                         << "66:19 66:20 66:21 66:22" << 364 << 0 << false;
    QTest::newRow("leap year, 31 December") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << 0 << 0 << 365
                                            << int(ReadingPlanPhase::Over) << "" << 365 << 0 << false;
    // 28 February to 1 March 2024 passes 29 February, so the plan is on day 2.
    QTest::newRow("over 29 February") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << 0 << 2 << 2 << running
                                      << "1:7 1:8 1:9" << 0 << 0 << false;
}

void TestReadingPlan::status()
{
    QFETCH(QDate, start);
    QFETCH(QDate, today);
    QFETCH(int, readFrom);
    QFETCH(int, readTo);
    QFETCH(int, day);
    QFETCH(int, phase);
    QFETCH(QString, todaysChapters);
    QFETCH(int, behind);
    QFETCH(int, ahead);
    QFETCH(bool, finished);
    // Only the kind is given; a fixed kind brings its own books and day count.
    const auto plan = ReadingPlan::make({ReadingPlanKind::WholeBibleInAYear}, *m_canon);
    const auto read = daysRead(*plan, readFrom, readTo);
    const auto status = readingPlanStatus(*plan, ReadingPlanSchedule::startingOn(start), today, read);
    QCOMPARE(status.day, day);
    QCOMPARE(int(status.phase), phase);
    QCOMPARE(todays(status.today), todaysChapters);
    QCOMPARE(status.daysBehind, behind);
    QCOMPARE(status.daysAhead, ahead);
    QCOMPARE(status.finished, finished);
    QCOMPARE(status.chaptersRead, int(read.size()));
    QCOMPARE(status.chapterCount, 1189);
}

void TestReadingPlan::pausesAndRestarts()
{
    const QDate jan1(2025, 1, 1);
    const auto start = ReadingPlanSchedule::startingOn(jan1);
    // Paused on the fifth day: the plan stays there however long the pause.
    const auto paused = start.pausedOn(jan1.addDays(4));
    QVERIFY(paused.isPaused());
    QCOMPARE(paused.dayOn(jan1.addDays(4)), 4);
    QCOMPARE(paused.dayOn(jan1.addDays(30)), 4);
    QCOMPARE(paused.pausedOn(jan1.addDays(9)), paused); // pausing again changes nothing
    // Resumed 16 days later: the next day is the sixth.
    const auto resumed = paused.resumedOn(jan1.addDays(20));
    QVERIFY(!resumed.isPaused());
    // pausedDays is 20 − 4 = 16, so the day on the 20th is 20 − 16 = 4, the day of the pause.
    QCOMPARE(resumed.pausedDays, 16);
    QCOMPARE(resumed.dayOn(jan1.addDays(20)), 4);
    QCOMPARE(resumed.dayOn(jan1.addDays(21)), 5);
    QCOMPARE(resumed.resumedOn(jan1.addDays(40)), resumed);
    // A second pause adds to the first.
    const auto twice = resumed.pausedOn(jan1.addDays(25)).resumedOn(jan1.addDays(27));
    // The second pause adds 2 days to the 16, so on the 27th the day is 27 − 18 = 9.
    QCOMPARE(twice.dayOn(jan1.addDays(27)), 9);
    // Paused and resumed the same day: nothing lost.
    QCOMPARE(start.pausedOn(jan1.addDays(3)).resumedOn(jan1.addDays(3)).dayOn(jan1.addDays(3)), 3);
    // Paused before the start: the days before it were never plan days.
    const auto early = ReadingPlanSchedule::startingOn(jan1).pausedOn(jan1.addDays(-5));
    // Before the start the day runs negative as normal; from the start on, it stays at day 0 until
    // resumed.
    QCOMPARE(early.dayOn(jan1.addDays(-2)), -2);
    QCOMPARE(early.dayOn(jan1.addDays(3)), 0);
    QCOMPARE(early.resumedOn(jan1.addDays(3)).dayOn(jan1.addDays(4)), 1);

    // The status while paused shows the day the pause began.
    const auto plan = ReadingPlan::make({ReadingPlanKind::NewTestamentIn90Days}, *m_canon);
    // Nothing is read, so at day 4 the plan is four days behind, and today shows plan day 4 of the
    // New Testament plan.
    const auto status = readingPlanStatus(*plan, paused, jan1.addDays(30), {});
    QCOMPARE(status.day, 4);
    QCOMPARE(status.daysBehind, 4);
    QCOMPARE(todays(status.today), QString("40:12 40:13 40:14"));
    // Starting again: day one on the new date, pauses gone.
    const auto again = ReadingPlanSchedule::startingOn(jan1.addDays(30));
    QCOMPARE(again.dayOn(jan1.addDays(30)), 0);
    QVERIFY(!again.isPaused());
    QCOMPARE(again.pausedDays, 0);
}

void TestReadingPlan::calendarDaysNotSpansOf24Hours_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("started"); // instants, in UTC
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("day");
    // Builds an instant in UTC, so each row states exact moments and the zone decides which
    // calendar dates they fall on.
    auto utc = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); };

    // 30 March 23:30 CET to 31 March 23:00 CEST: 22.5 hours, the next day.
    QTest::newRow("spring forward") << "Europe/Berlin" << utc(2024, 3, 30, 22, 30) << utc(2024, 3, 31, 21, 0) << 1;
    // 26 October 00:10 CEST to 27 October 23:50 CET: 48 h 40 min, still the next day.
    QTest::newRow("fall back") << "Europe/Berlin" << utc(2024, 10, 25, 22, 10) << utc(2024, 10, 27, 22, 50) << 1;
    // 07:00 in Shanghai is the day before in UTC.
    QTest::newRow("ahead of UTC") << "Asia/Shanghai" << utc(2024, 12, 31, 23, 0) << utc(2025, 1, 1, 23, 0) << 1;
    // 15:59 and 16:01 UTC are 23:59 and 00:01 in Shanghai (UTC+8): two minutes apart, yet on
    // different dates, hence day 1.
    QTest::newRow("past midnight") << "Asia/Shanghai" << utc(2025, 1, 1, 15, 59) << utc(2025, 1, 1, 16, 1) << 1;
}

// localDay turns each instant into its calendar date in the zone, and the schedule counts dates
// rather than elapsed hours.
void TestReadingPlan::calendarDaysNotSpansOf24Hours()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, started);
    QFETCH(QDateTime, now);
    QFETCH(int, day);
    const QTimeZone tz(zone.toUtf8());
    QVERIFY2(tz.isValid(), qPrintable(zone));
    const auto schedule = ReadingPlanSchedule::startingOn(localDay(started, tz));
    QCOMPARE(schedule.dayOn(localDay(now, tz)), day);
}

ORVEL_TEST_MAIN(TestReadingPlan)
#include "test_reading_plan.moc"
