// The Song record, its two JSON forms and the audio address resolution.
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "models/song.h"
#include "utils/address_resolution.h"
#include "utils/date_util.h"
#include "test_main.h"

#include <QRegularExpression>
#include <limits>

using namespace orvel;

namespace {

// Placeholders for the built-in host constants, so the tables read like the rules they test.
QString expand(QString s)
{
    const HostConfig &h = HostConfig::current();
    const std::pair<const char *, QString> tokens[] = {
        {"{partner}", h.partnerStorageHost},
        {"{maker}", h.makerStorageHost},
        {"{daily}", h.dailyAudioStorageHost},
        {"{xyb}", h.xinYiBenStorageHost},
        {"{quorin}", h.quorinStorageHost},
        {"{legacyBible}", h.legacyBibleHost},
        {"{radio}", h.legacyRadioResourcePrefix},
        {"{otg}", h.legacyOnTheGoPrefix},
        {"{static}", h.legacyStaticBase},
        {"{pmedia}", h.legacyPartnerMediaBase},
        {"{dailySite}", h.legacyDailySite},
        {"{expo}", h.legacyExpositionBase},
        {"{station}", h.legacyStationBase},
        {"{other}", h.legacyOtherMediaBase},
        {"{web}", h.makerWebsiteBase},
        {"{voice}", h.voiceMediaHost},
    };
    for (const auto &[token, value] : tokens)
        s.replace(QLatin1String(token), value);
    return s;
}

// Injected bases: distinct from the built-in defaults and from each other.
CdnBases injectedBases(const QString &variant = QString())
{
    // Starts from the defaults and overrides five bases with distinct .test hosts, so an expected
    // address shows exactly which base a rule picked. The variants make albumAudio equal to the
    // partner host, or audio equal to the daily host, to reach the rows where a base equals the
    // source host.
    CdnBases b = CdnBases::defaults();
    b.audio = QStringLiteral("cdn-audio.test/a");
    b.recentAudio = QStringLiteral("cdn-recent.test");
    b.vofAudio = QStringLiteral("cdn-vof.test");
    b.albumAudio = QStringLiteral("cdn-album.test");
    b.bibleAudio = QStringLiteral("cdn-bible.test");
    if (variant == QLatin1String("albumAudioIsPartner"))
        b.albumAudio = HostConfig::current().partnerStorageHost;
    if (variant == QLatin1String("audioIsDaily"))
        b.audio = HostConfig::current().dailyAudioStorageHost;
    return b;
}

// Local-time noon keeps the clock away from midnight, where the day-span check changes its answer.
QDateTime noon(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); }

// The tables must hold valid JSON, so a rejection is the factory's, not the parser's.
bool isValidJson(const QString &json)
{
    const QByteArray bytes = expand(json).toUtf8();
    try {
        (void)JsonDocument::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        return true;
    } catch (const JsonError &) {
        return false;
    }
}

// Expands tokens, encodes to UTF-8, parses, and decodes with explicit bases and clock, so no
// global state enters. Both a parse failure and a rejection by fromJson surface as JsonError.
Song decode(const QString &json, const CdnBases &bases, const QDateTime &now)
{
    const QByteArray bytes = expand(json).toUtf8();
    auto doc = JsonDocument::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    return Song::fromJson(doc->object(), bases, now);
}

// Same chain as decode, but through the official sermon form, which reads different keys.
Song decodeQY(const QString &json, const CdnBases &bases, const QDateTime &now)
{
    const QByteArray bytes = expand(json).toUtf8();
    auto doc = JsonDocument::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    return Song::fromJsonQYOfficial(doc->object(), bases, now);
}

} // namespace

class TestSong : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so the albumAudio change made in
    // convenienceOverloadsUseCurrentBases cannot leak into later cases.
    void init() { GlobalCdnConfig::reset(); }

    void legacyRewriting_data();
    void legacyRewriting();
    void fullUriEncoding_data();
    void fullUriEncoding();
    void pathFromCdnConfig_data();
    void pathFromCdnConfig();
    void shortDailyFileNameFails_data();
    void shortDailyFileNameFails();
    void fromJsonPipeline_data();
    void fromJsonPipeline();
    void fromJsonQYOfficialAddress_data();
    void fromJsonQYOfficialAddress();

    void fromJsonTypeRules_data();
    void fromJsonTypeRules();
    void fromJsonQYOfficialTypeRules_data();
    void fromJsonQYOfficialTypeRules();
    void fromJsonFillsEveryField();
    void nullLeavesFieldsAbsent();
    void fromJsonQYOfficialFields();
    void failureNamesElementAndKey();
    void convenienceOverloadsUseCurrentBases();

    void checkAfterDaySpan_data();
    void checkAfterDaySpan();
    void weeksTable();
};

// ---------------------------------------------------------------- stage 1

