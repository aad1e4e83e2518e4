/*
 * Tests AppSettings: saved choices, script and interface language that follow the system locale,
 * text scale steps and limits, and two switches it passes on to ListeningOptions and LibraryStore.
 * QtTest runs init before every case, so each case's AppSettings instances use their own
 * preference directory. Every AppSettings here is built on the stack and read back straight away.
 * The one case that checks what persists opens a second instance within the same case, so it reads
 * the directory the first one wrote.
 */
#include "app/app_settings.h"
#include "fake_audio_player.h"
#include "library/library_store.h"
#include "playback/listening_options.h"
#include "playback/song_model.h"
#include "test_main.h"

#include <QSignalSpy>

using namespace orvel;

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void choicesTakeEffectAndAreRemembered();
    void scriptFollowsTheSystem();
    void interfaceLanguageFollowsTheSystem_data();
    void interfaceLanguageFollowsTheSystem();
    void textScaleSteps_data();
    void textScaleSteps();
    void loudnessIsTheListeningOptions();
    void historyIsTheLibrarys();
};

void TestSettings::init()
{
    // A fresh preference store for each case.
    static int n = 0;
    // The directory lives until the program ends. Each case gets a numbered subdirectory inside it
    // (".../1" for the first case, ".../2" for the next), so choices saved in one case never reach
    // the next.
    static QTemporaryDir dirs;
    qputenv("ORVEL_PREFS_DIR", (dirs.path() + QStringLiteral("/%1").arg(++n)).toUtf8());
}

void TestSettings::choicesTakeEffectAndAreRemembered()
{
    {
        // No listening options are passed, so this case has no loudness switch to exercise.
        AppSettings s(nullptr, nullptr);
        s.setSystemLocale(QLocale("zh_CN"));
        // The first start's values.
        QCOMPARE(s.script(), AppSettings::Script::FollowSystem);
        QCOMPARE(s.language(), AppSettings::Language::FollowSystem);
        QCOMPARE(s.textScale(), 1.0);
        QVERIFY(!s.notifyEpisodeChange());
        QVERIFY(s.notifyFollowedPrograms());

        QSignalSpy script(&s, &AppSettings::scriptChanged);
        QSignalSpy shown(&s, &AppSettings::displayScriptChanged);
        QSignalSpy language(&s, &AppSettings::languageChanged);
        QSignalSpy interface(&s, &AppSettings::interfaceLanguageChanged);
        QSignalSpy scale(&s, &AppSettings::textScaleChanged);
        QSignalSpy episode(&s, &AppSettings::notifyEpisodeChangeChanged);
        QSignalSpy followed(&s, &AppSettings::notifyFollowedProgramsChanged);
        s.setScript(AppSettings::Script::Traditional);
        // Repeating the same script emits nothing more, so each spy below counts exactly one real
        // change.
        s.setScript(AppSettings::Script::Traditional);
        s.setLanguage(AppSettings::Language::English);
        s.setTextScale(1.5);
        s.setNotifyEpisodeChange(true);
        s.setNotifyFollowedPrograms(false);
        QCOMPARE(script.count(), 1);
        // The system locale is zh_CN (Simplified), so choosing Traditional changes what is shown,
        // and displayScriptChanged fires once.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(language.count(), 1);
        // Choosing English moves the interface from zh_CN to "en", so interfaceLanguageChanged
        // fires along with languageChanged.
        QCOMPARE(interface.count(), 1);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(episode.count(), 1);
        QCOMPARE(followed.count(), 1);
        QVERIFY(s.traditional());
        QCOMPARE(s.displayText("头发"), QStringLiteral("頭髮"));
        QCOMPARE(s.interfaceLanguage(), QStringLiteral("en"));
    }
    // The next start finds them all.
    AppSettings s(nullptr, nullptr);
    s.setSystemLocale(QLocale("zh_CN"));
    QCOMPARE(s.script(), AppSettings::Script::Traditional);
    QCOMPARE(s.language(), AppSettings::Language::English);
    QCOMPARE(s.textScale(), 1.5);
    QVERIFY(s.notifyEpisodeChange());
    QVERIFY(!s.notifyFollowedPrograms());
}

void TestSettings::scriptFollowsTheSystem()
{
    AppSettings s(nullptr, nullptr);
    // The spy starts before the first locale is set. Setting zh_CN leaves the count at zero, so
    // only the later move to zh_HK counts.
    QSignalSpy shown(&s, &AppSettings::displayScriptChanged);
    s.setSystemLocale(QLocale("zh_CN"));
    QVERIFY(!s.traditional());
    QCOMPARE(s.displayText("头发"), QStringLiteral("头发"));
    s.setSystemLocale(QLocale("zh_HK"));
    QVERIFY(s.traditional());
    QCOMPARE(s.displayScript(), DisplayScript::HongKong);
    QCOMPARE(shown.count(), 1);
    // Choosing Simplified there changes what is shown; choosing Traditional does not.
    s.setScript(AppSettings::Script::Traditional);
    // Hong Kong already shows Traditional, so choosing it explicitly changes nothing visible and
    // emits no signal.
    QCOMPARE(shown.count(), 1);
    s.setScript(AppSettings::Script::Simplified);
    QCOMPARE(shown.count(), 2);
    // Simplified is the source script, so no conversion is applied at all.
    QCOMPARE(s.converter().direction(), ScriptConverter::Direction::None);
}

