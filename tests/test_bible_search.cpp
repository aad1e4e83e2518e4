/*
 * Tests the Bible verse search index over a small verse file written into a fresh temporary folder
 * before each test, and once over the shipped Bible. kVerses is turned into the file's JSON by
 * fixtureFile, and open() builds or reopens an index from that file, a cache folder and an
 * optional text normalizer, against the shipped canon. Results are checked as reference lists in
 * canon order, and highlight ranges are made visible by marked(). Other tests cover script
 * conversion and its ranges, reuse and rebuilding of the stored SQLite index, an in-memory index
 * without a usable cache folder, bad verse files and many threads searching one index at once.
 */
#include "bible/bible_search.h"
#include "platform/assets.h"
#include "platform/json_reader.h"
#include "test_files.h"
#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

using namespace orvel;

namespace {

// One verse of the fixture; verse 0 is a psalm heading row, whose reference has no verse number.
struct FixtureVerse {
    int book, chapter, verse;
    const char *con;
    const char *esv; // nullptr: no second line
};

// In file order, which is not canon order.
const FixtureVerse kVerses[] = {
    {43, 1, 5, "光照在黑暗里，黑暗却不接受光。", "The light shines in the darkness, and the darkness hasn’t overcome it."},
    {43, 3, 16, "神愛世人，甚至將他的獨生子賜給他們", "For God so loved the world, that he gave his one and only Son"},
    {43, 8, 12, "我是世界的光", "I am the Light of the world."},
    {40, 5, 14, "你们是世上的光。", "You are the light of the world."},
    {42, 17, 24, "好像闪电从天这边一闪直照到天那边", "For as the lightning, when it flashes, shines to the other part"},
    {66, 22, 5, "不再有黑夜；他们也不用灯光、日光", "There will be no night, and they need no lamp light"},
    {1, 1, 1, "起初，神创造天地。", "In the beginning, God created the heavens and the earth."},
    {1, 1, 3, "神说：“要有光”，就有了光。", "God said, “Let there be light,” and there was light."},
    {1, 1, 4, "神看光是好的，就把光暗分开了。", "God saw the light, and saw that it was good."},
    {1, 1, 14, "神说：“天上要有光体”", "God said, “Let there be lights in the expanse of sky”"},
    {1, 1, 16, "于是神造了两个大光", "God made the two great lights: the greater light to rule the day"},
    {19, 27, 1, "耶和华是我的亮光，是我的拯救", "Yahweh is my light and my salvation."},
    {19, 3, 0, "大卫逃避他儿子押沙龙的时候作的诗。", "A Psalm by David, when he fled from Absalom his son."},
    {18, 1, 1, "测试 NEAR(x) text:abc a*b \"quoted\" (open", nullptr},
};

// Writes every field as a string, numbers included, with _id counting from 1 in array order. The
// optional edit runs on each row after it is built, so a caller can change one field everywhere or
// pick rows by their values.
QByteArray fixtureFile(const std::function<void(QJsonObject &)> &edit = {})
{
    QJsonArray list;
    int id = 1;
    for (const auto &v : kVerses) {
        QJsonObject o{{"_id", QString::number(id++)},
                      {"book", QString::number(v.book)},
                      {"chapter", QString::number(v.chapter)},
                      {"verse", QString::number(v.verse)},
                      {"con", QString::fromUtf8(v.con)}};
        if (v.esv)
            o.insert("conEsv", QString::fromUtf8(v.esv));
        if (edit)
            edit(o);
        list.append(o);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// A few Traditional characters of the fixture, to stand in for a converter.
QString toSimplified(const QString &text)
{
    // A one-for-one character map, so the converted text keeps the original's length; characters
    // not in the table pass through via value(c, c).
    static const QHash<QChar, QChar> table{{u'愛', u'爱'}, {u'將', u'将'}, {u'獨', u'独'}, {u'賜', u'赐'}, {u'們', u'们'}};
    QString out = text;
    for (QChar &c : out)
        c = table.value(c, c);
    return out;
}

QStringList references(const BibleSearchResult &result)
{
    // Gathers every hit's reference in the order the result gives them.
    QStringList out;
    for (const auto &hit : result.hits())
        out << hit.reference;
    return out;
}

QString marked(const QString &text, const std::vector<TextRange> &ranges)
{
    // Brackets each range. Ranges are walked from last to first, and each closing mark goes in
    // before its opening one, so no insertion shifts a position still to be used; this assumes the
    // ranges are sorted and do not overlap. Example: "光与光" with {0,1},{2,1} gives "[光]与[光]".
    QString out = text;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        out.insert(it->start + it->length, u']');
        out.insert(it->start, u'[');
    }
    return out;
}

} // namespace

class TestBibleSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void terms_data();
    void terms();
    void highlightsWhatMatched();
    void convertsBothScriptsToOne();
    void rangesFollowAConversionThatChangesLength();
    void storedIndexIsReusedUntilTheFileChanges();
    void damagedStoredIndexIsBuiltAgain_data();
    void damagedStoredIndexIsBuiltAgain();
    void withoutACacheFolderKeepsTheIndexInMemory();
    void badVerseFileFails();
    void searchesAtOnceFromManyThreads();
    void shippedBibleFromTheWorker();

private:
    // Each call opens the index afresh, which lets tests compare wasBuilt() between calls on the
    // same file.
    std::shared_ptr<const BibleSearchIndex> open(TextNormalizer normalize = {});
    // Replaced in every init(), so each test starts with a new verse file and no stored index.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_versePath;
    QString m_cacheDir;
    // Kept across tests; only the first init() fetches it.
    std::shared_ptr<const BibleCanon> m_canon;
};