void TestSong::legacyRewriting_data()
{
    // Row names start with the number of the legacy rule they reach; rows named "none" must come
    // back exactly as given.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    // Rewriting only swaps the prefix and does not percent-encode, so "p 1.mp3" keeps its space
    // here.
    QTest::newRow("1 static DLM/190220") << "{static}DLM/190220/p 1.mp3" << "https://{partner}/parv/p 1.mp3";
    QTest::newRow("2 partner media dev/") << "{pmedia}dev/d1.mp3" << "https://{partner}/dev/d1.mp3";
    QTest::newRow("2 partner media devotion/") << "{pmedia}devotion/2020/d1.mp3"
                                               << "https://{partner}/devotion/2020/d1.mp3";
    QTest::newRow("3 partner media Devotion/") << "{pmedia}Devotion/d1.mp3" << "https://{partner}/Devotion/d1.mp3";
    QTest::newRow("4 static DLM/181107") << "{static}DLM/181107/m1.mp3" << "https://{partner}/Message/m1.mp3";
    QTest::newRow("5 static Sorvane/190228") << "{static}Sorvane/190228/1 Old Testament/01.mp3"
                                             << "https://{partner}/bible/1 Old Testament/01.mp3";
    QTest::newRow("6 static Trelmish/180701") << "{static}Trelmish/180701/t/1.mp3" << "https://{partner}/t/1.mp3";
    // The year folder and any subfolder are dropped; only the file name is kept, under the maker
    // host's dp folder. The 2015 row shows the same without a subfolder.
    QTest::newRow("7 daily site 2016/dp") << "http://{dailySite}/qy/audio/2016/dp/sub/dp160101.mp3"
                                          << "https://{maker}/dp/dp160101.mp3";
    QTest::newRow("8 daily site 2015/dp") << "http://{dailySite}/qy/audio/2015/dp/dp150101.mp3"
                                          << "https://{maker}/dp/dp150101.mp3";
    // The radio prefix splits on the file name: a name containing mm20 goes to maker/mm, any other
    // name goes to the root of the daily host.
    QTest::newRow("9 radio resource with mm20") << "{radio}-mm/2019/mm20190101.mp3"
                                                << "https://{maker}/mm/mm20190101.mp3";
    QTest::newRow("9 radio resource without mm20") << "{radio}-tl/2019/tlpc190101.mp3"
                                                   << "https://{daily}/tlpc190101.mp3";
    QTest::newRow("10 exposition") << "{expo}/series/a/k01.mp3" << "https://{partner}/KESH/k01.mp3";
    QTest::newRow("11 station songs/audio") << "{station}/Template/Shared/songs/audio/s1.mp3"
                                            << "https://{partner}/songs/audio/s1.mp3";
    QTest::newRow("12 static Vantrel") << "{static}Vantrel/v2018/sub/v1.mp3" << "https://{partner}/Vantrel/sub/v1.mp3";
    QTest::newRow("13 other media downloads/others") << "{other}/downloads/others/o/1.mp3"
                                                     << "https://{partner}/o/1.mp3";
    QTest::newRow("14 static Quillet") << "{static}Quillet2/v3/sub/q1.mp3" << "https://{partner}/Quillet2/sub/q1.mp3";
    QTest::newRow("15 on-the-go") << "{otg}abc/1.mp3" << "https://{partner}/qyotg/abc/1.mp3";
    QTest::newRow("16 maker website with vof") << "{web}/vof/2020/v.mp3" << "https://{maker}/vof/2020/v.mp3";
    // Without vof, only the last path segment survives, so "media/x/y.mp3" becomes y.mp3 on the
    // daily host.
    QTest::newRow("16 maker website without vof") << "{web}/media/x/y.mp3" << "https://{daily}/y.mp3";
    QTest::newRow("17 http daily storage") << "http://{daily}/a/b/tlpc240101.mp3" << "https://{daily}/tlpc240101.mp3";
    QTest::newRow("none: other host") << "https://elsewhere.example/a b.mp3" << "https://elsewhere.example/a b.mp3";
    // Prefix matching is case-sensitive: DEV/ matches neither dev/ nor devotion/ nor Devotion/, so
    // the address is unchanged.
    QTest::newRow("none: prefix case differs") << "{pmedia}DEV/d1.mp3" << "{pmedia}DEV/d1.mp3";
    // The daily-site dp rule is tied to the http scheme; the same path over https is untouched.
    // Likewise, rule 17 fires only for http on the daily host.
    QTest::newRow("none: 2016/dp over https") << "https://{dailySite}/qy/audio/2016/dp/dp160101.mp3"
                                              << "https://{dailySite}/qy/audio/2016/dp/dp160101.mp3";
    QTest::newRow("none: https daily storage") << "https://{daily}/a/tlpc240101.mp3"
                                               << "https://{daily}/a/tlpc240101.mp3";
}

void TestSong::legacyRewriting()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(address::rewriteLegacy(expand(address)), expand(expected));
}

// Letters, digits and the listed URI punctuation are kept; every other character becomes %XX of
// its UTF-8 bytes in upper-case hex. Because '%' is itself encoded, an existing %20 turns into
// %2520.
void TestSong::fullUriEncoding_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("space") << "https://h/1 Old Testament/a b.mp3" << "https://h/1%20Old%20Testament/a%20b.mp3";
    QTest::newRow("kept characters") << "https://h/AZaz09!#$&'()*+,-./:;=?@_~"
                                     << "https://h/AZaz09!#$&'()*+,-./:;=?@_~";
    QTest::newRow("other ASCII") << "https://h/[]{}|\\^`\"<>" << "https://h/%5B%5D%7B%7D%7C%5C%5E%60%22%3C%3E";
    QTest::newRow("percent encoded again") << "https://h/a%20b%.mp3" << "https://h/a%2520b%25.mp3";
    QTest::newRow("Chinese, UTF-8 upper-case hex") << QStringLiteral("https://h/创世记.mp3")
                                                   << "https://h/%E5%88%9B%E4%B8%96%E8%AE%B0.mp3";
    QTest::newRow("accent") << QStringLiteral("https://h/é") << "https://h/%C3%A9";
    QTest::newRow("empty") << "" << "";
}

