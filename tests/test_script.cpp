/*
 * Checks how a script choice and a locale pick the Chinese script shown, and how ScriptConverter
 * turns Simplified text into plain Traditional, Taiwan or Hong Kong forms, and any form back into
 * Simplified. Table rows pin characters whose Traditional form depends on the surrounding word or
 * on the region, so conversion has to work on phrases, not one character at a time. Other tests
 * cover text with no Han characters, a lone surrogate, the empty string, and one converter shared
 * by several threads.
 */
#include "test_main.h"
#include "text/script.h"
#include "text/script_converter.h"

#include <QtConcurrent>
#include <numeric>

using namespace orvel;

// Declaring the enums as metatypes lets them serve as QTest data columns and QCOMPARE operands.
Q_DECLARE_METATYPE(orvel::DisplayScript)
Q_DECLARE_METATYPE(orvel::ScriptChoice)

class TestScript : public QObject {
    Q_OBJECT
private slots:
    void choiceByLocale_data();
    void choiceByLocale();
    void choiceNamesRoundTrip();
    void toTraditional_data();
    void toTraditional();
    void toSimplified_data();
    void toSimplified();
    void textWithoutHanIsLeftAsItIs();
    void convertsFromSeveralThreads();
};

void TestScript::choiceByLocale_data()
{
    QTest::addColumn<ScriptChoice>("choice");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<DisplayScript>("shown");
    const auto system = ScriptChoice::FollowSystem;
    QTest::newRow("system, mainland") << system << "zh_CN" << DisplayScript::Simplified;
    QTest::newRow("system, Singapore") << system << "zh_SG" << DisplayScript::Simplified;
    QTest::newRow("system, Taiwan") << system << "zh_TW" << DisplayScript::Taiwan;
    QTest::newRow("system, Hong Kong") << system << "zh_HK" << DisplayScript::HongKong;
    QTest::newRow("system, Macao") << system << "zh_MO" << DisplayScript::HongKong;
    // Following the system, the script named in the locale outweighs its territory: zh_Hans_HK
    // shows Simplified, whereas the next row shows that an explicit Traditional choice still picks
    // the Hong Kong form by territory.
    QTest::newRow("system, Hong Kong in Simplified") << system << "zh_Hans_HK" << DisplayScript::Simplified;
    QTest::newRow("traditional, Hong Kong in Simplified") << ScriptChoice::Traditional << "zh_Hans_HK"
                                                          << DisplayScript::HongKong;
    // Following the system, a locale that is not Chinese, and likewise "C", falls back to
    // Simplified.
    QTest::newRow("system, English") << system << "en_US" << DisplayScript::Simplified;
    QTest::newRow("system, C") << system << "C" << DisplayScript::Simplified;
    // Choosing Traditional in a region without its own Traditional form gives the plain
    // Traditional form; Taiwan and Macao still get their regional forms.
    QTest::newRow("traditional, mainland") << ScriptChoice::Traditional << "zh_CN" << DisplayScript::Traditional;
    QTest::newRow("traditional, English") << ScriptChoice::Traditional << "en_GB" << DisplayScript::Traditional;
    QTest::newRow("traditional, Taiwan") << ScriptChoice::Traditional << "zh_TW" << DisplayScript::Taiwan;
    QTest::newRow("traditional, Macao") << ScriptChoice::Traditional << "zh_MO" << DisplayScript::HongKong;
    // An explicit Simplified choice ignores the region.
    QTest::newRow("simplified, Taiwan") << ScriptChoice::Simplified << "zh_TW" << DisplayScript::Simplified;
}

void TestScript::choiceByLocale()
{
    QFETCH(ScriptChoice, choice);
    QFETCH(QString, locale);
    QFETCH(DisplayScript, shown);
    QCOMPARE(displayScriptFor(choice, QLocale(locale)), shown);
}