void TestBibleSearch::init()
{
    // Replacing the pointer deletes the previous test's folder, taking its stored index with it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_versePath = m_dir->filePath("bible_verse.json");
    m_cacheDir = m_dir->filePath("cache");
    test::writeFile(m_versePath, fixtureFile());
    if (!m_canon)
        m_canon = BibleCanon::shipped();
}

std::shared_ptr<const BibleSearchIndex> TestBibleSearch::open(TextNormalizer normalize)
{
    return BibleSearchIndex::open({m_versePath, m_cacheDir, std::move(normalize)}, m_canon);
}

void TestBibleSearch::terms_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("expected");
    const auto all = int(BibleSearchScope::All);
    // The reference of the fixture's Job row, whose text is full of query syntax.
    const QString hostile = "约伯记 1:1";

    // Whole words, either case, in canon order: not "lights", not "lightning".
    const QStringList light{"创世记 1:3", "创世记 1:4", "创世记 1:16", "诗篇 27:1", "马太福音 5:14",
                            "约翰福音 1:5", "约翰福音 8:12", "启示录 22:5"};
    // The expected list is in canon order though the file's rows are not; Genesis 1:14 and 1:16's
    // "lights" and Luke 17:24's "lightning" do not count as "light".
    QTest::newRow("word") << "light" << all << light;
    QTest::newRow("word, other case, spaces") << "  LIGHT " << all << light;
    QTest::newRow("plural is another word") << "lights" << all << QStringList{"创世记 1:14", "创世记 1:16"};
    QTest::newRow("phrase") << "let there be light" << all << QStringList{"创世记 1:3"};
    QTest::newRow("phrase across spaces") << "there   be\tlight" << all << QStringList{"创世记 1:3"};
    // "hasn’t" is split at the apostrophe, so "hasn" is a whole word.
    QTest::newRow("before an apostrophe") << "hasn" << all << QStringList{"约翰福音 1:5"};
    QTest::newRow("one letter") << "I" << all << QStringList{"约翰福音 8:12"};
    QTest::newRow("nothing") << "xyzzy" << all << QStringList{};
    QTest::newRow("empty") << " " << all << QStringList{};

    // Chinese: one and two characters (a scan), three and more (trigrams).
    QTest::newRow("one character") << "光" << all
                                    << QStringList{"创世记 1:3", "创世记 1:4", "创世记 1:14", "创世记 1:16", "诗篇 27:1",
                                                   "马太福音 5:14", "约翰福音 1:5", "约翰福音 8:12", "启示录 22:5"};
    QTest::newRow("two characters") << "亮光" << all << QStringList{"诗篇 27:1"};
    // Genesis 1:14's "天上要有光体" holds "要有光" too.
    QTest::newRow("three characters") << "要有光" << all << QStringList{"创世记 1:3", "创世记 1:14"};
    QTest::newRow("with punctuation") << "“要有光”" << all << QStringList{"创世记 1:3"};
    QTest::newRow("heading row") << "押沙龙" << all << QStringList{"诗篇 3"};
    // Psalm 3's heading has 大卫 in its Chinese line and David in its English one, yet a term mixing
    // both finds nothing.
    QTest::newRow("Chinese and English") << "大卫 David" << all << QStringList{};

    // Scopes.
    QTest::newRow("old testament") << "light" << int(BibleSearchScope::OldTestament) << light.mid(0, 4);
    QTest::newRow("new testament") << "light" << int(BibleSearchScope::NewTestament) << light.mid(4);
    // A number above 3 in the scope column is a book id; 43 is John, 17 a book with no match.
    QTest::newRow("one book") << "光" << 43 << QStringList{"约翰福音 1:5", "约翰福音 8:12"};
    QTest::newRow("a book with nothing") << "光" << 17 << QStringList{};

    // Query syntax is text: it finds itself or nothing.
    QTest::newRow("quote") << "\"" << all << QStringList{hostile};
    QTest::newRow("quoted term") << "\"quoted\"" << all << QStringList{hostile};
    QTest::newRow("quoted word elsewhere") << "\"light\"" << all << QStringList{};
    QTest::newRow("star") << "*" << all << QStringList{hostile};
    QTest::newRow("star inside") << "a*b" << all << QStringList{hostile};
    // A trailing star is not a prefix search: nothing begins with "ligh" and contains the star.
    QTest::newRow("prefix star") << "ligh*" << all << QStringList{};
    QTest::newRow("NEAR(") << "NEAR(" << all << QStringList{hostile};
    QTest::newRow("NEAR group") << "NEAR(light darkness)" << all << QStringList{};
    QTest::newRow("column prefix") << "text:" << all << QStringList{hostile};
    // "con" is the file's field name, yet here it is plain text that no verse holds.
    QTest::newRow("column prefix on a word") << "con:light" << all << QStringList{};
    QTest::newRow("open bracket") << "(open" << all << QStringList{hostile};
    QTest::newRow("close bracket") << "light)" << all << QStringList{};
    QTest::newRow("OR") << "light OR darkness" << all << QStringList{};
    // Matches every line with the word "and" in either case, such as Genesis 1:1's "heavens and
    // the earth".
    QTest::newRow("AND is a word") << "AND" << all
                                   << QStringList{"创世记 1:1", "创世记 1:3", "创世记 1:4", "诗篇 27:1", "约翰福音 1:5",
                                                  "约翰福音 3:16", "启示录 22:5"};
    QTest::newRow("NOT") << "NOT" << all << QStringList{};
    QTest::newRow("caret") << "^light" << all << QStringList{};
    QTest::newRow("minus") << "-light" << all << QStringList{};
}