void TestSong::fullUriEncoding()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(address::encodeFullUri(address), expected);
}

// ---------------------------------------------------------------- stage 2

void TestSong::pathFromCdnConfig_data()
{
    // Variant selects the injected bases, and now is the clock for the daily host's recent-or-old
    // choice.
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    const QDateTime d = noon(2024, 7, 10);
    const QString plain;
    const QString partner = QStringLiteral("albumAudioIsPartner");
    const QString daily = QStringLiteral("audioIsDaily");

    // Row 1: the maker host on either scheme is replaced by vofAudio with the path kept. The
    // "before 6" row shows it wins even when the path contains the partner host's text.
    QTest::newRow("1 maker http") << plain << d << "http://{maker}/vof/x.mp3" << "https://cdn-vof.test/vof/x.mp3";
    QTest::newRow("1 maker https") << plain << d << "https://{maker}/mm/x.mp3" << "https://cdn-vof.test/mm/x.mp3";
    QTest::newRow("1 before 6") << plain << d << "https://{maker}/{partner}/x.mp3"
                                << "https://cdn-vof.test/{partner}/x.mp3";

    // Daily-host rule: the last path segment needs at least ten characters. Its last four are
    // dropped, the six before them are the yymmdd date, and the rest is the code. For
    // tlpc240315.mp3 that gives code tlpc and date 240315, which is 117 days before 2024-07-10 and
    // so recent, hence recentAudio.
    QTest::newRow("2 daily recent") << plain << d << "https://{daily}/tlpc240315.mp3"
                                    << "https://cdn-recent.test/tltl/tlpc240315.mp3";
    // 230101 is well past the window, so the ordinary audio base is used, with the tltl folder.
    QTest::newRow("2 daily old") << plain << d << "https://{daily}/tlpc230101.mp3"
                                 << "https://cdn-audio.test/a/tltl/tlpc230101.mp3";
    QTest::newRow("2 daily old, same date ten days later") << plain << noon(2024, 7, 20)
                                                           << "https://{daily}/tlpc240315.mp3"
                                                           << "https://cdn-audio.test/a/tltl/tlpc240315.mp3";
    // The codes tlpc, tlms, tlsp, tlgr and tltl all map to folder tltl, and ma maps to qymav. Any
    // other code becomes its own folder name, as xyz shows.
    QTest::newRow("2 folder tlms") << plain << d << "https://{daily}/tlms230101.mp3"
                                   << "https://cdn-audio.test/a/tltl/tlms230101.mp3";
    QTest::newRow("2 folder tlsp") << plain << d << "https://{daily}/tlsp230101.mp3"
                                   << "https://cdn-audio.test/a/tltl/tlsp230101.mp3";
    QTest::newRow("2 folder tlgr") << plain << d << "https://{daily}/tlgr230101.mp3"
                                   << "https://cdn-audio.test/a/tltl/tlgr230101.mp3";
    QTest::newRow("2 folder tltl") << plain << d << "https://{daily}/tltl240701.mp3"
                                   << "https://cdn-recent.test/tltl/tltl240701.mp3";
    QTest::newRow("2 folder ma") << plain << d << "https://{daily}/ma230101.mp3"
                                 << "https://cdn-audio.test/a/qymav/ma230101.mp3";
    QTest::newRow("2 other code keeps its name") << plain << d << "https://{daily}/xyz230101.mp3"
                                                 << "https://cdn-audio.test/a/xyz/xyz230101.mp3";
    // Folders between the host and the file stay in place, after the mapped folder.
    QTest::newRow("2 folders below the host stay") << plain << d << "https://{daily}/sub/tlpc230101.mp3"
                                                   << "https://cdn-audio.test/a/tltl/sub/tlpc230101.mp3";
    // A date that is not six digits is treated as not recent, so the audio base is chosen.
    QTest::newRow("2 bad date counts as old") << plain << d << "https://{daily}/tlpcabcdef.mp3"
                                              << "https://cdn-audio.test/a/tltl/tlpcabcdef.mp3";
    // A ten-character name leaves an empty code, and so an empty folder, which gives the double
    // slash.
    QTest::newRow("2 name of exactly ten: empty code") << plain << d << "https://{daily}/230101.mp3"
                                                       << "https://cdn-audio.test/a//230101.mp3";
    // With audio equal to the daily host, the address comes back unchanged, even though this date
    // would otherwise go to recentAudio.
    QTest::newRow("2 audio is the daily host") << daily << d << "https://{daily}/tlpc240315.mp3"
                                               << "https://{daily}/tlpc240315.mp3";

    // Rows 3 to 5 match the partner host plus an encoded Bible folder: 1%20Old%20Testament or
    // 2%20New%20Testament directly gives DLM1, under /2/ gives DLM2, and bible/esv_audio gives
    // ESV. All of them move to bibleAudio/Bibles. When albumAudio equals the partner host, each of
    // them is left as it is.
    QTest::newRow("3 Old Testament") << plain << d << "https://{partner}/1%20Old%20Testament/01.mp3"
                                     << "https://cdn-bible.test/Bibles/DLM1/1%20Old%20Testament/01.mp3";
    QTest::newRow("3 New Testament") << plain << d << "https://{partner}/2%20New%20Testament/40.mp3"
                                     << "https://cdn-bible.test/Bibles/DLM1/2%20New%20Testament/40.mp3";
    QTest::newRow("3 albumAudio is partner") << partner << d << "https://{partner}/1%20Old%20Testament/01.mp3"
                                             << "https://{partner}/1%20Old%20Testament/01.mp3";
    QTest::newRow("4 Old Testament") << plain << d << "https://{partner}/2/1%20Old%20Testament/01.mp3"
                                     << "https://cdn-bible.test/Bibles/DLM2/1%20Old%20Testament/01.mp3";
    QTest::newRow("4 New Testament") << plain << d << "https://{partner}/2/2%20New%20Testament/40.mp3"
                                     << "https://cdn-bible.test/Bibles/DLM2/2%20New%20Testament/40.mp3";
    QTest::newRow("4 albumAudio is partner") << partner << d << "https://{partner}/2/2%20New%20Testament/40.mp3"
                                             << "https://{partner}/2/2%20New%20Testament/40.mp3";
    QTest::newRow("5 ESV") << plain << d << "https://{partner}/bible/esv_audio/01.mp3"
                           << "https://cdn-bible.test/Bibles/ESV/01.mp3";
    QTest::newRow("5 albumAudio is partner") << partner << d << "https://{partner}/bible/esv_audio/01.mp3"
                                             << "https://{partner}/bible/esv_audio/01.mp3";
    // Row 6: any other partner-host path keeps its path under albumAudio. Unencoded Bible folders
    // land here too, since rows 3 and 4 expect %20.
    QTest::newRow("6 partner") << plain << d << "https://{partner}/KESH/k.mp3" << "https://cdn-album.test/KESH/k.mp3";
    QTest::newRow("6 unencoded Bible folder is not row 3") << plain << d << "https://{partner}/1 Old Testament/01.mp3"
                                                           << "https://cdn-album.test/1 Old Testament/01.mp3";
    QTest::newRow("6 albumAudio is partner: replaced by itself") << partner << d << "https://{partner}/KESH/k.mp3"
                                                                 << "https://{partner}/KESH/k.mp3";
    // Row 7: the legacy Bible host is also replaced by albumAudio, with the path kept.
    QTest::newRow("7 legacy Bible host") << plain << d << "https://{legacyBible}/x/1.mp3"
                                         << "https://cdn-album.test/x/1.mp3";
    // Rows 8 and 9 move the XinYiBen or Quorin folder on its own host to bibleAudio/Bibles, unless
    // albumAudio is the partner host. Other folders on those hosts match no row.
    QTest::newRow("8 XinYiBen") << plain << d << "https://{xyb}/XinYiBen/01.mp3"
                                << "https://cdn-bible.test/Bibles/XinYiBen/01.mp3";
    QTest::newRow("8 albumAudio is partner") << partner << d << "https://{xyb}/XinYiBen/01.mp3"
                                             << "https://{xyb}/XinYiBen/01.mp3";
    QTest::newRow("8 other folder: unchanged") << plain << d << "https://{xyb}/Other/01.mp3"
                                               << "https://{xyb}/Other/01.mp3";
    QTest::newRow("9 Quorin") << plain << d << "https://{quorin}/Quorin/01.mp3"
                              << "https://cdn-bible.test/Bibles/Quorin/01.mp3";
    QTest::newRow("9 albumAudio is partner") << partner << d << "https://{quorin}/Quorin/01.mp3"
                                             << "https://{quorin}/Quorin/01.mp3";
    // Row 10: an https legacy daily-site address under qy/audio/mav keeps only the file name,
    // placed under the audio base's qymav folder. When audio is the daily host, it goes to the
    // daily host's root instead; http matches no row.
    QTest::newRow("10 legacy daily mav") << plain << d << "https://{dailySite}/qy/audio/mav/2020/ma200101.mp3"
                                         << "https://cdn-audio.test/a/qymav/ma200101.mp3";
    QTest::newRow("10 audio is the daily host") << daily << d << "https://{dailySite}/qy/audio/mav/2020/ma200101.mp3"
                                                << "https://{daily}/ma200101.mp3";
    QTest::newRow("10 http is not matched") << plain << d << "http://{dailySite}/qy/audio/mav/ma200101.mp3"
                                            << "http://{dailySite}/qy/audio/mav/ma200101.mp3";
    QTest::newRow("none") << plain << d << "https://other.example/x.mp3" << "https://other.example/x.mp3";
    // A bare host with no slash after it matches no row and comes back as given.
    QTest::newRow("none: host without slash") << plain << d << "https://{partner}" << "https://{partner}";
}

