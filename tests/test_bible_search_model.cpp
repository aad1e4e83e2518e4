#include "quick/bible_search_model.h"
#include "test_main.h"

#include "platform/assets.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThreadPool>

using namespace orvel;
using Status = BibleSearch::Status;
using RowKind = BibleSearch::RowKind;

namespace {

QVariant at(const BibleSearch &model, int row, int role)
{
    return model.data(model.index(row), role);
}

RowKind kindAt(const BibleSearch &model, int row)
{
    return RowKind(at(model, row, BibleSearch::KindRole).toInt());
}

// Waits for the answer to the term last set.
bool settle(BibleSearch &model)
{
    return QTest::qWaitFor([&] { return model.status() != Status::Searching; }, 60000);
}

// Whether a change starts a search: the status passes through Searching,
// though on a busy machine the answer may already be in when it returns.
template <typename Change>
bool starts(BibleSearch &model, Change change)
{
    QList<Status> seen;
    const auto watch = QObject::connect(&model, &BibleSearch::statusChanged, [&] { seen << model.status(); });
    change();
    QObject::disconnect(watch);
    return seen.contains(Status::Searching);
}

// A few verses with a Chinese first line and an English second one (the
// shipped file has English only), and one with markup and query syntax.
QByteArray fixtureVerses()
{
    struct V {
        int book, chapter, verse;
        const char *con, *esv;
    };
    const V verses[] = {
        {1, 1, 1, "起初，神创造天地。", "In the beginning, God created the heavens and the earth."},
        {1, 1, 3, "神说：“要有光”，就有了光。", "God said, “Let there be light,” and there was light."},
        {18, 1, 1, "测试 <b>粗体</b> & NEAR(x) \"quoted\"", nullptr},
        {19, 3, 0, "大卫逃避他儿子押沙龙的时候作的诗。", "A Psalm by David, when he fled from Absalom his son."},
        {19, 27, 1, "耶和华是我的亮光，是我的拯救", "Yahweh is my light and my salvation."},
        {43, 3, 16, "神爱世人，甚至将他的独生子赐给他们", "For God so loved the world"},
    };
    QJsonArray list;
    int id = 1;
    for (const V &v : verses) {
        QJsonObject o{{"_id", QString::number(id++)},
                      {"book", QString::number(v.book)},
                      {"chapter", QString::number(v.chapter)},
                      {"verse", QString::number(v.verse)},
                      {"con", QString::fromUtf8(v.con)}};
        if (v.esv)
            o.insert("conEsv", QString::fromUtf8(v.esv));
        list.append(o);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace

// The Bible tab's search over a small verse file and over the shipped one,
// each index kept in a throw-away cache folder.
class TestBibleSearchModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void terms_data();
    void terms();
    void highlightsTheMatchOnEscapedText_data();
    void highlightsTheMatchOnEscapedText();
    void referenceOffers();
    void scopes();
    void supersededAnswersAreDropped();
    void emptyTermIsIdle();

private:
    // The shipped verse file rather than the small one.
    void useShipped();
    QTemporaryDir m_dir;
    QString m_shipped;
};

void TestBibleSearchModel::initTestCase()
{
    m_shipped = Assets::directory();
    // The shipped book and chapter lists beside the small verse file.
    QVERIFY(QDir().mkpath(m_dir.filePath("assets")));
    for (const char *name : {"bible_book.json", "bible_chapter.json"})
        QVERIFY(QFile::link(QDir(m_shipped).filePath(name), m_dir.filePath(QString("assets/") + name)));
    test::writeFile(m_dir.filePath("assets/bible_verse.json"), fixtureVerses());
}

void TestBibleSearchModel::init()
{
    qputenv("ORVEL_ASSETS_DIR", m_dir.filePath("assets").toUtf8());
    qputenv("ORVEL_CACHE_DIR", m_dir.filePath("cache-small").toUtf8());
}

void TestBibleSearchModel::useShipped()
{
    qputenv("ORVEL_ASSETS_DIR", m_shipped.toUtf8());
    qputenv("ORVEL_CACHE_DIR", m_dir.filePath("cache-shipped").toUtf8());
}

void TestBibleSearchModel::terms_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("expected"); // references, in order
    QTest::addColumn<QString>("firstText");    // in the first row's Chinese line ("": no highlight there)
    QTest::addColumn<QString>("firstSecond");  // in its English line
    const QString mark = R"(<font color="#ffb74d"><b>%1</b></font>)";
    const QString job = "约伯记 1:1";
    QTest::newRow("Chinese, one character") << "光" << QStringList{"创世记 1:3", "诗篇 27:1"}
                                            << "要有" + mark.arg("光") + "”，就有了" + mark.arg("光") << "";
    QTest::newRow("Chinese, a phrase") << "要有光" << QStringList{"创世记 1:3"} << mark.arg("要有光") << "";
    QTest::newRow("heading row") << "押沙龙" << QStringList{"诗篇 3"} << mark.arg("押沙龙") << "";
    QTest::newRow("English word") << "Light" << QStringList{"创世记 1:3", "诗篇 27:1"} << ""
                                  << "be " + mark.arg("light");
    QTest::newRow("nothing") << "xyzzy" << QStringList{} << "" << "";
    // Markup in the text is shown as text; query syntax in a term is text.
    QTest::newRow("markup") << "<b>" << QStringList{job} << "测试 " + mark.arg("&lt;b&gt;") + "粗体&lt;/b&gt; &amp; NEAR"
                            << "";
    QTest::newRow("quote") << "\"" << QStringList{job} << mark.arg("&quot;") + "quoted" << "";
    QTest::newRow("NEAR(") << "NEAR(" << QStringList{job} << mark.arg("NEAR(") + "x)" << "";
    QTest::newRow("column prefix") << "con:light" << QStringList{} << "" << "";
    QTest::newRow("unbalanced") << "light)" << QStringList{} << "" << "";
}

void TestBibleSearchModel::terms()
{
    QFETCH(QString, term);
    QFETCH(QStringList, expected);
    QFETCH(QString, firstText);
    QFETCH(QString, firstSecond);
    BibleSearch model;
    QVERIFY(starts(model, [&] { model.setQuery(term); }));
    QVERIFY(settle(model));
    QCOMPARE(model.status(), Status::Done);
    QVERIFY(model.errorText().isEmpty());
    QVERIFY(!model.hasOffer());
    QCOMPARE(model.count(), expected.size());
    QCOMPARE(model.rowCount(), model.count());
    QStringList references;
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(kindAt(model, row), RowKind::Verse);
        references << at(model, row, BibleSearch::ReferenceRole).toString();
    }
    QCOMPARE(references, expected);
    if (expected.isEmpty())
        return;
    const QString text = at(model, 0, BibleSearch::VerseTextRole).toString();
    const QString second = at(model, 0, BibleSearch::SecondTextRole).toString();
    QVERIFY2(firstText.isEmpty() ? !text.contains("<font") : text.contains(firstText), qPrintable(text));
    QVERIFY2(firstSecond.isEmpty() ? !second.contains("<font") : second.contains(firstSecond), qPrintable(second));
    // The row's plain line for screen readers: reference and Chinese text, as the file has it.
    const QString label = at(model, 0, BibleSearch::LabelRole).toString();
    QVERIFY2(label.startsWith(expected.first() + " ") && !label.contains("<font"), qPrintable(label));