void TestBibleSearch::terms()
{
    QFETCH(QString, term);
    QFETCH(int, scope);
    QFETCH(QStringList, expected);
    BibleSearchQuery query{term};
    // Values 0 to 3 are scope enumerators; anything larger is taken as a book id, so book ids 1 to
    // 3 cannot be written this way.
    if (scope > 3) {
        query.scope = BibleSearchScope::Book;
        query.bookId = scope;
    } else {
        query.scope = BibleSearchScope(scope);
    }
    const auto result = open()->search(query);
    QCOMPARE(references(result), expected);
    // count() must agree with the number of hits listed.
    QCOMPARE(result.count(), expected.size());
}

void TestBibleSearch::highlightsWhatMatched()
{
    const auto index = open();
    // Genesis 1:1 has no "light", so the first hit in canon order is Genesis 1:3.
    const auto light = index->search({"Light"});
    const auto genesis = light.hit(0);
    QCOMPARE(genesis.reference, QString("创世记 1:3"));
    QCOMPARE(genesis.bookId, 1);
    QCOMPARE(genesis.chapter, 1);
    QCOMPARE(genesis.verse, 3);
    QCOMPARE(genesis.text, QString("神说：“要有光”，就有了光。"));
    // An English term matches only the second line, so the Chinese line has no ranges.
    QVERIFY(genesis.textRanges.empty());
    QCOMPARE(marked(*genesis.secondText, genesis.secondTextRanges),
             QString("God said, “Let there be [light],” and there was [light]."));

    const auto guang = index->search({"光"}).hit(0);
    QCOMPARE(marked(guang.text, guang.textRanges), QString("神说：“要有[光]”，就有了[光]。"));
    QVERIFY(guang.secondTextRanges.empty());

    const auto heading = index->search({"押沙龙"}).hit(0);
    // The heading row reports verse 0.
    QCOMPARE(heading.verse, 0);
    QCOMPARE(marked(heading.text, heading.textRanges), QString("大卫逃避他儿子[押沙龙]的时候作的诗。"));

    const auto hostile = index->search({"\""}).hit(0);
    // The Job row has no conEsv, so its second text is an empty optional.
    QVERIFY(!hostile.secondText);
    QCOMPARE(marked(hostile.text, hostile.textRanges), QString("测试 NEAR(x) text:abc a*b [\"]quoted[\"] (open"));

    // With eight hits, hits(6) starts at the seventh and returns the last two; hits(2, 1) returns
    // one hit from the third, Genesis 1:16.
    QCOMPARE(light.hits(6).size(), size_t(2));
    QCOMPARE(light.hits(2, 1).front().reference, QString("创世记 1:16"));
}