void TestSong::pathFromCdnConfig()
{
    QFETCH(QString, variant);
    QFETCH(QDateTime, now);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const CdnBases bases = injectedBases(variant);
    // Tokens are expanded on both sides, so the expected address holds real host names too.
    QCOMPARE(Song::getPathFromCdnConfig(expand(address), bases, now), expand(expected));
    // The same through the free function.
    QCOMPARE(address::pathFromCdnConfig(expand(address), bases, now), expand(expected));
}

// Every address here leaves the last path segment of the daily host shorter than ten characters;
// for "tlpc240315/x.mp3" that segment is x.mp3.
void TestSong::shortDailyFileNameFails_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("nine characters") << "https://{daily}/a1234.mp3";
    QTest::newRow("no name") << "https://{daily}/";
    QTest::newRow("below a folder") << "https://{daily}/tlpc240315/x.mp3";
}

void TestSong::shortDailyFileNameFails()
{
    QFETCH(QString, address);
    // Called directly, the address rule throws AddressError.
    QVERIFY_THROWS_EXCEPTION(AddressError,
                             (void)Song::getPathFromCdnConfig(expand(address), injectedBases(), noon(2024, 7, 10)));
    // Also when audio is the daily host: code and date come first.
    QVERIFY_THROWS_EXCEPTION(AddressError, (void)Song::getPathFromCdnConfig(
                                               expand(address), injectedBases("audioIsDaily"), noon(2024, 7, 10)));
    // The factory fails with it.
    const QString json = QString::fromUtf8(R"({"path": "%1", "id": 1})").arg(address);
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)decode(json, injectedBases(), noon(2024, 7, 10)));
}