void TestScript::choiceNamesRoundTrip()
{
    // Each choice must survive being turned into its name and back.
    for (auto choice : {ScriptChoice::FollowSystem, ScriptChoice::Simplified, ScriptChoice::Traditional})
        QCOMPARE(scriptChoiceFromName(scriptChoiceName(choice)), choice);
    // Unknown and empty names fall back to FollowSystem instead of failing.
    QCOMPARE(scriptChoiceFromName(QStringLiteral("klingon")), ScriptChoice::FollowSystem);
    QCOMPARE(scriptChoiceFromName(QString()), ScriptChoice::FollowSystem);
}

// Simplified characters that stand for more than one Traditional character,
// or whose Traditional form differs by region: what OpenCC gives for each form.
void TestScript::toTraditional_data()
{
    QTest::addColumn<QString>("simplified");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("taiwan");
    QTest::addColumn<QString>("hongKong");
    // Each row holds the Simplified input and the expected plain, Taiwan and Hong Kong output, all
    // converted from UTF-8 literals.
    auto row = [](const char *name, const char *s, const char *t, const char *tw, const char *hk) {
        QTest::newRow(name) << QString::fromUtf8(s) << QString::fromUtf8(t) << QString::fromUtf8(tw)
                            << QString::fromUtf8(hk);
    };
    // OpenCC keeps 什 (甚麼 is a Taiwan spelling its tables do not choose).
    row("什么", "什么", "什麼", "什麼", "什麼");
    row("神迹", "神迹", "神蹟", "神蹟", "神蹟");
    row("于 as a preposition", "于是", "於是", "於是", "於是");
    row("后 as after", "之后", "之後", "之後", "之後");
    // The same character stays as it is here but changes in the row above and the one below, so
    // only a phrase-level lookup passes all three.
    row("后 as queen", "皇后", "皇后", "皇后", "皇后");
    row("后 in 后裔", "你的后裔", "你的後裔", "你的後裔", "你的後裔");
    row("发 as hair", "他的头发", "他的頭髮", "他的頭髮", "他的頭髮");
    row("发 as send", "出发", "出發", "出發", "出發");
    // The three Traditional forms differ here: the Taiwan form differs from the plain and Hong
    // Kong ones in one character.
    row("里 as inside", "他们在那里祷告", "他們在那裏禱告", "他們在那裡禱告", "他們在那裏禱告");
    row("里 as a mile", "公里", "公里", "公里", "公里");
    // Hong Kong keeps 台 in this word, while plain Traditional and Taiwan use 臺.
    row("台 as Taiwan", "台湾", "臺灣", "臺灣", "台灣");
    row("台 as typhoon", "台风", "颱風", "颱風", "颱風");
    row("面 as face", "在神面前", "在神面前", "在神面前", "在神面前");
    row("面 as noodles", "面条", "麪條", "麵條", "麪條");
    row("复 as again", "复活", "復活", "復活", "復活");
    row("复 as complex", "复杂", "複雜", "複雜", "複雜");
    row("干 as dry", "干净", "乾淨", "乾淨", "乾淨");
    row("干 as to do", "干部", "幹部", "幹部", "幹部");
    row("只 as a measure word", "一只羊", "一隻羊", "一隻羊", "一隻羊");
    row("着", "得着", "得着", "得著", "得着");
    row("a verse", "起初，神创造天地。", "起初，神創造天地。", "起初，神創造天地。", "起初，神創造天地。");
    // Latin letters, digits and spaces pass through unchanged between converted Han characters.
    row("mixed with Latin", "第1讲 Grace 恩典", "第1講 Grace 恩典", "第1講 Grace 恩典", "第1講 Grace 恩典");
}

void TestScript::toTraditional()
{
    QFETCH(QString, simplified);
    QFETCH(QString, plain);
    QFETCH(QString, taiwan);
    QFETCH(QString, hongKong);
    QCOMPARE(ScriptConverter(DisplayScript::Traditional).convert(simplified), plain);
    QCOMPARE(ScriptConverter(DisplayScript::Taiwan).convert(simplified), taiwan);
    QCOMPARE(ScriptConverter(DisplayScript::HongKong).convert(simplified), hongKong);
    // A Simplified converter returns Simplified input unchanged.
    QCOMPARE(ScriptConverter(DisplayScript::Simplified).convert(simplified), simplified);
}