    const QVariantMap place = model.place(0);
    QCOMPARE(place.value("book").toMap().value("_id").toInt(), at(model, 0, BibleSearch::BookIdRole).toInt());
    QCOMPARE(place.value("chapter").toMap().value("ZCHAPTERID").toInt(), at(model, 0, BibleSearch::ChapterRole).toInt());
    QCOMPARE(place.value("verse").toInt(), at(model, 0, BibleSearch::VerseRole).toInt());
}

void TestBibleSearchModel::highlightsTheMatchOnEscapedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ranges"); // start, length pairs
    QTest::addColumn<QString>("expected");
    const QString m = R"(<font color="#112233"><b>%1</b></font>)";
    QTest::newRow("markup in the text") << "a <b>&amp; b" << QList<int>{5, 5}
                                        << "a &lt;b&gt;" + m.arg("&amp;amp;") + " b";
    QTest::newRow("two matches") << "光与光" << QList<int>{0, 1, 2, 1} << m.arg("光") + "与" + m.arg("光");
    QTest::newRow("none") << "x<y" << QList<int>{} << "x&lt;y";
    QTest::newRow("past the end is cut") << "abc" << QList<int>{2, 9} << "ab" + m.arg("c");
    QTest::newRow("overlapping is drawn once") << "abcd" << QList<int>{0, 2, 1, 2} << m.arg("ab") + m.arg("c") + "d";
}

void TestBibleSearchModel::highlightsTheMatchOnEscapedText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ranges);
    QFETCH(QString, expected);
    std::vector<TextRange> r;
    for (int i = 0; i + 1 < ranges.size(); i += 2)
        r.push_back({ranges[i], ranges[i + 1]});
    QCOMPARE(BibleSearch::highlighted(text, r, QColor(0x11, 0x22, 0x33)), expected);
}