// ---------------------------------------------------------------- fromJson, end to end

void TestSong::fromJsonPipeline_data()
{
    // The catalogue form applies legacy rewriting, then full URI encoding, then the CDN rule, in
    // that order. A wx member that is present, even as an empty string, replaces the path with the
    // voice URL. The wx text is appended verbatim, as "m%20 1" shows; a null wx leaves the
    // resolved path.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    // Trace: the space becomes %20 and each Chinese character becomes its UTF-8 bytes. Only then
    // does the folder read 1%20Old%20Testament, so row 3 can match.
    QTest::newRow("spaces encoded, then row 3")
        << QString::fromUtf8(R"({"id": 1, "path": "https://{partner}/1 Old Testament/01 创世记.mp3"})")
        << "https://cdn-bible.test/Bibles/DLM1/1%20Old%20Testament/01%20%E5%88%9B%E4%B8%96%E8%AE%B0.mp3";
    QTest::newRow("spaces encoded, then row 4") << R"({"id": 1, "path": "https://{partner}/2/2 New Testament/40.mp3"})"
                                                << "https://cdn-bible.test/Bibles/DLM2/2%20New%20Testament/40.mp3";
    // Sorvane is rewritten to partner/bible/a b.mp3 and encoded to a%20b. That is not esv_audio,
    // so row 6 puts it under albumAudio.
    QTest::newRow("legacy Sorvane, then row 6")
        << R"({"id": 1, "path": "{static}Sorvane/190228/a b.mp3"})" << "https://cdn-album.test/bible/a%20b.mp3";
    // The maker-website rewrite keeps only tlpc230101.mp3 on the daily host; the daily rule then
    // finds an old date and chooses audio/tltl.
    QTest::newRow("legacy maker website, then daily rule")
        << R"({"id": 1, "path": "{web}/media/tlpc230101.mp3"})" << "https://cdn-audio.test/a/tltl/tlpc230101.mp3";
    // The dp rewrite lands on the maker host, and row 1 then moves it to vofAudio.
    QTest::newRow("legacy daily-site dp, then row 1")
        << R"({"id": 1, "path": "http://{dailySite}/qy/audio/2016/dp/dp160101.mp3"})"
        << "https://cdn-vof.test/dp/dp160101.mp3";
    QTest::newRow("percent encoded again") << R"({"id": 1, "path": "https://other.example/a%20b.mp3"})"
                                           << "https://other.example/a%2520b.mp3";
    QTest::newRow("wx overrides a storage-host path")
        << R"({"id": 1, "path": "https://{partner}/1 Old Testament/01.mp3", "wx": "m%20 1"})"
        << "https://{voice}/voice/getvoice?mediaid=m%20 1";
    QTest::newRow("wx empty still decides") << R"({"id": 1, "path": "https://{partner}/x.mp3", "wx": ""})"
                                            << "https://{voice}/voice/getvoice?mediaid=";
    QTest::newRow("wx null leaves the path") << R"({"id": 1, "path": "https://{partner}/x.mp3", "wx": null})"
                                             << "https://cdn-album.test/x.mp3";
}

void TestSong::fromJsonPipeline()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(decode(json, injectedBases(), noon(2024, 7, 10)).path, expand(expected));
}

// The official form takes its address from url and applies only the CDN rule: no legacy rewriting,
// no encoding, and wx is ignored.
void TestSong::fromJsonQYOfficialAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not encoded") << "https://{partner}/sermons/a b.mp3" << "https://cdn-album.test/sermons/a b.mp3";
    QTest::newRow("no legacy rewriting") << "{pmedia}dev/x.mp3" << "{pmedia}dev/x.mp3";
    QTest::newRow("daily rule") << "https://{daily}/tlpc240315.mp3" << "https://cdn-recent.test/tltl/tlpc240315.mp3";
}

void TestSong::fromJsonQYOfficialAddress()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    // The wx member is present only to show that this form does not let it replace the path.
    const QString json = QString::fromUtf8(R"({"url": "%1", "sermon_id": "7", "series_title": "s",
        "sermon_publish_up": "t", "sermon_notes": "n", "avatar_sq": "a", "wx": "ignored"})")
                             .arg(url);
    QCOMPARE(decodeQY(json, injectedBases(), noon(2024, 7, 10)).path, expand(expected));
}

// ---------------------------------------------------------------- type rules

