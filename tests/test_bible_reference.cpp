/*
 * Tests the Bible reference parser against the shipped canon, and the canon's own loading. A data
 * table pairs typed references in Simplified and Traditional Chinese and English with the book,
 * chapter, verses and offer text expected, or with no reference at all. The canon is loaded once
 * in initTestCase and the one parser built from it serves every row. Further tests check that
 * every canon name and every extra name leads back to its own book, and that broken book or
 * chapter JSON makes BibleCanon::fromJson throw JsonError.
 */
#include "bible/bible_reference.h"
#include "platform/json_reader.h"
#include "test_main.h"

#include <set>

using namespace orvel;

namespace {

// bookId 0: not a reference.
struct Expected {
    int bookId = 0;
    int chapter = 0;
    int verse = 0;    // 0: none
    int endVerse = 0; // 0: none
    // Text expected from offer(); parse() also expects isValid() exactly when this begins with "前往
    // ", so a row whose offer is a "只有" message expects a parsed but invalid reference.
    QString offer;
};

} // namespace

// Registers Expected as a Qt metatype so QTest::addColumn<Expected> and QFETCH can carry it as a
// data column.
Q_DECLARE_METATYPE(Expected)

class TestBibleReference : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void everyNameLeadsToItsOwnBook();
    void badBookOrChapterFiles_data();
    void badBookOrChapterFiles();

private:
    std::unique_ptr<BibleReferenceParser> m_parser;
    std::shared_ptr<const BibleCanon> m_canon;
};

void TestBibleReference::initTestCase()
{
    m_canon = test::await(BibleCanon::loadShipped());
    // The parser is built on the shared canon, so it must be loaded first.
    m_parser = std::make_unique<BibleReferenceParser>(m_canon);
}