void TestBibleSearch::convertsBothScriptsToOne()
{
    // Without a converter the Traditional text of John 3:16 is not found by its Simplified form.
    QVERIFY(open()->search({"神爱世人"}).count() == 0);
    const auto index = open({"test-t2s", toSimplified});
    QVERIFY(index->wasBuilt()); // another conversion, another index
    // With the converter, terms in either script, whole or partial, all lead to John 3:16.
    for (const char *term : {"神爱世人", "神愛世人", "爱", "獨生"}) {
        const auto result = index->search({QString::fromUtf8(term)});
        QCOMPARE(references(result), QStringList{"约翰福音 3:16"});
    }
    const auto hit = index->search({"爱世人"}).hit(0);
    // Shown as the file has it.
    QCOMPARE(marked(hit.text, hit.textRanges), QString("神[愛世人]，甚至將他的獨生子賜給他們"));
}

void TestBibleSearch::rangesFollowAConversionThatChangesLength()
{
    // "神" read as "上帝": the conversion is two characters for one.
    const TextNormalizer godToShangdi{"shangdi", [](const QString &t) { return QString(t).replace(u'神', "上帝"); }};
    const auto index = open(godToShangdi);
    // "帝说" matches inside the converted "上帝说"; mapped back, the highlight covers the whole 神 it
    // came from.
    const auto result = index->search({"帝说"});
    QCOMPARE(references(result), (QStringList{"创世记 1:3", "创世记 1:14"}));
    QCOMPARE(marked(result.hit(0).text, result.hit(0).textRanges), QString("[神说]：“要有光”，就有了光。"));
    // After the longer conversion, "要有光" starts at 5 in "上帝说：“要有光" but at 4 in "神说：“要有光", and the
    // range must say 4.
    const auto after = index->search({"要有光"}).hit(0);
    QCOMPARE(marked(after.text, after.textRanges), QString("神说：“[要有光]”，就有了光。"));
}

void TestBibleSearch::storedIndexIsReusedUntilTheFileChanges()
{
    // The first open builds and stores the index; the second finds it and only reads it.
    QVERIFY(open()->wasBuilt());
    const auto again = open();
    QVERIFY(!again->wasBuilt());
    QCOMPARE(again->filePath(), QDir(m_cacheDir).filePath("bible-search.sqlite"));
    // Counts every row of the file, the heading row included: 14.
    QCOMPARE(again->verseCount(), int(std::size(kVerses)));

    // The same size, one word changed: the hash tells.
    const QByteArray edited = fixtureFile([](QJsonObject &o) {
        // "light" and "lamps" are both five letters, and replace changes both occurrences in
        // Genesis 1:3's English line.
        if (o["book"] == "1" && o["verse"] == "3")
            o["conEsv"] = o["conEsv"].toString().replace("light", "lamps");
    });
    QCOMPARE(edited.size(), fixtureFile().size());
    test::writeFile(m_versePath, edited);
    const auto rebuilt = open();
    QVERIFY(rebuilt->wasBuilt());
    QCOMPARE(references(rebuilt->search({"lamps"})), QStringList{"创世记 1:3"});
    // The old word is gone from the rebuilt index's Genesis 1:3.
    QVERIFY(!references(rebuilt->search({"light"})).contains("创世记 1:3"));
    // An index already open keeps answering from what it was built of.
    QVERIFY(references(again->search({"light"})).contains("创世记 1:3"));
}

void TestBibleSearch::damagedStoredIndexIsBuiltAgain_data()
{
    QTest::addColumn<int>("keep"); // bytes of the stored file kept; -1: replaced by junk
    QTest::newRow("junk") << -1;
    QTest::newRow("empty") << 0;
    // Keeps the first 8192 bytes; the test checks the stored file is larger before cutting it.
    QTest::newRow("cut short") << 8192;
}

