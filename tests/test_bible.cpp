/*
 * Checks the Bible book, chapter and verse repositories, first against the shipped assets and then
 * against small JSON fixtures written into a throw-away folder. The asset folder comes from the
 * ORVEL_ASSETS_DIR environment variable: init puts back the shipped path before every test,
 * useFixtureFolder points it at a fresh temporary folder, and cleanup deletes that folder.
 * BibleVerseIndex is compared with a decode of the whole list and with parseBibleVerseChapter,
 * including which exception each one throws. The last tests check that every field must have the
 * JSON type it is read as.
 */
#include "repositories/bible_book_repository.h"
#include "repositories/bible_chapter_repository.h"
#include "repositories/bible_verse_data_provider.h"
#include "repositories/bible_verse_index.h"
#include "repositories/bible_verse_repository.h"
#include "platform/assets.h"
#include "platform/json_reader.h"
#include "utils/bible_verse_util.h"
#include "test_files.h"
#include "test_main.h"

#include <QFile>
#include <map>
#include <typeinfo>

using namespace orvel;

namespace {

using orvel::test::writeFile;

// Builds one verse object with every field written as a JSON string, and con set to "c" plus the
// id. For example, verse("1","1","1","1") gives
// {"_id":"1","book":"1","chapter":"1","verse":"1","con":"c1"}. `extra` goes in just before the
// closing brace, so it must start with a comma. It may repeat a key that is already there.
QByteArray verse(const char *id, const char *book, const char *chapter, const char *number, const char *extra = "")
{
    return QByteArray("{\"_id\":\"") + id + "\",\"book\":\"" + book + "\",\"chapter\":\"" + chapter +
           "\",\"verse\":\"" + number + "\",\"con\":\"c" + id + "\"" + extra + "}";
}

} // namespace

class TestBible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shippedBooksByTestament();
    void shippedChaptersOfPsalms();
    void shippedVersesOfGenesisOne();
    void chaptersKeepFileOrder();
    void versesByNumberText();
    void indexGivesTheShippedChaptersAsTheWholeFileDoes();
    void indexMatchesTheWholeWalk_data();
    void indexMatchesTheWholeWalk();
    void badVerseNumbers_data();
    void badVerseNumbers();
    void recordTypes_data();
    void recordTypes();

private:
    // Points the asset folder at a throw-away one for fixture tests.
    QString useFixtureFolder();
    // Owns the fixture folder of the current test; deleting it removes the folder and its files.
    std::unique_ptr<QTemporaryDir> m_fixtures;
    // The environment value seen at start-up, kept so each test can get the shipped assets back
    // after a fixture test has changed the variable.
    QByteArray m_shipped;
};

void TestBible::initTestCase()
{
    // The shipped files: the suite runs with the asset folder set to the source tree's.
    m_shipped = qgetenv("ORVEL_ASSETS_DIR");
    QVERIFY2(QFile::exists(QString::fromUtf8(m_shipped) + "/bible_verse.json"), "ORVEL_ASSETS_DIR must hold the shipped assets");
}

void TestBible::init()
{
    // The environment is process-wide and outlives a test, so without this a test would read the
    // previous test's fixture folder.
    qputenv("ORVEL_ASSETS_DIR", m_shipped);
}

void TestBible::cleanup()
{
    // Deleting the QTemporaryDir removes the folder, and init then resets the variable.
    m_fixtures.reset();
}

QString TestBible::useFixtureFolder()
{
    m_fixtures = std::make_unique<QTemporaryDir>();
    // The folder must exist before the variable names it; the repositories then read whatever
    // bible_*.json files the test writes there.
    qputenv("ORVEL_ASSETS_DIR", m_fixtures->path().toUtf8());
    return m_fixtures->path();
}

void TestBible::shippedBooksByTestament()
{
    BibleBookRepository repo;
    const auto oldBooks = test::await(repo.getBibleBooks(false));
    const auto newBooks = test::await(repo.getBibleBooks(true));
    // Books 1 to 39 are the old testament and 40 to 66 the new, with ids in file order.
    QCOMPARE(oldBooks.size(), size_t(39));
    QCOMPARE(newBooks.size(), size_t(27));
    for (size_t i = 0; i < oldBooks.size(); ++i)
        QCOMPARE(oldBooks[i]._id, int64_t(i + 1));
    for (size_t i = 0; i < newBooks.size(); ++i)
        QCOMPARE(newBooks[i]._id, int64_t(i + 40));
    QCOMPARE(oldBooks.front().name, QString("创世记"));
    QCOMPARE(oldBooks.front().abbr, QString("创"));
}