// Search terms: whatever the listener types, the catalogue's Simplified form.
void TestScript::toSimplified_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("sent");
    QTest::newRow("Taiwan form") << QStringLiteral("福音時間") << QStringLiteral("福音时间");
    // Both regional spellings of the same word, this row and the next, fold to one Simplified
    // form, so a search matches whichever the listener typed.
    QTest::newRow("Hong Kong form") << QStringLiteral("那裏") << QStringLiteral("那里");
    QTest::newRow("Taiwan 裡") << QStringLiteral("那裡") << QStringLiteral("那里");
    QTest::newRow("頭髮") << QStringLiteral("頭髮") << QStringLiteral("头发");
    QTest::newRow("already Simplified") << QStringLiteral("晨光灵修") << QStringLiteral("晨光灵修");
    // 甚 is kept and not replaced by 什; only the second character changes.
    QTest::newRow("甚麼 keeps 甚") << QStringLiteral("甚麼") << QStringLiteral("甚么");
    QTest::newRow("Latin") << QStringLiteral("Grace 100%") << QStringLiteral("Grace 100%");
}

void TestScript::toSimplified()
{
    QFETCH(QString, term);
    QFETCH(QString, sent);
    QCOMPARE(ScriptConverter::toSimplified().convert(term), sent);
}

void TestScript::textWithoutHanIsLeftAsItIs()
{
    // Full-width Latin letters, full-width digits, the ideographic space and punctuation are not
    // Han, so hasHan is false.
    QVERIFY(!ScriptConverter::hasHan(QStringLiteral("Genesis 1:1 — «ok» ＡＢ　１２")));
    QVERIFY(ScriptConverter::hasHan(QStringLiteral("abc 神")));
    // A character beyond the basic plane (U+20000) is Han as well.
    QVERIFY(ScriptConverter::hasHan(QString::fromUcs4(U"x\U00020000")));
    // A lone surrogate does not stop the rest from converting.
    const QString odd = QString(QChar(0xd800)) + QStringLiteral("头发");
    // Only the end is compared, so whatever becomes of the surrogate, the Han text after it must
    // still be converted.
    QVERIFY(ScriptConverter(DisplayScript::Taiwan).convert(odd).endsWith(QStringLiteral("頭髮")));
    // Empty input gives empty output rather than failing.
    QCOMPARE(ScriptConverter(DisplayScript::Taiwan).convert(QString()), QString());
}

// The worker and the UI thread convert at once: every result is whole.
void TestScript::convertsFromSeveralThreads()
{
    const ScriptConverter converter(DisplayScript::Taiwan);
    // load() must succeed up front, and the expected string is made on this thread before any
    // worker starts.
    QVERIFY(converter.load());
    const QString text = QStringLiteral("他们在那里祷告，你的后裔必得着仇敌的城门。");
    const QString expected = converter.convert(text);
    // Eight rounds numbered 0 to 7 by iota; the numbers are unused, only the count matters.
    QList<int> rounds(8);
    std::iota(rounds.begin(), rounds.end(), 0);
    // blockingMapped runs each round on the global thread pool and waits for all of them: 8 rounds
    // of 300 conversions, 2400 calls on the same const converter.
    const QList<bool> results = QtConcurrent::blockingMapped(rounds, [&](int) {
        for (int i = 0; i < 300; ++i)
            if (converter.convert(text) != expected)
                return false;
        return true;
    });
    // A round returns false as soon as any of its results differs from the one made on the main
    // thread.
    QCOMPARE(results, QList<bool>(8, true));
}

ORVEL_TEST_MAIN(TestScript)
#include "test_script.moc"