void TestBibleSearchModel::referenceOffers()
{
    BibleSearch model;
    model.setQuery("约3:16");
    QVERIFY(settle(model));
    QCOMPARE(model.status(), Status::Done);
    QVERIFY(model.hasOffer());
    QCOMPARE(kindAt(model, 0), RowKind::Offer);
    QCOMPARE(at(model, 0, BibleSearch::ReferenceRole).toString(), QString("前往 约翰福音 3:16"));
    QCOMPARE(at(model, 0, BibleSearch::LabelRole).toString(), QString("前往 约翰福音 3:16"));
    QCOMPARE(model.rowCount(), model.count() + 1);
    const QVariantMap place = model.place(0);
    QCOMPARE(place.value("book").toMap().value("_id").toInt(), 43);
    QCOMPARE(place.value("book").toMap().value("name").toString(), QString("约翰福音"));
    QCOMPARE(place.value("chapter").toMap().value("ZBOOKID").toInt(), 43);
    QCOMPARE(place.value("chapter").toMap().value("ZCHAPTERID").toInt(), 3);
    QCOMPARE(place.value("verse").toInt(), 16);

    // A whole chapter: no verse to scroll to.
    model.setQuery("Gen 1");
    QVERIFY(settle(model));
    QCOMPARE(at(model, 0, BibleSearch::ReferenceRole).toString(), QString("前往 创世记 1"));
    QCOMPARE(model.place(0).value("verse").toInt(), -1);

    // Past the end of the book: said, and it leads nowhere.
    model.setQuery("创51");
    QVERIFY(settle(model));
    QCOMPARE(model.status(), Status::Done);
    QCOMPARE(kindAt(model, 0), RowKind::Problem);
    QCOMPARE(at(model, 0, BibleSearch::ReferenceRole).toString(), QString("创世记只有 50 章"));
    QVERIFY(model.place(0).isEmpty());

    // Not a reference: verse rows only.
    model.setQuery("神爱");
    QVERIFY(settle(model));
    QVERIFY(!model.hasOffer());
    QCOMPARE(kindAt(model, 0), RowKind::Verse);
}

void TestBibleSearchModel::scopes()
{
    useShipped();
    BibleSearch model;
    model.setQuery("light");
    QVERIFY(settle(model));
    const int all = model.count();

    struct Case {
        BibleSearch::Scope scope;
        int bookId;
        int firstBook, lastBook;
    };
    int total = 0;
    for (const Case &c : {Case{BibleSearch::Scope::OldTestament, 0, 1, 39},
                          Case{BibleSearch::Scope::NewTestament, 0, 40, 66},
                          Case{BibleSearch::Scope::Book, 19, 19, 19}}) {
        model.setBookId(c.bookId);
        model.setScope(c.scope);
        QVERIFY(settle(model));
        QVERIFY(model.count() > 0);
        for (int row = 0; row < model.rowCount(); ++row) {
            const int book = at(model, row, BibleSearch::BookIdRole).toInt();
            QVERIFY2(book >= c.firstBook && book <= c.lastBook, qPrintable(QString::number(book)));
        }
        if (c.scope != BibleSearch::Scope::Book)
            total += model.count();
    }
    QCOMPARE(total, all);

    // Another book while "本书" is chosen searches again.
    QVERIFY(starts(model, [&] { model.setBookId(1); }));
    QVERIFY(settle(model));
    QCOMPARE(at(model, 0, BibleSearch::ReferenceRole).toString(), QString("创世记 1:3"));
}

void TestBibleSearchModel::supersededAnswersAreDropped()
{
    useShipped();
    BibleSearch model;
    model.setQuery("light");
    QVERIFY(settle(model));
    const int light = model.count();

    // One worker: the earlier term's answer comes first, while the later one is
    // still asked, and must not be shown as its answer.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Every answer shown belongs to the term asked at that moment. (On a busy
    // machine an answer can be ready before its term is superseded, and is then
    // rightly shown.)
    QList<QPair<QString, QString>> shown; // term asked, rows shown
    connect(&model, &BibleSearch::resultsChanged, this, [&] {
        QString rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows += at(model, row, BibleSearch::VerseTextRole).toString().toLower() + '\n';
        shown.append({model.query(), rows});
    });
    model.setQuery("darkness");
    model.setQuery("light");
    model.setQuery("lamp");
    QVERIFY(settle(model));
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    QCOMPARE(model.status(), Status::Done);
    QVERIFY(!shown.isEmpty());
    QVERIFY(model.count() > 0 && model.count() < light);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString text = at(model, row, BibleSearch::VerseTextRole).toString().toLower();
        QVERIFY2(text.contains("<b>lamp</b>"), qPrintable(text));
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(shown.last().first, QString("lamp"));
    for (const auto &[term, rows] : std::as_const(shown)) {
        QVERIFY(!rows.isEmpty());
        for (const QString &line : rows.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(line.contains("<b>" + term + "</b>"), qPrintable(term + ": " + line));
    }
}

void TestBibleSearchModel::emptyTermIsIdle()
{
    BibleSearch model;
    model.setQuery("光");
    model.setQuery("  ");
    QCOMPARE(model.status(), Status::Idle);
    QCOMPARE(model.rowCount(), 0);
    // The opening that the first term started still serves the next one.
    model.setQuery("光");
    QVERIFY(settle(model));
    QCOMPARE(model.status(), Status::Done);
    QVERIFY(model.count() > 0);
}

ORVEL_TEST_MAIN(TestBibleSearchModel)
#include "test_bible_search_model.moc"