void TestSong::fromJsonTypeRules_data()
{
    QTest::addColumn<QString>("members"); // added to "path" and "id" unless they name them
    QTest::addColumn<bool>("ok");
    // Each row is checked by wrapping its members in braces, so they must form a valid object
    // body.
    const auto row = [](const char *name, const char *members, bool ok) {
        QTest::newRow(name) << QString::fromUtf8(members) << ok;
    };
    row("minimal", R"("path": "https://x/a.mp3", "id": 1)", true);
    row("path missing", R"("id": 1)", false);
    row("path null", R"("path": null, "id": 1)", false);
    row("path integer", R"("path": 5, "id": 1)", false);
    row("id missing", R"("path": "p")", false);
    row("id null", R"("path": "p", "id": null)", false);
    row("id text", R"("path": "p", "id": "1")", false);
    // id must be an integer token: 1.0 and text are rejected. 9223372036854775808 is one past the
    // qint64 maximum and is rejected, while a negative id is accepted.
    row("id float", R"("path": "p", "id": 1.0)", false);
    row("id out of range", R"("path": "p", "id": 9223372036854775808)", false);
    row("id negative", R"("path": "p", "id": -3)", true);
    // The trailing comma lets one "key": value pair be appended, giving a full object with path,
    // id and the member under test.
    const char *base = R"("path": "p", "id": 1, )";
    // Each pair gives a value of a type the catalogue form refuses for that key. For example,
    // bookType must be an integer, so "5" and 5.0 fail, and size must be text, so 1024 fails.
    const std::pair<const char *, const char *> wrong[] = {
        {"time", "1"},          {"title", "true"},     {"artistId", "\"3\""},  {"artistId", "3.5"},
        {"artistName", "1"},    {"albumId", "\"1\""},  {"albumName", "1"},     {"albumtitle", "[]"},
        {"textContent", "{}"},  {"chapterId", "\"1\""}, {"bookId", "1.5"},     {"wx", "1"},
        {"html", "1"},          {"hasArtistHtml", "\"true\""}, {"hasAlbumHtml", "1"},
        {"bookType", "\"5\""},  {"bookType", "5.0"},   {"downUrl", "1"},       {"size", "1024"},
    };
    for (const auto &[key, value] : wrong) {
        // The row name is built from key and value, e.g. "time wrong type 1", so duplicate keys
        // still get distinct rows.
        const QByteArray name = QByteArray(key) + " wrong type " + value;
        QTest::newRow(name.constData()) << QString::fromUtf8(QByteArray(base) + "\"" + key + "\": " + value) << false;
    }
    // The same keys with accepted types, plus keys the catalogue form does not read, which pass
    // whatever their JSON type.
    const std::pair<const char *, const char *> right[] = {
        {"time", "\"2020\""},   {"title", "\"t\""},     {"artistId", "3"},      {"artistName", "\"n\""},
        {"albumId", "1"},       {"albumName", "\"a\""}, {"albumtitle", "\"a\""}, {"textContent", "\"c\""},
        {"chapterId", "1"},     {"bookId", "1"},        {"wx", "\"w\""},        {"html", "\"h\""},
        {"hasArtistHtml", "true"}, {"hasAlbumHtml", "false"}, {"bookType", "5"}, {"downUrl", "\"d\""},
        {"size", "\"1 MB\""},
        // Not in the catalogue form: ignored, whatever the type.
        {"avatar_sq", "1"},     {"unknown", "[1, {}]"},  {"sermon_id", "5"},
    };
    for (const auto &[key, value] : right) {
        const QByteArray name = QByteArray(key) + " right type " + value;
        QTest::newRow(name.constData()) << QString::fromUtf8(QByteArray(base) + "\"" + key + "\": " + value) << true;
    }
}

void TestSong::fromJsonTypeRules()
{
    QFETCH(QString, members);
    QFETCH(bool, ok);
    // Checked first, so a rejection in the try block can only come from Song::fromJson.
    QVERIFY(isValidJson(QLatin1Char('{') + members + QLatin1Char('}')));
    try {
        (void)decode(QLatin1Char('{') + members + QLatin1Char('}'), injectedBases(), noon(2024, 7, 10));
        QVERIFY2(ok, "the record must be rejected");
    } catch (const JsonError &e) {
        QVERIFY2(!ok, e.what());
    }
}

void TestSong::fromJsonQYOfficialTypeRules_data()
{
    // Official-form rules: sermon_id must be a JSON string made only of ASCII digits that fits in
    // qint64, with leading zeros allowed ("007" gives 7). The five other sermon keys must be
    // strings, and the two html flags may be bool or null.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("id");
    // %1 is the raw sermon_id value, quotes included; %2 adds extra members after avatar_sq.
    const QString full = QStringLiteral(
        R"({"url": "https://x/a.mp3", "sermon_id": %1, "series_title": "s", "sermon_publish_up": "2024-01-01",
            "sermon_notes": "n", "avatar_sq": "https://img/a.jpg" %2})");
    QTest::newRow("full") << full.arg("\"123\"", "") << true << qint64(123);
    QTest::newRow("leading zeros") << full.arg("\"007\"", "") << true << qint64(7);
    QTest::newRow("largest") << full.arg("\"9223372036854775807\"", "") << true
                             << std::numeric_limits<qint64>::max();
    QTest::newRow("overflow") << full.arg("\"9223372036854775808\"", "") << false << qint64(0);
    QTest::newRow("far overflow") << full.arg("\"99999999999999999999999\"", "") << false << qint64(0);
    QTest::newRow("empty") << full.arg("\"\"", "") << false << qint64(0);
    QTest::newRow("plus sign") << full.arg("\"+12\"", "") << false << qint64(0);
    QTest::newRow("minus sign") << full.arg("\"-12\"", "") << false << qint64(0);
    QTest::newRow("letters") << full.arg("\"12a\"", "") << false << qint64(0);
    QTest::newRow("space") << full.arg("\" 12\"", "") << false << qint64(0);
    QTest::newRow("decimal point") << full.arg("\"1.5\"", "") << false << qint64(0);
    // Full-width digits are rejected: only ASCII 0 to 9 count as digits.
    QTest::newRow("full-width digits") << full.arg(QStringLiteral("\"１２\""), "") << false << qint64(0);
    QTest::newRow("integer, not text") << full.arg("12", "") << false << qint64(0);
    QTest::newRow("null") << full.arg("null", "") << false << qint64(0);
    QTest::newRow("booleans") << full.arg("\"1\"", R"(, "hasAlbumHtml": true, "hasArtistHtml": false)") << true
                              << qint64(1);
    QTest::newRow("booleans null") << full.arg("\"1\"", R"(, "hasAlbumHtml": null, "hasArtistHtml": null)") << true
                                   << qint64(1);
    QTest::newRow("hasAlbumHtml text") << full.arg("\"1\"", R"(, "hasAlbumHtml": "true")") << false << qint64(0);
    QTest::newRow("hasArtistHtml integer") << full.arg("\"1\"", R"(, "hasArtistHtml": 1)") << false << qint64(0);
    // Catalogue keys of any type are ignored by this form.
    QTest::newRow("catalogue keys ignored") << full.arg("\"1\"", R"(, "id": "x", "path": 1, "albumId": "y")") << true
                                            << qint64(1);
    // For each required string key there are three rows: the member removed, set to null, or set
    // to the integer 3.
    for (const char *key : {"url", "series_title", "sermon_publish_up", "sermon_notes", "avatar_sq"}) {
        const QString base = full.arg("\"1\"", "");
        QString missing = base;
        // Removes the member and the comma after it, if any. Since avatar_sq is last and has no
        // comma, removing it leaves "n",  } at the end.
        missing.replace(QRegularExpression(QStringLiteral("\"%1\": \"[^\"]*\",?").arg(key)), QString());
        // Turns that dangling ",  }" back into "}" so the JSON stays valid and the row fails only
        // for the missing key.
        missing.replace(QStringLiteral(",  }"), QStringLiteral("}"));
        QTest::newRow((QByteArray(key) + " missing").constData()) << missing << false << qint64(0);
        QString null = base;
        null.replace(QRegularExpression(QStringLiteral("\"%1\": \"[^\"]*\"").arg(key)),
                     QStringLiteral("\"%1\": null").arg(key));
        QTest::newRow((QByteArray(key) + " null").constData()) << null << false << qint64(0);
        QString number = base;
        number.replace(QRegularExpression(QStringLiteral("\"%1\": \"[^\"]*\"").arg(key)),
                       QStringLiteral("\"%1\": 3").arg(key));
        QTest::newRow((QByteArray(key) + " integer").constData()) << number << false << qint64(0);
    }
    // Written out by hand, because the loop above only handles string-valued keys and sermon_id is
    // the one key not covered there.
    QTest::newRow("sermon_id missing") << QString::fromUtf8(R"({"url": "u", "series_title": "s", "sermon_publish_up": "p",
        "sermon_notes": "n", "avatar_sq": "a"})") << false << qint64(0);
}