void TestBibleSearch::damagedStoredIndexIsBuiltAgain()
{
    QFETCH(int, keep);
    const QString stored = open()->filePath();
    QFile file(stored);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (keep < 0) {
        // Overwrites every byte with 'x', keeping the file's size.
        file.write(QByteArray(int(file.size()), 'x'));
    } else {
        QVERIFY(file.size() > keep);
        QVERIFY(file.resize(keep));
    }
    file.close();
    const auto index = open();
    QVERIFY(index->wasBuilt());
    // Eight is the size of the "light" list in terms_data.
    QCOMPARE(index->search({"light"}).count(), 8);
    // The rebuilt index was stored again, so the next open reuses it.
    QVERIFY(!open()->wasBuilt());
}

void TestBibleSearch::withoutACacheFolderKeepsTheIndexInMemory()
{
    // No folder given, and a "folder" that is a file.
    const QString blocker = m_dir->filePath("not-a-folder");
    test::writeFile(blocker, "x");
    // An empty path and a path that is a file both leave the index built in memory only, with an
    // empty filePath.
    for (const QString &cache : {QString(), blocker}) {
        m_cacheDir = cache;
        const auto index = open();
        QVERIFY(index->wasBuilt());
        QVERIFY(index->filePath().isEmpty());
        QCOMPARE(index->search({"亮光"}).count(), 1);
        QCOMPARE(index->search({"light"}).count(), 8);
    }
}

void TestBibleSearch::badVerseFileFails()
{
    // A missing verse file throws AssetError.
    QFile::remove(m_versePath);
    QVERIFY_THROWS_EXCEPTION(AssetError, open());
    // A record without "con" throws JsonError.
    test::writeFile(m_versePath, "[{\"_id\":\"1\",\"book\":\"1\",\"chapter\":\"1\",\"verse\":\"1\"}]");
    QVERIFY_THROWS_EXCEPTION(JsonError, open());
    // A stored index of an earlier, good file is not used for a bad one.
    test::writeFile(m_versePath, fixtureFile());
    // Builds and stores an index of a good file, so the bad file below has a stored index to be
    // wrongly matched with.
    QVERIFY(open()->wasBuilt());
    test::writeFile(m_versePath, fixtureFile([](QJsonObject &o) { o["verse"] = "x"; }));
    // A verse that is not a number may throw any standard exception type.
    QVERIFY_THROWS_EXCEPTION(std::exception, open());
}

void TestBibleSearch::searchesAtOnceFromManyThreads()
{
    const auto index = open();
    QList<QFuture<int>> runs;
    // Sixteen tasks share one index, alternating terms and searching 50 times each: even tasks
    // search "光" (9 hits, 450 in all), odd ones "light" (8 hits, 400 in all).
    for (int i = 0; i < 16; ++i) {
        const QString term = i % 2 ? "light" : "光";
        runs << QtConcurrent::run([index, term] {
            int total = 0;
            for (int k = 0; k < 50; ++k)
                total += index->search({term}).count();
            return total;
        });
    }
    for (int i = 0; i < runs.size(); ++i)
        QCOMPARE(runs[i].result(), (i % 2 ? 8 : 9) * 50);
}

void TestBibleSearch::shippedBibleFromTheWorker()
{
    // Points the shipped index's cache into this test's folder; the variable is removed again so
    // later tests do not inherit it.
    qputenv("ORVEL_CACHE_DIR", m_dir->filePath("shipped").toUtf8());
    const auto index = test::await(openShippedBibleSearch());
    qunsetenv("ORVEL_CACHE_DIR");
    QVERIFY(index->filePath().startsWith(m_dir->filePath("shipped/bible-search/")));
    QCOMPARE(index->verseCount(), 31218); // 31,102 verses and the psalms' title rows
    const auto result = test::await(searchBible(index, {"light"}));
    QVERIFY(result.count() > 200);
    const auto first = result.hit(0);
    // The shipped file's text is English, so the highlight is checked on the hit's main text.
    QCOMPARE(first.reference, QString("创世记 1:3"));
    QCOMPARE(marked(first.text, first.textRanges), QString("God said, “Let there be [light],” and there was [light]."));
    // Book scope with id 19, the Psalms, so every hit's reference must begin with "诗篇 ".
    const auto psalms = test::await(searchBible(index, {"light", BibleSearchScope::Book, 19}));
    QVERIFY(psalms.count() > 0);
    for (const auto &hit : psalms.hits())
        QVERIFY2(hit.reference.startsWith("诗篇 "), qPrintable(hit.reference));
}

ORVEL_TEST_MAIN(TestBibleSearch)
#include "test_bible_search.moc"