void TestSettings::interfaceLanguageFollowsTheSystem_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("mainland") << "zh_CN" << "zh_CN";
    QTest::newRow("Taiwan") << "zh_TW" << "zh_TW";
    // Hong Kong shares the Traditional interface texts with Taiwan.
    QTest::newRow("Hong Kong") << "zh_HK" << "zh_TW";
    QTest::newRow("English") << "en_GB" << "en";
    // Any locale outside Chinese and English falls back to zh_CN, the language the source texts
    // are written in.
    QTest::newRow("another language keeps the source texts") << "de_DE" << "zh_CN";
}

void TestSettings::interfaceLanguageFollowsTheSystem()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    AppSettings s(nullptr, nullptr);
    s.setSystemLocale(QLocale(locale));
    QCOMPARE(s.interfaceLanguage(), language);
    // A choice wins over the system.
    s.setLanguage(AppSettings::Language::TraditionalChinese);
    QCOMPARE(s.interfaceLanguage(), QStringLiteral("zh_TW"));
    s.setLanguage(AppSettings::Language::SimplifiedChinese);
    QCOMPARE(s.interfaceLanguage(), QStringLiteral("zh_CN"));
}

// Ctrl+= / Ctrl+- step by tenths within 85 % and 200 %; Ctrl+0 resets.
void TestSettings::textScaleSteps_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("to");
    QTest::newRow("larger") << 1.0 << "+" << 1.1;
    // Fourteen steps from 1.0 would reach 2.4, but the scale stops at the 2.0 ceiling.
    QTest::newRow("larger to the top") << 1.0 << "++++++++++++++" << 2.0;
    QTest::newRow("smaller") << 1.0 << "-" << 0.9;
    // From 1.0 the steps go to 0.9 and then 0.85. The third step would go below 0.85, so the scale
    // stays at the floor.
    QTest::newRow("smaller to the bottom") << 1.0 << "---" << 0.85;
    QTest::newRow("up from the bottom") << 0.85 << "+" << 0.9;
    // An off-grid value snaps to the next tenth (1.3), not to 1.23 + 0.1 = 1.33.
    QTest::newRow("off the grid, up") << 1.23 << "+" << 1.3;
    QTest::newRow("off the grid, down") << 1.23 << "-" << 1.2;
    QTest::newRow("reset") << 1.7 << "0" << 1.0;
    // An empty key string tests only setTextScale, which clamps 3.0 down to the 2.0 ceiling.
    QTest::newRow("set beyond the top") << 3.0 << "" << 2.0;
    QTest::newRow("set beyond the bottom") << 0.1 << "" << 0.85;
}

void TestSettings::textScaleSteps()
{
    QFETCH(double, from);
    QFETCH(QString, keys);
    QFETCH(double, to);
    AppSettings s(nullptr, nullptr);
    s.setTextScale(from);
    // Any key other than "+" or "-" (here "0") counts as a reset.
    for (QChar key : keys) {
        if (key == '+')
            s.largerText();
        else if (key == '-')
            s.smallerText();
        else
            s.resetTextScale();
    }
    QCOMPARE(s.textScale(), to);
    // A NaN is ignored, so the scale reached above stays as it was.
    s.setTextScale(std::nan(""));
    QCOMPARE(s.textScale(), to);
}

void TestSettings::loudnessIsTheListeningOptions()
{
    auto *fake = new orvel::test::FakeAudioPlayer;
    // SongModel takes ownership of the fake player. The raw pointer is still used to read its
    // calls while the model is alive.
    SongModel model{std::unique_ptr<AudioPlayer>(fake)};
    model.initAudioPlayer();
    ListeningOptions options(&model);
    AppSettings s(&options, nullptr);
    QSignalSpy changed(&s, &AppSettings::loudnessLevelingChanged);
    QVERIFY(!s.loudnessLeveling());
    s.setLoudnessLeveling(true);
    QVERIFY(options.loudnessLeveling());
    QVERIFY(s.loudnessLeveling());
    options.setLoudnessLeveling(false);
    QVERIFY(!s.loudnessLeveling());
    // One change comes through AppSettings and one from the options directly, so AppSettings also
    // relays changes it did not make.
    QCOMPARE(changed.count(), 2);
    // The player's calls may arrive later, so this retries until both have been recorded.
    QTRY_COMPARE(fake->calls, (QStringList{"leveling on", "leveling off"}));
    // Without listening options there is nothing to switch.
    AppSettings bare(nullptr, nullptr);
    bare.setLoudnessLeveling(true);
    // Without listening options the setter has nothing to act on, and the getter stays false.
    QVERIFY(!bare.loudnessLeveling());
}

void TestSettings::historyIsTheLibrarys()
{
    QTemporaryDir dir;
    AppSettings s(nullptr, nullptr);
    QVERIFY(!s.historyAvailable());
    QVERIFY(!s.historyRecording());
    s.setHistoryRecording(true); // nothing to switch
    QVERIFY(!s.historyRecording());
    {
        LibraryStore library(dir.path());
        QSignalSpy changed(&s, &AppSettings::historyRecordingChanged);
        s.setLibrary(&library);
        QVERIFY(s.historyAvailable());
        // A freshly opened library records history, so attaching it changes recording from false
        // to true.
        QVERIFY(s.historyRecording());
        s.setHistoryRecording(false);
        QVERIFY(!library.historyRecording());
        // One signal comes from attaching the library and one from switching recording off.
        QCOMPARE(changed.count(), 2);
        // The library is detached before it is destroyed at the end of the block, so s never
        // points at a destroyed store.
        s.setLibrary(nullptr);
    }
    // The library keeps it: a later start reads it there.
    LibraryStore library(dir.path());
    // Reopening the same directory reads back the "off" saved by the store, not by AppSettings.
    QVERIFY(!library.historyRecording());
    s.setLibrary(&library);
    QVERIFY(!s.historyRecording());
}

ORVEL_TEST_MAIN(TestSettings)
#include "test_settings.moc"