void TestBibleReference::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<Expected>("expected");
    auto row = [](const char *input, Expected e) { QTest::newRow(input) << QString::fromUtf8(input) << e; };
    // Takes a separate row name because some inputs, such as the empty and all-space ones, would
    // make empty or unreadable row names.
    auto none = [](const char *name, const char *input) { QTest::newRow(name) << QString::fromUtf8(input) << Expected{}; };

    // Chinese, Simplified and Traditional, full names and abbreviations.
    row("约3:16", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    row("約翰福音 3:16-18", {43, 3, 16, 18, "前往 约翰福音 3:16-18"});
    row("创1", {1, 1, 0, 0, "前往 创世记 1"});
    row("诗 23", {19, 23, 0, 0, "前往 诗篇 23"});
    row("詩篇 23篇", {19, 23, 0, 0, "前往 诗篇 23"});
    row("约壹 1:9", {62, 1, 9, 0, "前往 约翰一书 1:9"});
    row("約翰壹書 4:8", {62, 4, 8, 0, "前往 约翰一书 4:8"});
    row("撒上 17", {9, 17, 0, 0, "前往 撒母耳记上 17"});
    row("林後 5:17", {47, 5, 17, 0, "前往 哥林多后书 5:17"});
    row("啟 22:21", {66, 22, 21, 0, "前往 启示录 22:21"});
    row("约 3：16", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    row("约３：１６", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    // "章…节" forms.
    row("约翰福音3章16节", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    row("约翰福音第3章第16节", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    row("約 3 章 16-18 節", {43, 3, 16, 18, "前往 约翰福音 3:16-18"});
    row("创 1 章", {1, 1, 0, 0, "前往 创世记 1"});
    // English names and abbreviations.
    row("John 3:16", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    row("john 3.16", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    row("Gen 1", {1, 1, 0, 0, "前往 创世记 1"});
    row("Gen. 1:1", {1, 1, 1, 0, "前往 创世记 1:1"});
    row("Ps 23", {19, 23, 0, 0, "前往 诗篇 23"});
    row("Psalm 119:105", {19, 119, 105, 0, "前往 诗篇 119:105"});
    row("1 Cor 13", {46, 13, 0, 0, "前往 哥林多前书 13"});
    row("1Co 13:4-7", {46, 13, 4, 7, "前往 哥林多前书 13:4-7"});
    row("I Cor 13:4", {46, 13, 4, 0, "前往 哥林多前书 13:4"});
    row("II Kings 2", {12, 2, 0, 0, "前往 列王纪下 2"});
    row("Isaiah 53", {23, 53, 0, 0, "前往 以赛亚书 53"});
    row("1 John 4:8", {62, 4, 8, 0, "前往 约翰一书 4:8"});
    row("Song of Songs 2:1", {22, 2, 1, 0, "前往 雅歌 2:1"});
    row("Song of Solomon 2", {22, 2, 0, 0, "前往 雅歌 2"});
    row("REV 22 : 21", {66, 22, 21, 0, "前往 启示录 22:21"});
    // A range whose end equals its start comes back as a single verse, with endVerse 0 and no
    // "-16" in the offer.
    row("约 3:16-16", {43, 3, 16, 0, "前往 约翰福音 3:16"});
    // A book of one chapter is cited by its verses.
    row("Jude 3", {65, 1, 3, 0, "前往 犹大书 1:3"});
    row("犹 3-5", {65, 1, 3, 5, "前往 犹大书 1:3-5"});
    row("犹大书 1:3", {65, 1, 3, 0, "前往 犹大书 1:3"});
    // "3 John 14" names a one-chapter book, so 14 is read as verse 14 of chapter 1, not as chapter
    // 14.
    row("3 John 14", {64, 1, 14, 0, "前往 约翰三书 1:14"});

    // Past the end of a book or chapter: understood, and said why it leads nowhere.
    row("创 51", {1, 51, 0, 0, "创世记只有 50 章"});
    row("约 3:37", {43, 3, 37, 0, "约翰福音 3 章只有 36 节"});
    row("约 3:35-40", {43, 3, 35, 40, "约翰福音 3 章只有 36 节"});
    row("Ps 151", {19, 151, 0, 0, "诗篇只有 150 章"});
    // A chapter number too big for int is held at 2147483647 and still gets the book's
    // chapter-count message, not a failed parse.
    row("John 99999999999999999999", {43, 2147483647, 0, 0, "约翰福音只有 21 章"});
    row("Jude 26", {65, 1, 26, 0, "犹大书只有 25 节"});

    // Not references.
    none("empty", "");
    none("spaces", "   ");
    none("book alone", "约");
    none("English book alone", "John");
    none("chapter zero", "John 0:1");
    none("verse zero", "John 3:0");
    none("colon without verse", "John 3:");
    none("no book", "3:16");
    none("misspelt book", "Jhon 3:16");
    none("junk after", "约3:16abc");
    none("backwards range", "约 3:18-16");
    none("chapter range", "创1-3");
    none("range across chapters", "John 3:16-4:2");
    none("a word", "light");
    none("a character", "光");
    none("no such book", "4 John 1");
    none("two colons", "约3:16:17");
    none("dashes", "约--3");
    // "约翰" begins several books' names, so it is expected to be rejected rather than guessed.
    none("unclear short name", "约翰 3:16");
    none("verse mark in a long book", "创 3节");
    none("negative", "John -3");
}

void TestBibleReference::parse()
{
    QFETCH(QString, input);
    QFETCH(Expected, expected);
    const auto ref = m_parser->parse(input);
    if (expected.bookId == 0) {
        // On failure, prints the offer of the reference that was wrongly found.
        QVERIFY2(!ref, qPrintable(ref ? ref->offer() : QString()));
        return;
    }
    QVERIFY(ref);
    QCOMPARE(ref->bookId, expected.bookId);
    QCOMPARE(ref->chapter, expected.chapter);
    QCOMPARE(ref->verse.value_or(0), expected.verse);
    QCOMPARE(ref->endVerse.value_or(0), expected.endVerse);
    QCOMPARE(ref->offer(), expected.offer);
    QCOMPARE(ref->isValid(), expected.offer.startsWith("前往 "));
}

void TestBibleReference::everyNameLeadsToItsOwnBook()
{
    // The shipped list's names, and the reviewed table's: none stands for two books.
    std::set<int> covered;
    for (const CanonBook &b : m_canon->books()) {
        // Each book's Chinese name, abbreviation and English name must all resolve to that book's
        // id.
        for (const QString &name : {b.name, b.abbr, b.nameEn})
            QCOMPARE(m_parser->bookOf(name), b.id);
    }
    for (const auto &[book, name] : BibleReferenceParser::extraNames()) {
        // Names the failing extra name in the message, since QVERIFY2 alone would not show it.
        QVERIFY2(m_parser->bookOf(name) == book, qPrintable(name));
        covered.insert(book);
    }
    // Counts distinct book ids among the extra names: 66 means no book is left without one.
    QCOMPARE(covered.size(), size_t(66));
}

void TestBibleReference::badBookOrChapterFiles_data()
{
    QTest::addColumn<QByteArray>("books");
    QTest::addColumn<QByteArray>("chapters");
    // One minimal book record and one chapter record of that book; each row below breaks one thing
    // in a copy of them.
    const QByteArray genesis = R"({"_id":1,"name":"创世记","abbr":"创","nameEn":"Genesis","bookChapterCount":50})";
    const QByteArray chapter = R"({"Z_PK":1,"Z_ENT":2,"Z_OPT":1,"ZBOOKID":1,"ZCHAPTERID":1,"ZVERSECOUNT":31})";
    // The chapter's ZBOOKID is rewritten to 2, a book absent from the one-book list.
    QTest::newRow("a chapter of no book") << "[" + genesis + "]" << QByteArray("[" + chapter).replace("\"ZBOOKID\":1", "\"ZBOOKID\":2") + "]";
    QTest::newRow("a book twice") << "[" + genesis + "," + genesis + "]" << "[" + chapter + "]";
    QTest::newRow("no English name") << QByteArray("[" + genesis + "]").replace("\"nameEn\":\"Genesis\",", "") << "[" + chapter + "]";
    // Only the chapter count holds "50" in this record, so the replace turns bookChapterCount into
    // -1.
    QTest::newRow("a negative count") << QByteArray("[" + genesis + "]").replace("50", "-1") << "[" + chapter + "]";
    // An opening bracket alone is cut-off JSON.
    QTest::newRow("not JSON") << QByteArray("[") << "[" + chapter + "]";
}

void TestBibleReference::badBookOrChapterFiles()
{
    QFETCH(QByteArray, books);
    QFETCH(QByteArray, chapters);
    // Each row must throw JsonError, not a generic exception or a half-built canon.
    QVERIFY_THROWS_EXCEPTION(JsonError, BibleCanon::fromJson(books, chapters));
}

ORVEL_TEST_MAIN(TestBibleReference)
#include "test_bible_reference.moc"