void TestSong::fromJsonQYOfficialTypeRules()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(qint64, id);
    QVERIFY2(isValidJson(json), qPrintable(json));
    try {
        const Song s = decodeQY(json, injectedBases(), noon(2024, 7, 10));
        QVERIFY2(ok, "the record must be rejected");
        // The id is compared only on success; failing rows carry 0 as a placeholder that is never
        // read.
        QCOMPARE(s.id, id);
    } catch (const JsonError &e) {
        QVERIFY2(!ok, e.what());
    }
}

void TestSong::fromJsonFillsEveryField()
{
    // Every catalogue key is given once; avatar_sq is among them but must stay unset in this form.
    const Song s = decode(QString::fromUtf8(R"({"time": "2019-01-02", "title": "标题", "artistId": 12,
        "artistName": "讲员", "albumId": 34, "albumName": "专辑", "albumtitle": "第一集", "path": "https://x/a.mp3",
        "textContent": "文字", "id": 56, "chapterId": 3, "bookId": 4, "html": "p.html", "avatar_sq": "ignored",
        "hasArtistHtml": true, "hasAlbumHtml": false, "bookType": 5, "downUrl": "d", "size": "1 MB"})"),
                          injectedBases(), noon(2024, 7, 10));
    Song expected;
    expected.time = QStringLiteral("2019-01-02");
    expected.title = QStringLiteral("标题");
    expected.artistId = 12;
    expected.artistName = QStringLiteral("讲员");
    expected.albumId = 34;
    expected.albumName = QStringLiteral("专辑");
    expected.albumtitle = QStringLiteral("第一集");
    expected.path = QStringLiteral("https://x/a.mp3");
    expected.textContent = QStringLiteral("文字");
    expected.id = 56;
    expected.chapterId = 3;
    expected.bookId = 4;
    expected.html = QStringLiteral("p.html");
    expected.hasArtistHtml = true;
    expected.hasAlbumHtml = false;
    QVERIFY(s == expected);
    QVERIFY(!s.avatar_sq);
    // wx was not in the input, so it stays absent rather than empty.
    QVERIFY(!s.wx);
}

void TestSong::nullLeavesFieldsAbsent()
{
    // Every optional key is set to null; the result must equal a Song with only the two required
    // members, path and id.
    const Song s = decode(QString::fromUtf8(R"({"time": null, "title": null, "artistId": null, "artistName": null,
        "albumId": null, "albumName": null, "albumtitle": null, "path": "https://x/a.mp3", "textContent": null,
        "id": 1, "chapterId": null, "bookId": null, "wx": null, "html": null, "hasArtistHtml": null,
        "hasAlbumHtml": null, "bookType": null, "downUrl": null, "size": null})"),
                          injectedBases(), noon(2024, 7, 10));
    Song expected;
    expected.path = QStringLiteral("https://x/a.mp3");
    expected.id = 1;
    QVERIFY(s == expected);
}