void TestBible::shippedChaptersOfPsalms()
{
    const auto chapters = test::await(BibleChapterRepository().getBibleChaptersByBookId(19));
    QCOMPARE(chapters.size(), size_t(150));
    for (size_t i = 0; i < chapters.size(); ++i) {
        QCOMPARE(chapters[i].ZBOOKID, 19);
        QCOMPARE(chapters[i].ZCHAPTERID, int64_t(i + 1));
    }
    // A book past the last gives an empty list, not an error.
    QVERIFY(test::await(BibleChapterRepository().getBibleChaptersByBookId(67)).empty());
}

void TestBible::shippedVersesOfGenesisOne()
{
    BibleVerseRepository repo;
    const auto verses = test::await(repo.getBibleVerseByBookIdAndChapterId(1, 1));
    QCOMPARE(verses.size(), size_t(31));
    QCOMPARE(verses.front().verse, QString("1"));
    QVERIFY(verses.front().con.startsWith("In the beginning"));
    QCOMPARE(verses.back().verse, QString("31"));
    // A chapter that does not exist gives an empty list as well.
    QVERIFY(test::await(repo.getBibleVerseByBookIdAndChapterId(1, 51)).empty());
    // Revelation 22, the last chapter of the file, is whole too.
    QCOMPARE(test::await(repo.getBibleVerseByBookIdAndChapterId(66, 22)).back().verse, QString("21"));
}

void TestBible::chaptersKeepFileOrder()
{
    const QString dir = useFixtureFolder();
    // Rows for book 19 appear as chapter 3 and then chapter 1, with a book 18 row between them.
    // The result keeps that order instead of sorting, and leaves the other book out.
    writeFile(dir + "/bible_chapter.json",
              "[{\"Z_PK\":1,\"Z_ENT\":2,\"Z_OPT\":1,\"ZBOOKID\":19,\"ZCHAPTERID\":3,\"ZVERSECOUNT\":8},"
              "{\"Z_PK\":2,\"Z_ENT\":2,\"Z_OPT\":1,\"ZBOOKID\":18,\"ZCHAPTERID\":2,\"ZVERSECOUNT\":8},"
              "{\"Z_PK\":3,\"Z_ENT\":2,\"Z_OPT\":1,\"ZBOOKID\":19,\"ZCHAPTERID\":1,\"ZVERSECOUNT\":8}]");
    const auto chapters = test::await(BibleChapterRepository().getBibleChaptersByBookId(19));
    QCOMPARE(chapters.size(), size_t(2));
    QCOMPARE(chapters[0].ZCHAPTERID, 3);
    QCOMPARE(chapters[1].ZCHAPTERID, 1);

    // With only two rows, the first goes to the old testament and the second to the new, so the
    // split does not depend on the file holding all 39 old books.
    writeFile(dir + "/bible_book.json",
              "[{\"_id\":39,\"name\":\"玛拉基书\",\"abbr\":\"玛\",\"nameEn\":\"Malachi\",\"bookChapterCount\":4},"
              "{\"_id\":40,\"name\":\"马太福音\",\"abbr\":\"太\",\"nameEn\":\"Matthew\",\"bookChapterCount\":28}]");
    QCOMPARE(test::await(BibleBookRepository().getBibleBooks(false)).at(0)._id, 39);
    QCOMPARE(test::await(BibleBookRepository().getBibleBooks(true)).at(0)._id, 40);
}

void TestBible::versesByNumberText()
{
    const QString dir = useFixtureFolder();
    // Numbers are compared as values, so "01" counts as 1. Chapter "x" in book 2 is skipped
    // without an error because book 2 is not asked for. A null conEsv reads as no value. The three
    // matching rows come back in file order.
    writeFile(dir + "/bible_verse.json",
              "[" + verse("1", "01", "1", "0") + "," + verse("2", "1", "01", "1", ",\"conEsv\":\"In the beginning\"") +
                  "," + verse("3", "1", "2", "1") + "," + verse("4", "2", "x", "1") + "," +
                  verse("5", "1", "1", "2", ",\"selected\":true,\"conEsv\":null") + "]");
    const auto verses = test::await(BibleVerseRepository().getBibleVerseByBookIdAndChapterId(1, 1));
    QCOMPARE(verses.size(), size_t(3));
    QCOMPARE(verses[0].verse, QString("0"));       // heading row, book "01"
    QCOMPARE(verses[0].book, QString("01"));       // kept as written
    QVERIFY(!verses[0].conEsv);
    QCOMPARE(verses[1].conEsv, std::optional<QString>("In the beginning"));
    QCOMPARE(verses[2].verse, QString("2"));
    QVERIFY(!verses[2].conEsv);
}

void TestBible::indexGivesTheShippedChaptersAsTheWholeFileDoes()
{
    const QByteArray text = Assets::readNow(QStringLiteral("assets/bible_verse.json"));
    const auto index = BibleVerseIndex::build(text);
    // Every chapter of the shipped file, against one decode of the whole list.
    std::map<std::pair<int64_t, int64_t>, std::vector<BibleVerse>> byChapter;
    // Groups the full decode by numeric book and chapter. This is the reference each indexed
    // chapter must equal, verse for verse.
    for (const BibleVerse &v : parseBibleVerse(text))
        byChapter[{verseNumber(v.book.toStdString(), "book"), verseNumber(v.chapter.toStdString(), "chapter")}]
            .push_back(v);
    QCOMPARE(index->chapterCount(), qsizetype(byChapter.size()));
    // Guards against a trivially small file passing, where empty maps on both sides would match.
    QVERIFY(byChapter.size() > 1000);
    for (const auto &[key, verses] : byChapter)
        QVERIFY2(index->chapter(key.first, key.second) == verses,
                 qPrintable(QStringLiteral("book %1 chapter %2").arg(key.first).arg(key.second)));
    QVERIFY(index->chapter(1, 999).empty());
    QVERIFY(index->chapter(99, 1).empty());
}

void TestBible::indexMatchesTheWholeWalk_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("chapters"); // in the index (0: read whole)
    const QByteArray a = verse("1", "1", "1", "1"), b = verse("2", "1", "2", "1"), c = verse("3", "1", "1", "2");
    // a and c are both in chapter 1 of book 1 but are separated by b, so the index holds two
    // chapters.
    QTest::newRow("chapter split by another") << "[" + a + "," + b + "," + c + "]" << 2;
    // Escaped quotes, braces and brackets inside a string must not end the element early.
    QTest::newRow("braces, brackets and quotes in the text")
        << "[" + verse("1", "1", "1", "1", ",\"conEsv\":\"{[\\\"}]\\\\\"") + "," + b + "]" << 2;
    QTest::newRow("white space between elements") << "[ \n " + a + " ,\n\t" + c + " \n]" << 1;
    // An unreadable chapter in another book still leaves the one readable chapter indexed, and so
    // does one in the same book on the next row.
    QTest::newRow("unreadable chapter in another book") << "[" + a + "," + verse("4", "2", "x", "1") + "]" << 1;
    QTest::newRow("unreadable chapter in the book") << "[" + a + "," + verse("4", "1", "x", "1") + "]" << 1;
    // An unreadable book, a missing text field, a non-array and broken JSON all leave nothing
    // indexed.
    QTest::newRow("unreadable book") << "[" + a + "," + verse("4", "Gen", "1", "1") + "]" << 0;
    QTest::newRow("element without text") << "[" + a + ",{\"_id\":\"5\"}]" << 0;
    QTest::newRow("not an array") << a << 0;
    QTest::newRow("not JSON") << QByteArray("[{\"_id\":") << 0;
    QTest::newRow("empty list") << QByteArray("[]") << 0;
}

void TestBible::indexMatchesTheWholeWalk()
{
    // The same verses, or the same failure, as the walk over the whole text,
    // for each chapter asked for.
    QFETCH(QByteArray, text);
    QFETCH(int, chapters);
    const auto index = BibleVerseIndex::build(text);
    QCOMPARE(index->chapterCount(), qsizetype(chapters));
    // Asks for (1,1), (1,2), (2,1) and (3,3); the last is never present in any row.
    for (const auto &[book, chapter] : std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {1, 2}, {2, 1}, {3, 3}}) {
        QString whole, indexed;
        std::vector<BibleVerse> expected, got;
        try {
            // Failures are compared by the exception's runtime type name and its message. The
            // index must fail in the same way and with the same text as the whole walk, and both
            // strings stay empty when neither throws.
            expected = parseBibleVerseChapter(text, book, chapter);
        } catch (const std::exception &e) {
            whole = QString::fromUtf8(typeid(e).name()) + ": " + e.what();
        }
        try {
            got = index->chapter(book, chapter);
        } catch (const std::exception &e) {
            indexed = QString::fromUtf8(typeid(e).name()) + ": " + e.what();
        }
        QCOMPARE(indexed, whole);
        QCOMPARE(got, expected);
    }
}

void TestBible::badVerseNumbers_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("fails");
    // Asked for book 1, chapter 1.
    QTest::newRow("book not a number") << verse("1", "Gen", "1", "1") << true;
    QTest::newRow("book empty") << verse("1", "", "1", "1") << true;
    QTest::newRow("book with space") << verse("1", " 1", "1", "1") << true;
    QTest::newRow("book too large") << verse("1", "99999999999999999999", "1", "1") << true;
    QTest::newRow("chapter of wanted book") << verse("1", "1", "1a", "1") << true;
    QTest::newRow("chapter of another book") << verse("1", "2", "1a", "1") << false;
}