void TestSong::fromJsonQYOfficialFields()
{
    // The official form maps sermon_publish_up to time, sermon_notes to title, series_title to
    // artistName, sermon_id to id, and keeps avatar_sq. The artistId and albumId given here must
    // not be read.
    const Song s = decodeQY(QString::fromUtf8(R"({"url": "https://x/a.mp3", "sermon_id": "42", "series_title": "系列",
        "sermon_publish_up": "2024-03-15", "sermon_notes": "讲道", "avatar_sq": "https://img/a.jpg",
        "hasArtistHtml": true, "hasAlbumHtml": true, "artistId": 9, "albumId": 9})"),
                            injectedBases(), noon(2024, 7, 10));
    Song expected;
    expected.time = QStringLiteral("2024-03-15");
    expected.title = QStringLiteral("讲道");
    expected.artistName = QStringLiteral("系列");
    expected.path = QStringLiteral("https://x/a.mp3");
    expected.id = 42;
    expected.avatar_sq = QStringLiteral("https://img/a.jpg");
    expected.hasArtistHtml = true;
    expected.hasAlbumHtml = true;
    QVERIFY(s == expected);
}

void TestSong::failureNamesElementAndKey()
{
    // Element 1, the second object, has id as text, so the error must name that element and the
    // "id" key.
    const QByteArray text = R"([{"path": "a", "id": 1}, {"path": "b", "id": "2"}])";
    try {
        (void)decodeObjectList<Song>(std::string_view(text.constData(), size_t(text.size())),
                                     [](const JsonObject &o) { return Song::fromJson(o); });
        QFAIL("must fail");
    } catch (const JsonError &e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.contains("element 1") && what.contains("\"id\""), e.what());
    }
}

void TestSong::convenienceOverloadsUseCurrentBases()
{
    // Changing the global albumAudio must show up in row 6 output through every overload that
    // takes no bases; init resets it before the next test.
    GlobalCdnConfig::values().albumAudio = QStringLiteral("current-album.test");
    const QByteArray text = expand(R"({"path": "https://{partner}/x.mp3", "id": 1})").toUtf8();
    auto doc = JsonDocument::parse(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(Song::fromJson(doc->object()).path, QString("https://current-album.test/x.mp3"));
    QCOMPARE(Song::getPathFromCdnConfig(expand("https://{partner}/y.mp3")), QString("https://current-album.test/y.mp3"));
    const QByteArray qy = expand(R"({"url": "https://{partner}/z.mp3", "sermon_id": "1", "series_title": "s",
        "sermon_publish_up": "p", "sermon_notes": "n", "avatar_sq": "a"})").toUtf8();
    auto qyDoc = JsonDocument::parse(std::string_view(qy.constData(), size_t(qy.size())));
    QCOMPARE(Song::fromJsonQYOfficial(qyDoc->object()).path, QString("https://current-album.test/z.mp3"));
}

// ---------------------------------------------------------------- date utilities

void TestSong::checkAfterDaySpan_data()
{
    // The date is a six-digit yymmdd; the result is true only for a valid date inside the window
    // measured back from now, future dates included.
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("expected");
    QTest::newRow("240315 at noon 2024-07-10") << "240315" << noon(2024, 7, 10) << true;
    QTest::newRow("240315 at noon 2024-07-20") << "240315" << noon(2024, 7, 20) << false;
    QTest::newRow("abc") << "abc" << noon(2024, 7, 10) << false;
    QTest::newRow("empty") << "" << noon(2024, 7, 10) << false;
    QTest::newRow("five digits") << "24031" << noon(2024, 7, 10) << false;
    QTest::newRow("letters in six") << "24a315" << noon(2024, 7, 10) << false;
    // 30 February is not a real date, so it counts as outside the window, like any malformed
    // input.
    QTest::newRow("30 February") << "240230" << noon(2024, 3, 1) << false;
    QTest::newRow("month 13") << "241301" << noon(2024, 7, 10) << false;
    // Exactly 120 days before today is out once past midnight; 119 days is in.
    const QDateTime utcNoon(QDate(2024, 7, 13), QTime(12, 0), Qt::UTC);
    QTest::newRow("120 days before") << "240315" << utcNoon << false;
    QTest::newRow("119 days before") << "240316" << utcNoon << true;
    QTest::newRow("today") << "240713" << utcNoon << true;
    QTest::newRow("in the future") << "250101" << utcNoon << true;
}

void TestSong::checkAfterDaySpan()
{
    QFETCH(QString, date);
    QFETCH(QDateTime, now);
    QFETCH(bool, expected);
    QCOMPARE(orvel::checkAfterDaySpan(date, now), expected);
}

void TestSong::weeksTable()
{
    // weeks takes 1 to 7, with 7 giving the Sunday name; 0 and 8 fall outside and give an empty
    // string.
    QCOMPARE(weeks(7), QStringLiteral("星期日"));
    QCOMPARE(weeks(1), QStringLiteral("星期一"));
    QCOMPARE(weeks(3), QStringLiteral("星期三"));
    QCOMPARE(weeks(0), QString());
    QCOMPARE(weeks(8), QString());
}

ORVEL_TEST_MAIN(TestSong)
#include "test_song.moc"