void TestBible::badVerseNumbers()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, fails);
    const QString dir = useFixtureFolder();
    // A valid row for book 1, chapter 1 comes first, so a tolerated bad entry leaves exactly one
    // verse.
    writeFile(dir + "/bible_verse.json", "[" + verse("9", "1", "1", "1") + "," + entry + "]");
    BibleVerseRepository repo;
    if (fails)
        QVERIFY_THROWS_EXCEPTION(VerseNumberError, test::await(repo.getBibleVerseByBookIdAndChapterId(1, 1)));
    else
        QCOMPARE(test::await(repo.getBibleVerseByBookIdAndChapterId(1, 1)).size(), size_t(1));
}

void TestBible::recordTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    const QByteArray book = "\"_id\":1,\"name\":\"创世记\",\"abbr\":\"创\"";
    QTest::newRow("book") << "bible_book.json" << "[{" + book + ",\"nameEn\":\"Genesis\",\"bookChapterCount\":50}]" << true;
    QTest::newRow("book without nameEn") << "bible_book.json" << "[{" + book + ",\"bookChapterCount\":50}]" << false;
    QTest::newRow("book count text") << "bible_book.json"
                                     << "[{" + book + ",\"nameEn\":\"Genesis\",\"bookChapterCount\":\"50\"}]" << false;
    // 1.0 is rejected where an integer id is expected, and the string "50" where a number count is
    // expected.
    QTest::newRow("book id float") << "bible_book.json"
                                   << QByteArray("[{\"_id\":1.0,\"name\":\"n\",\"abbr\":\"a\",\"nameEn\":\"e\",\"bookChapterCount\":1}]")
                                   << false;
    const QByteArray chapter = "\"ZBOOKID\":1,\"ZCHAPTERID\":1";
    QTest::newRow("chapter") << "bible_chapter.json" << "[{" + chapter + ",\"Z_PK\":1,\"Z_ENT\":2,\"Z_OPT\":1,\"ZVERSECOUNT\":31}]" << true;
    QTest::newRow("chapter without Z_PK") << "bible_chapter.json" << "[{" + chapter + ",\"Z_ENT\":2,\"Z_OPT\":1,\"ZVERSECOUNT\":31}]" << false;
    QTest::newRow("chapter Z_OPT null") << "bible_chapter.json"
                                        << "[{" + chapter + ",\"Z_PK\":1,\"Z_ENT\":2,\"Z_OPT\":null,\"ZVERSECOUNT\":31}]" << false;
    QTest::newRow("verse _id number") << "bible_verse.json"
                                      << QByteArray("[{\"_id\":1,\"book\":\"1\",\"chapter\":\"1\",\"verse\":\"1\",\"con\":\"c\"}]")
                                      << false;
    QTest::newRow("verse selected text") << "bible_verse.json" << "[" + verse("1", "1", "1", "1", ",\"selected\":\"y\"") + "]" << false;
    QTest::newRow("verse conEsv number") << "bible_verse.json" << "[" + verse("1", "1", "1", "1", ",\"conEsv\":1") + "]" << false;
    QTest::newRow("verse without con")
        << "bible_verse.json" << QByteArray("[{\"_id\":\"1\",\"book\":\"1\",\"chapter\":\"1\",\"verse\":\"1\"}]") << false;
    QTest::newRow("file not JSON") << "bible_verse.json" << QByteArray("[{") << false;
    // A repeated key counts with its last value, in the chapter walk as in the
    // full decode (a number before the text once crashed the walk).
    QTest::newRow("verse chapter repeated, text last")
        << "bible_verse.json" << "[" + verse("1", "1", "7", "1", ",\"chapter\":1,\"chapter\":\"1\"") + "]" << true;
    QTest::newRow("verse chapter repeated, number last")
        << "bible_verse.json" << "[" + verse("1", "1", "1", "1", ",\"chapter\":1") + "]" << false;
    QTest::newRow("verse con repeated, null last")
        << "bible_verse.json" << "[" + verse("1", "1", "1", "1", ",\"con\":null") + "]" << false;
}

void TestBible::recordTypes()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    const QString dir = useFixtureFolder();
    writeFile(dir + "/" + file, text);
    // Picks the repository by file name. Each query asks for book 1 (chapter 1 for verses) and the
    // old testament, so one accepted row counts as 1.
    auto load = [&]() -> size_t {
        if (file == "bible_book.json")
            return test::await(BibleBookRepository().getBibleBooks(false)).size();
        if (file == "bible_chapter.json")
            return test::await(BibleChapterRepository().getBibleChaptersByBookId(1)).size();
        return test::await(BibleVerseRepository().getBibleVerseByBookIdAndChapterId(1, 1)).size();
    };
    if (accepted)
        QCOMPARE(load(), size_t(1));
    else
        QVERIFY_THROWS_EXCEPTION(JsonError, load());
}

ORVEL_TEST_MAIN(TestBible)
#include "test_bible.moc"
