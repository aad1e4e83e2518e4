// The stand-in services, run as the real program on 127.0.0.1 and talked to
// through the application's own HTTP client (and a plain HTTPS client where
// raw paths, headers or streaming matter).

#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "models/song.h"
#include "platform/http.h"
#include "platform/json_reader.h"
#include "test_files.h"
#include "test_main.h"

#include <httplib.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include "services_process.h"
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace orvel;
using orvel::test::ServicesProcess;

namespace {

// Body of the first clip under content/clips. Tests recognise a fallback reply by comparing its
// bytes with these exact clips. Its length of 10 also feeds the byte count that the live stream
// test waits for.
constexpr char kClipA[] = "0123456789";
// Second clip, 26 bytes. The 10 + 26 bytes of the two clips make one 36-byte cycle of the live
// stream.
constexpr char kClipB[] = "abcdefghijklmnopqrstuvwxyz";
// The one episode that really exists. Its 26 bytes make every byte-range row total /26, and
// offsets map to letters: bytes=2-4 gives "CDE", and bytes=-3 gives the last three, "XYZ".
constexpr char kEpisode[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Written only outside the content folder. The path tests pass only if this text never appears in
// a reply body.
constexpr char kSecret[] = "TOPSECRET";

using orvel::test::writeFile;



// Any parse error or non-object document yields an empty QJsonObject, so a comparison fails
// instead of crashing. The warning shows at most the first 200 bytes of the body.
QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning() << "not a JSON object:" << body.left(200);
    return doc.object();
}

// Joins the "id" members in reply order with commas, so the search rows check order as well as
// membership. Ids 102 and 501 give "102,501"; an empty array gives "".
QString idsOf(const QJsonArray &records)
{
    QStringList ids;
    for (const auto &r : records)
        ids << QString::number(r.toObject().value("id").toInteger());
    return ids.join(',');
}

// Awaits the request and returns its status whether the application's client returned a reply or
// threw HttpError. Tests can then expect 4xx or 5xx without their own try blocks.
int statusOf(QCoro::Task<HttpReply> task)
{
    try {
        return orvel::test::await(std::move(task)).status;
    } catch (const HttpError &e) {
        return e.status();
    }
}

// A reply exactly as sent, up to the server closing the connection (the plain
// client decodes header values and refuses short bodies).
QByteArray rawReply(int port, const QString &caFile, const QByteArray &path)
{
    // A fresh socket whose CA list is replaced by the certificates in caFile, so the server's test
    // certificate verifies on this raw connection.
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(caFile));
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted("127.0.0.1", static_cast<quint16>(port));
    // A failed handshake within 10 s returns an empty array. Later startsWith checks then fail
    // rather than wait.
    if (!socket.waitForEncrypted(10000))
        return {};
    // Connection: close lets the read loop below end with the connection, instead of relying on
    // Content-Length, which the cut tests make disagree with the body.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    // Reads until the socket closes or 5 s pass without data. A body shorter than its announced
    // length is kept exactly as received.
    while (socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return reply;
}

QByteArray rawHead(int port, const QString &caFile, const QByteArray &path)
{
    const QByteArray reply = rawReply(port, caFile, path);
    // Keeps the status line and headers up to and including the CRLF after the last header, so a
    // search for "\r\nLocation: ...\r\n" also matches the final header. If no blank line is found,
    // indexOf gives -1 and only the first byte is kept.
    return reply.left(reply.indexOf("\r\n\r\n") + 2);
}

QByteArray bodyOf(const QByteArray &reply)
{
    // Skips the four bytes of the blank line. Without one, indexOf is -1 and only three bytes are
    // dropped; the caller checks the status line before using this.
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

qint64 announcedLength(const QByteArray &reply)
{
    // Case-insensitive and anchored by CRLF on both sides, so only a whole Content-Length header
    // line matches. A missing header gives -1, which never equals a real size.
    static const QRegularExpression length("\r\nContent-Length: (\\d+)\r\n", QRegularExpression::CaseInsensitiveOption);
    // Only the head is searched, so body text that looks like the header cannot match.
    const auto m = length.match(QString::fromLatin1(reply.left(reply.indexOf("\r\n\r\n") + 2)));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

// Qt Test runs the private slots in declaration order, feeding each slot the rows of its _data
// slot. Most tests share one process with control enabled, started in initTestCase.
// stopsCleanlyOnSigterm stops that process, so every test declared after it starts its own process
// on its own state folder.
class TestServices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void rejectsBadArguments_data();
    void rejectsBadArguments();
    void configDocumentsPointAtThisServer_data();
    void configDocumentsPointAtThisServer();
    void search_data();
    void search();
    void searchReplyHasTheApiForms();
    void searchRejectsMissingOrEmptyFilter_data();
    void searchRejectsMissingOrEmptyFilter();
    void shortLinks();
    void shortLinkRejectsBadLongLinks_data();
    void shortLinkRejectsBadLongLinks();
    void marksAreStoredAndCounted();
    void marksRejectNonObjectBodies_data();
    void marksRejectNonObjectBodies();
    void linksAndMarksSurviveRestart();
    void byteRanges_data();
    void byteRanges();
    void missingEpisodesPlayAStableClip();
    void contentTypes_data();
    void contentTypes();
    void pathsCannotLeaveTheContentFolder_data();
    void pathsCannotLeaveTheContentFolder();
    void dailyLists();
    void sharePages();
    void liveStreamCyclesTheClips();
    void controlFaults();
    void controlCutBodyKeepsTheAnnouncedLength();
    void controlReplacedBodyAndPrefixes();
    void controlIsAbsentWithoutTheFlag();
    void stopsCleanlyOnSigterm();
    void requestLogHasOneLinePerRequest();
    void requestLogThatCannotBeWrittenStopsTheStart();

private:
    // The tree the server serves. It sits inside the temporary root, so secret files one level up
    // are reachable only by a path that leaves it.
    QString content() const { return m_root.path() + "/content"; }
    // Folder for the shared process's TLS files and the links and marks it keeps.
    QString state() const { return m_root.path() + "/state"; }
    // Fills a state folder's tls directory with the test CA, certificate and key.
    void makeState(const QString &dir);

    // Holds content, every state folder, the secret files and the request log. All of it is
    // removed with the test object.
    QTemporaryDir m_root;
    // Null until initTestCase creates it; cleanupTestCase checks before stopping.
    std::unique_ptr<ServicesProcess> m_services;
};

void TestServices::makeState(const QString &dir)
{
    // The state's certificates are the test CA's, which the app's client trusts.
    const QString tls = QString::fromStdString(orvel::test::TestHttpsServer::defaultCertDir());
    QDir().mkpath(dir + "/tls");
    // QFile::copy refuses to overwrite an existing file, so each call needs a new folder. That is
    // why every extra process gets its own state folder name.
    for (const char *name : {"ca.pem", "server.pem", "server-key.pem"})
        QVERIFY(QFile::copy(tls + "/" + name, dir + "/tls/" + name));
}

void TestServices::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString c = content();
    // The configuration test expects this number back as {"cdnVersion": 7}.
    writeFile(c + "/config/version", "7\n");
    // Artist 12 carries every optional member for the search shape test. Artist 13 has a null
    // category and no artMedium, so defaults show. The search rows expect artist 14 in no result,
    // although its name holds the terms of the "hidden" rows. Artist 15's accented name is matched
    // by the upper-case ÉLAN row.
    writeFile(c + "/cdn/albumjson/artist.json", QStringLiteral("["
        " {\"id\": 12, \"sort\": 1, \"artistCategoryId\": 3, \"name\": \"Grace Notes\", \"oneword\": \"一句话\","
        " \"shortName\": \"gracen\", \"artMedium\": \"grace.png\", \"past\": true, \"cbox\": \"https://chat.example/gn\"},"
        " {\"id\": 13, \"sort\": 2, \"artistCategoryId\": null, \"name\": \"福音时间\", \"oneword\": \"每日福音\","
        " \"shortName\": \"fysj\"},"
        " {\"id\": 14, \"sort\": 3, \"artistCategoryId\": 3, \"name\": \"隐藏的福音\", \"oneword\": \"x\","
        " \"shortName\": \"hidden1\", \"hidden\": false},"
        " {\"id\": 15, \"sort\": 4, \"artistCategoryId\": 3, \"name\": \"Élan Vital\", \"oneword\": \"y\", \"shortName\": \"elan\"}"
        " ]").toUtf8());
    // Album 103 is marked hidden and its name holds "grace", yet the grace rows expect only 102
    // and 501. Album 101 is found through its artist's name and short name.
    writeFile(c + "/cdn/albumjson/albums_dlm_otg.json", QStringLiteral("["
        " {\"id\": 101, \"name\": \"晨光灵修\", \"artistId\": 13, \"artistName\": \"福音时间\", \"shortName\": \"fysj\","
        " \"albumCategoryId\": 2, \"sort\": 1, \"songCount\": 30, \"pdf\": \"a.pdf\"},"
        " {\"id\": 102, \"name\": \"Grace Daily\", \"artistId\": 12, \"artistName\": \"Grace Notes\", \"songCount\": 5},"
        " {\"id\": 103, \"name\": \"隐藏专辑 grace\", \"hidden\": true, \"songCount\": 1}"
        " ]").toUtf8());
    // A second album file. Its only album is found by album name in one row and by presenter name
    // in another.
    writeFile(c + "/cdn/albumjson/albums_qy_otg.json",
              QStringLiteral("[{\"id\": 9001, \"name\": \"旷野的声音\", \"artistName\": \"约翰\", \"songCount\": 12}]").toUtf8());
    // A third album file, whose album 501 appears after 102 in the grace rows.
    writeFile(c + "/cdn/albumjson/albums_extra.json",
              QStringLiteral("[{\"id\": 501, \"name\": \"Walking with GRACE\", \"songCount\": 3}]").toUtf8());
    // The clips answer any missing audio path; renaming this folder later turns that fallback off.
    writeFile(c + "/clips/a.mp3", kClipA);
    writeFile(c + "/clips/b.mp3", kClipB);
    // The only real episode. Every other episode path in the tests is missing and answered from
    // clips.
    writeFile(c + "/cdn/audio/tltl/tlpc240101.mp3", kEpisode);
    writeFile(c + "/cdn/img/orvl.png", "\x89PNG fake");
    writeFile(c + "/cdn/img/p.jpg", "\xff\xd8 fake");
    writeFile(c + "/cdn/text/html/1.html", "<p>text</p>");
    writeFile(c + "/web/index.html", "<html>web</html>");
    // Two programmes and a storage host. For each allowed day, dailyLists expects two items built
    // from these: tlpc with album HTML, and ma with an avatar.
    writeFile(c + "/daily/programmes.json", QStringLiteral("{\"storageHost\": \"daily-media.orvel-storage.net\","
        " \"programmes\": [{\"code\": \"tlpc\", \"title\": \"今日的话\", \"series\": \"灵粮\", \"hasAlbumHtml\": true},"
        " {\"code\": \"ma\", \"title\": \"Morning\", \"series\": \"晨祷\", \"avatar\": \"ma.png\"}]}").toUtf8());
    // A dated list present as a file. Its body "[]" must come back in place of a generated list.
    writeFile(c + "/cdn/json/all_20000101_songs.json", "[]");
    // One level above content, so any reply containing kSecret means a path escaped the content
    // folder.
    writeFile(m_root.path() + "/secret.txt", kSecret);
    // An .mp3 twin of the secret, so the audio fallback row checks that an escaping audio path is
    // answered neither with the file nor with a clip.
    writeFile(m_root.path() + "/secret.mp3", kSecret);
    // A link inside the image folder pointing at the temporary root. /cdn/img/link/secret.txt then
    // names the secret through the content tree.
    QVERIFY(QFile::link(m_root.path(), c + "/cdn/img/link"));
    makeState(state());

    m_services = std::make_unique<ServicesProcess>();
    // The third argument is true only here. controlIsAbsentWithoutTheFlag shows that with false,
    // /__control answers 404.
    QVERIFY(m_services->start(state(), content(), true));
    // The CA file is expected inside the state folder that makeState filled.
    QCOMPARE(m_services->caFile(), state() + "/tls/ca.pem");
}

void TestServices::cleanupTestCase()
{
    // Stopping again after stopsCleanlyOnSigterm already stopped the process is expected here.
    if (m_services)
        m_services->stop();
}

void TestServices::rejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << QStringList{};
    // Rows 2 to 6 each break one thing in an otherwise full command line; the first row passes no
    // arguments at all.
    QTest::newRow("port not a number") << QStringList{"--port", "abc", "--state", "s", "--content", "."};
    QTest::newRow("port too large") << QStringList{"--port", "70000", "--state", "s", "--content", "."};
    QTest::newRow("no content folder") << QStringList{"--port", "0", "--state", "s", "--content", "/nonexistent/x"};
    QTest::newRow("unknown flag") << QStringList{"--port", "0", "--state", "s", "--content", ".", "--open"};
    // The flag is the last argument, so it has no file name after it.
    QTest::newRow("request log without a file")
        << QStringList{"--port", "0", "--state", "s", "--content", ".", "--request-log"};
}

void TestServices::rejectsBadArguments()
{
    QFETCH(QStringList, args);
    QProcess process;
    // The working directory is the temporary root, so the relative state folder "s" cannot land
    // anywhere else.
    process.setWorkingDirectory(m_root.path());
    process.start(QStringLiteral(ORVEL_SERVICES_BIN), args);
    QVERIFY(process.waitForFinished(10000));
    // Every bad command line ends with code 2. An unwritable request log ends with 1, as the last
    // test expects, so the two failures can be told apart.
    QCOMPARE(process.exitCode(), 2);
}

void TestServices::configDocumentsPointAtThisServer_data()
{
    QTest::addColumn<QString>("configHost");
    // Each row is a path prefix appended to the server base. The whole string is then used as the
    // host for the two configuration documents.
    QTest::newRow("default") << "/config/default";
    QTest::newRow("pool1") << "/config/pool1";
    QTest::newRow("pool4") << "/config/pool4";
    QTest::newRow("pool5") << "/config/pool5/conf";
    QTest::newRow("pool7") << "/config/pool7/conf";
}

void TestServices::configDocumentsPointAtThisServer()
{
    QFETCH(QString, configHost);
    const QString base = m_services->base();
    const QString host = base + configHost;
    // The version document is fetched through the application's own client at the address built
    // for this host.
    const HttpReply version = orvel::test::await(Http::get(Http::https(host, "/orvl-cdn-r2-version.json")));
    QCOMPARE(parseObject(version.body), QJsonObject({{"cdnVersion", 7}}));

    const HttpReply config = orvel::test::await(Http::get(Http::https(host, "/orvl-cdn-r2.json")));
    const QJsonObject doc = parseObject(config.body);
    // The application's own mapping from a base host to its service addresses. The server's
    // document must list the same address under each key.
    const HostConfig expected = HostConfig::onHost(base);
    const std::pair<const char *, QString> fields[] = {
        {"audio", expected.audio},           {"vofAudio", expected.vofAudio},
        {"albumAudio", expected.albumAudio}, {"recentAudio", expected.recentAudio},
        {"bibleAudio", expected.bibleAudio}, {"dlmAudio", expected.dlmAudio},
        {"keshAudio", expected.keshAudio},   {"qyotgAudio", expected.qyotgAudio},
        {"shareAudioUrl", expected.shareAudioUrl}, {"json", expected.json},
        {"albumJson", expected.albumJson},   {"html", expected.html},
        {"img", expected.img},               {"tinyUrl", expected.tinyUrl},
        {"webAppUrl", expected.webAppUrl},   {"dtUrl", expected.dtUrl},
    };
    // Exactly 16 members, so an extra key fails the test even if all listed keys match.
    QCOMPARE(doc.size(), 16);
    for (const auto &[key, value] : fields)
        QCOMPARE(doc.value(key).toString(), value);
}

void TestServices::search_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("artists");
    QTest::addColumn<QString>("albums");
    // Matching ignores case: lower, upper and full-width forms of "grace" all find artist 12 and
    // albums 102 then 501.
    QTest::newRow("latin") << "grace" << "12" << "102,501";
    QTest::newRow("latin upper case") << "GRACE" << "12" << "102,501";
    QTest::newRow("full-width latin") << "ＧＲＡＣＥ" << "12" << "102,501";
    QTest::newRow("accented upper case") << "ÉLAN" << "15" << "";
    QTest::newRow("chinese, hidden excluded") << "福音" << "13" << "101";
    QTest::newRow("short name") << "FYSJ" << "13" << "101";
    QTest::newRow("album name") << "旷野" << "" << "9001";
    QTest::newRow("presenter") << "约翰" << "" << "9001";
    // The term starts with an ideographic space and ends with an ASCII space. Both must be trimmed
    // for it to match like the plain term.
    QTest::newRow("surrounding spaces") << "　福音 " << "13" << "101";
    // Every match for this term is expected to drop out, leaving both lists empty.
    QTest::newRow("hidden only") << "隐藏" << "" << "";
    QTest::newRow("no match") << "nothing here" << "" << "";
}

void TestServices::search()
{
    QFETCH(QString, term);
    QFETCH(QString, artists);
    QFETCH(QString, albums);
    QUrlQuery query;
    query.addQueryItem("filter", term);
    const HttpReply reply = orvel::test::await(
        Http::get(Http::https(m_services->base() + "/search", "/api/app/song/filter-artist-album-song"), query));
    // Even the no-match rows must answer 200 with empty lists, not 404.
    QCOMPARE(reply.status, 200);
    const QJsonObject result = parseObject(reply.body);
    QCOMPARE(idsOf(result.value("artists").toArray()), artists);
    QCOMPARE(idsOf(result.value("albums").toArray()), albums);
}

void TestServices::searchReplyHasTheApiForms()
{
    const auto searchFor = [this](const QString &term) {
        QUrlQuery query;
        query.addQueryItem("filter", term);
        const HttpReply reply = orvel::test::await(
            Http::get(Http::https(m_services->base() + "/search", "/api/app/song/filter-artist-album-song"), query));
        return parseObject(reply.body);
    };
    // "gracen" is only artist 12's short name, so exactly one artist comes first in the reply.
    const QJsonObject grace = searchFor("gracen");
    // QJsonObject::keys returns sorted names, so this checks the exact set of four members.
    QCOMPARE(grace.keys(), QStringList({"albumSongs", "albums", "artists", "songs"}));
    QCOMPARE(grace.value("songs"), QJsonValue(QJsonArray()));
    QCOMPARE(grace.value("albumSongs"), QJsonValue(QJsonArray()));
    // The whole object is compared, so a member the server should drop, such as sort, fails it.
    // The catalogue's "oneword" comes back as "onWord".
    QCOMPARE(grace.value("artists").toArray().at(0).toObject(),
             QJsonDocument::fromJson("{\"id\": 12, \"name\": \"Grace Notes\", \"onWord\": \"一句话\", \"artMedium\": \"grace.png\","
        " \"artistCategoryId\": 3, \"shortName\": \"gracen\", \"cbox\": \"https://chat.example/gn\", \"past\": true}")
                 .object());

    // Required members get defaults; the catalogue-only members stay out.
    const QJsonObject fysj = searchFor("fysj");
    QCOMPARE(fysj.value("artists").toArray().at(0).toObject(),
             QJsonDocument::fromJson("{\"id\": 13, \"name\": \"福音时间\", \"onWord\": \"每日福音\", \"artMedium\": \"\","
        " \"artistCategoryId\": 0, \"shortName\": \"fysj\"}")
                 .object());
    // albumCategoryId and sort from the catalogue row must not appear in the album form.
    QCOMPARE(fysj.value("albums").toArray().at(0).toObject(),
             QJsonDocument::fromJson("{\"id\": 101, \"name\": \"晨光灵修\", \"shortName\": \"fysj\", \"artistId\": 13,"
        " \"artistName\": \"福音时间\", \"songCount\": 30, \"pdf\": \"a.pdf\"}")
                 .object());
}

void TestServices::searchRejectsMissingOrEmptyFilter_data()
{
    QTest::addColumn<bool>("withFilter");
    QTest::addColumn<QString>("term");
    // The missing row sends no filter item at all. The empty row sends filter with nothing after
    // it.
    QTest::newRow("missing") << false << "";
    QTest::newRow("empty") << true << "";
    QTest::newRow("spaces") << true << "   ";
    // A term containing the control byte 0x01 after an ordinary letter.
    QTest::newRow("control character") << true << "a\x01";
    // A 300-character term must be refused, while ordinary terms such as "nothing here" are
    // accepted.
    QTest::newRow("too long") << true << QString(300, 'a');
}

void TestServices::searchRejectsMissingOrEmptyFilter()
{
    QFETCH(bool, withFilter);
    QFETCH(QString, term);
    QUrlQuery query;
    if (withFilter)
        query.addQueryItem("filter", term);
    QCOMPARE(statusOf(Http::get(Http::https(m_services->base() + "/search", "/api/app/song/filter-artist-album-song"),
                                query)),
             400);
}

void TestServices::shortLinks()
{
    // The short-link service lives under /t on the same server, with the form posted to its root.
    const QUrl service = Http::https(m_services->base() + "/t", "/");
    const auto shorten = [&](const QString &longLink) {
        // The request body is {"fullUrl": ...}; the code comes back in the reply's tinyUrl member.
        const QByteArray body = QJsonDocument(QJsonObject{{"fullUrl", longLink}}).toJson(QJsonDocument::Compact);
        const HttpReply reply = orvel::test::await(Http::postJson(service, body));
        return parseObject(reply.body).value("tinyUrl").toString();
    };
    const QString longLink = "https://127.0.0.1/cdn/share/share/share-audio-4.html?name=%E6%99%A8&src=x&id=8812";
    const QString code = shorten(longLink);
    // The code must be 4 to 16 letters or digits. The printed code helps when the match fails.
    QVERIFY2(QRegularExpression("^[0-9A-Za-z]{4,16}$").match(code).hasMatch(), qPrintable(code));
    // Posting the same long link again must return the same code, not a new one.
    QCOMPARE(shorten(longLink), code);
    const QString other = shorten("http://example.org/other");
    QVERIFY(other != code);

    auto client = m_services->client();
    // Read raw, because the plain client would decode the Location value. The percent escapes in
    // the long link must come back byte for byte.
    const QByteArray head = rawHead(m_services->port(), m_services->caFile(), "/t/" + code.toUtf8());
    QVERIFY2(head.startsWith("HTTP/1.1 302"), head.constData());
    QVERIFY2(head.contains("\r\nLocation: " + longLink.toUtf8() + "\r\n"), head.constData());

    // A code of ten 'z' characters that was never issued must give 404, not a redirect.
    const auto unknown = client->Get("/t/zzzzzzzzzz");
    QVERIFY(unknown);
    QCOMPARE(unknown->status, 404);
}

void TestServices::shortLinkRejectsBadLongLinks_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("ftp") << QByteArray("{\"fullUrl\": \"ftp://example.org/x\"}");
    QTest::newRow("javascript") << QByteArray("{\"fullUrl\": \"javascript:alert(1)\"}");
    QTest::newRow("no host") << QByteArray("{\"fullUrl\": \"https://\"}");
    // The JSON escapes put a real CR LF into the link, which a redirect would copy into the
    // Location header.
    QTest::newRow("line break") << QByteArray("{\"fullUrl\": \"https://a.example/x\\r\\nSet-Cookie: y\"}");
    // fullUrl must be a string; a number is refused like a missing member.
    QTest::newRow("number") << QByteArray("{\"fullUrl\": 5}");
    QTest::newRow("missing") << QByteArray("{}");
    QTest::newRow("array") << QByteArray("[]");
    // Form-encoded text instead of JSON must also give 400.
    QTest::newRow("not json") << QByteArray("fullUrl=https://a.example");
}

void TestServices::shortLinkRejectsBadLongLinks()
{
    QFETCH(QByteArray, body);
    QCOMPARE(statusOf(Http::postJson(Http::https(m_services->base() + "/t", "/"), body)), 400);
}

void TestServices::marksAreStoredAndCounted()
{
    const QString analytics = m_services->base() + "/analytics";
    const auto summary = [&] {
        const HttpReply reply = orvel::test::await(Http::get(Http::https(analytics, "/summary")));
        return parseObject(reply.body);
    };
    // Counts are read first, because the shared server keeps marks from earlier tests.
    const QJsonObject before = summary();
    const QStringList paths = {"/api/app/app/mark-app-opened", "/api/app/app/mark-app-shared",
                               "/api/app/song/mark-song-played", "/api/app/song/mark-song-shared",
                               "/api/app/song/mark-song-downloaded"};
    for (const QString &path : paths) {
        const HttpReply reply = orvel::test::await(
            Http::postJson(Http::https(analytics, path), "{\"appType\":6,\"songId\":1,\"albumId\":null}"));
        QCOMPARE(parseObject(reply.body), QJsonObject({{"ok", true}}));
    }
    // A second played mark for another song. Counts go by path, not by song, so this path grows by
    // 2.
    orvel::test::await(Http::postJson(Http::https(analytics, paths[2]), "{\"appType\":6,\"songId\":2}"));

    const QJsonObject after = summary();
    for (const QString &path : paths) {
        // Summary keys are the full request paths, including the /analytics prefix.
        const QString key = "/analytics" + path;
        const qint64 added = path == paths[2] ? 2 : 1;
        QCOMPARE(after.value(key).toInteger(), before.value(key).toInteger() + added);
    }
    // A mark path outside the known five is 404, not silently counted.
    QCOMPARE(statusOf(Http::postJson(Http::https(analytics, "/api/app/song/mark-song-liked"), "{}")), 404);
}

void TestServices::marksRejectNonObjectBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("number") << QByteArray("6");
    QTest::newRow("text") << QByteArray("appType=6");
    QTest::newRow("empty") << QByteArray();
    // A body cut off inside an object is refused like the other non-object bodies.
    QTest::newRow("cut") << QByteArray("{\"appType\":");
}

void TestServices::marksRejectNonObjectBodies()
{
    QFETCH(QByteArray, body);
    QCOMPARE(statusOf(Http::postJson(Http::https(m_services->base() + "/analytics", "/api/app/app/mark-app-opened"),
                                     body)),
             400);
}

void TestServices::linksAndMarksSurviveRestart()
{
    // Its own folder, so the shared server's links and counts do not mix in. The opened count
    // after restart is then exactly 1.
    const QString dir = m_root.path() + "/restart-state";
    makeState(dir);
    QString code;
    {
        // The scope destroys the first process before the second starts on the same folder.
        ServicesProcess first;
        QVERIFY(first.start(dir, content(), false));
        auto client = first.client();
        const auto made = client->Post("/t/", "{\"fullUrl\": \"https://example.org/kept\"}", "application/json");
        QVERIFY(made);
        code = parseObject(QByteArray::fromStdString(made->body)).value("tinyUrl").toString();
        QVERIFY(!code.isEmpty());
        QVERIFY(client->Post("/analytics/api/app/app/mark-app-opened", "{\"appType\":6}", "application/json"));
        // The stop must succeed, so whatever the first process keeps is complete before the second
        // reads the folder.
        QVERIFY(first.stop());
    }
    ServicesProcess second;
    QVERIFY(second.start(dir, content(), false));
    auto client = second.client();
    const auto followed = client->Get(("/t/" + code).toStdString());
    QVERIFY(followed);
    // The link made before the restart still redirects.
    QCOMPARE(followed->status, 302);
    QCOMPARE(followed->get_header_value("Location"), std::string("https://example.org/kept"));
    const auto again = client->Post("/t/", "{\"fullUrl\": \"https://example.org/kept\"}", "application/json");
    QVERIFY(again);
    // Posting the same long link after the restart gives the old code, so the link-to-code mapping
    // is reloaded as well.
    QCOMPARE(parseObject(QByteArray::fromStdString(again->body)).value("tinyUrl").toString(), code);
    const auto summary = client->Get("/analytics/summary");
    QVERIFY(summary);
    QCOMPARE(parseObject(QByteArray::fromStdString(summary->body)).value("/analytics/api/app/app/mark-app-opened"),
             QJsonValue(1));
}

void TestServices::byteRanges_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentRange");
    QTest::addColumn<QByteArray>("body");
    const QByteArray all(kEpisode);
    // With no Range header, the whole 26 bytes come back with 200.
    QTest::newRow("none") << "" << 200 << "" << all;
    QTest::newRow("closed") << "bytes=2-4" << 206 << "bytes 2-4/26" << QByteArray("CDE");
    QTest::newRow("open") << "bytes=20-" << 206 << "bytes 20-25/26" << QByteArray("UVWXYZ");
    QTest::newRow("suffix") << "bytes=-3" << 206 << "bytes 23-25/26" << QByteArray("XYZ");
    // A suffix longer than the file is clamped: -100 on 26 bytes serves 0-25, the whole file.
    QTest::newRow("suffix longer than file") << "bytes=-100" << 206 << "bytes 0-25/26" << all;
    // An end past the file is cut to the last byte: 24-99 becomes 24-25, "YZ".
    QTest::newRow("end past the file") << "bytes=24-99" << 206 << "bytes 24-25/26" << QByteArray("YZ");
    QTest::newRow("start at the end") << "bytes=26-" << 416 << "bytes */26" << QByteArray();
    QTest::newRow("start past the end") << "bytes=40-50" << 416 << "bytes */26" << QByteArray();
    // A suffix of zero bytes asks for nothing and is refused with 416.
    QTest::newRow("empty suffix") << "bytes=-0" << 416 << "bytes */26" << QByteArray();
    // A request for several ranges is answered as if no range was asked: 200 with the whole file.
    QTest::newRow("several ranges") << "bytes=0-1,4-5" << 200 << "" << all;
}

void TestServices::byteRanges()
{
    QFETCH(QString, range);
    QFETCH(int, status);
    QFETCH(QString, contentRange);
    QFETCH(QByteArray, body);
    auto client = m_services->client();
    httplib::Headers headers;
    // The "none" row sends no Range header at all.
    if (!range.isEmpty())
        headers.emplace("Range", range.toStdString());
    const auto res = client->Get("/cdn/audio/tltl/tlpc240101.mp3", headers);
    QVERIFY(res);
    QCOMPARE(res->status, status);
    QCOMPARE(QString::fromStdString(res->get_header_value("Content-Range")), contentRange);
    // Accept-Ranges must be present on every reply, the 416 ones included.
    QCOMPARE(res->get_header_value("Accept-Ranges"), std::string("bytes"));
    // Body and type are checked only for replies that serve data.
    if (status != 416) {
        QCOMPARE(QByteArray::fromStdString(res->body), body);
        QCOMPARE(res->get_header_value("Content-Type"), std::string("audio/mpeg"));
    }
}

void TestServices::missingEpisodesPlayAStableClip()
{
    auto client = m_services->client();
    const QList<QByteArray> clips{kClipA, kClipB};
    QSet<QByteArray> used;
    for (int i = 0; i < 12; ++i) {
        // Paths tlpc240110 to tlpc240121, none of which exist in the content tree.
        const std::string path = "/cdn/recent/tltl/tlpc2401" + std::to_string(10 + i) + ".mp3";
        const auto first = client->Get(path);
        const auto second = client->Get(path);
        QVERIFY(first && second);
        QCOMPARE(first->status, 200);
        QVERIFY2(clips.contains(QByteArray::fromStdString(first->body)), path.c_str());
        // A second request for the same path must get the same clip, so the choice stays fixed per
        // path.
        QCOMPARE(second->body, first->body);
        used.insert(QByteArray::fromStdString(first->body));
    }
    // Across the 12 paths both clips must be used, not always the same one.
    QCOMPARE(used.size(), 2);

    // A missing Bible chapter with an encoded space also falls back, and a range applies to the
    // clip: 1-2 gives two bytes with 206.
    const auto ranged = client->Get("/cdn/bible/Bibles/DLM1/1%20Old%20Testament/01.mp3", {{"Range", "bytes=1-2"}});
    QVERIFY(ranged);
    QCOMPARE(ranged->status, 206);
    QCOMPARE(ranged->body.size(), size_t(2));

    // A missing file that is not an .mp3 gets no clip; it answers 404.
    QCOMPARE(client->Get("/cdn/audio/tltl/notes.txt")->status, 404);

    // Episodes play a long one where there are any; Bible chapters stay short.
    writeFile(content() + "/clips/episodes/long.mp3", QByteArray(kClipA) + kClipB);
    const auto album = client->Get("/cdn/album/a1105_001.mp3");
    const auto programme = client->Get("/cdn/recent/tltl/tlpc240110.mp3");
    const auto chapter = client->Get("/cdn/bible/Bibles/DLM1/1%20Old%20Testament/02.mp3");
    // Removed before the checks, because a failing QVERIFY returns at once and would leave the
    // long clip in place for later tests.
    QVERIFY(QFile::remove(content() + "/clips/episodes/long.mp3"));
    QVERIFY(album && programme && chapter);
    QCOMPARE(QByteArray::fromStdString(album->body), QByteArray(kClipA) + kClipB);
    QCOMPARE(QByteArray::fromStdString(programme->body), QByteArray(kClipA) + kClipB);
    // The chapter still gets one of the short clips, although a long one exists.
    QVERIFY(clips.contains(QByteArray::fromStdString(chapter->body)));

    // Without clips, a missing episode is simply missing.
    QVERIFY(QDir().rename(content() + "/clips", content() + "/clips-away"));
    const auto gone = client->Get("/cdn/audio/tltl/tlpc240110.mp3");
    // Renamed back before the checks, for the same reason as the removal above.
    QVERIFY(QDir().rename(content() + "/clips-away", content() + "/clips"));
    QVERIFY(gone);
    QCOMPARE(gone->status, 404);
}

void TestServices::contentTypes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::newRow("catalogue") << "/cdn/albumjson/artist.json" << "application/json";
    QTest::newRow("png") << "/cdn/img/orvl.png" << "image/png";
    QTest::newRow("jpeg") << "/cdn/img/p.jpg" << "image/jpeg";
    QTest::newRow("text page") << "/cdn/text/html/1.html" << "text/html; charset=utf-8";
    // The folder path /web/ must answer with its index page as HTML.
    QTest::newRow("web app") << "/web/" << "text/html; charset=utf-8";
    QTest::newRow("episode") << "/cdn/audio/tltl/tlpc240101.mp3" << "audio/mpeg";
}

void TestServices::contentTypes()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    const auto res = m_services->client()->Get(path.toStdString());
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QCOMPARE(QString::fromStdString(res->get_header_value("Content-Type")), type);
}

void TestServices::pathsCannotLeaveTheContentFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("dot dot") << "/cdn/albumjson/../../secret.txt";
    // The dots are percent-encoded, so a check made before decoding would miss them.
    QTest::newRow("encoded dot dot") << "/cdn/albumjson/%2e%2e/%2e%2e/secret.txt";
    // Only the slashes are encoded, hiding the folder steps inside one path segment.
    QTest::newRow("encoded slash") << "/cdn/img/..%2f..%2fsecret.txt";
    QTest::newRow("audio fallback") << "/cdn/audio/../../secret.mp3";
    QTest::newRow("web") << "/web/%2e%2e/secret.txt";
    // Encoded backslashes, which some file systems read as folder separators.
    QTest::newRow("backslash") << "/cdn/img/..%5c..%5csecret.txt";
    // An encoded NUL, which could cut the name short at "orvl.png" if passed on unchecked.
    QTest::newRow("nul") << "/cdn/img/orvl.png%00.txt";
    // Each segment of this path is inside content; only following the link leaves it.
    QTest::newRow("link out") << "/cdn/img/link/secret.txt";
    // A doubled slash that could make the rest of the path look absolute.
    QTest::newRow("double slash") << "/cdn/img//etc/passwd";
}

void TestServices::pathsCannotLeaveTheContentFolder()
{
    QFETCH(QString, path);
    const auto res = m_services->client()->Get(path.toStdString());
    QVERIFY(res);
    // A 4xx is required: neither a served file nor a server error passes.
    QVERIFY2(res->status >= 400 && res->status < 500, qPrintable(QString::number(res->status)));
    QVERIFY(res->body.find(kSecret) == std::string::npos);
    // Rules out the audio fallback answering an escaping .mp3 path with a clip.
    QVERIFY(res->body != kClipA && res->body != kClipB);
}

void TestServices::dailyLists()
{
    auto client = m_services->client();
    // Lists exist for today back to 30 days ago; 31 days back and tomorrow give 404.
    const QDate today = QDate::currentDate();
    const auto listPath = [](const QDate &day) {
        return ("/cdn/json/all_" + day.toString("yyyyMMdd") + "_songs.json").toStdString();
    };
    const HostConfig hosts = HostConfig::onHost(m_services->base());
    // Filled from the same host configuration the application uses, so the songs resolve as they
    // would in the app.
    CdnBases bases;
    bases.audio = hosts.audio;
    bases.recentAudio = hosts.recentAudio;
    bases.vofAudio = hosts.vofAudio;
    bases.albumAudio = hosts.albumAudio;
    bases.bibleAudio = hosts.bibleAudio;
    bases.img = hosts.img;

    for (const QDate &day : {today, today.addDays(-30)}) {
        const auto res = client->Get(listPath(day));
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        // Decoded as the application decodes date-artist lists.
        const auto doc = JsonDocument::parse(res->body);
        const auto items = doc->array().objects();
        QCOMPARE(items.size(), size_t(2));
        const QString yymmdd = day.toString("yyMMdd");
        // The raw url uses the storage host from programmes.json and a six-digit date: 10 Jan 2024
        // gives tlpc240110.mp3.
        QCOMPARE(items[0].requiredText("url"), "https://daily-media.orvel-storage.net/tlpc" + yymmdd + ".mp3");
        QCOMPARE(items[0].optionalBool("hasAlbumHtml"), std::optional<bool>(true));
        const Song song = Song::fromJsonQYOfficial(items[0], bases, QDateTime::currentDateTime());
        // The application turns the storage URL into one on its recent-audio host under /tltl.
        QCOMPARE(song.path, "https://" + hosts.recentAudio + "/tltl/tlpc" + yymmdd + ".mp3");
        // The id is the date with the literal 01 after it: 10 Jan 2024 gives 2024011001.
        QCOMPARE(song.id, day.toString("yyyyMMdd01").toLongLong());
        const Song second = Song::fromJsonQYOfficial(items[1], bases, QDateTime::currentDateTime());
        // The second programme's path is built under /qymav with its own code.
        QCOMPARE(second.path, "https://" + hosts.recentAudio + "/qymav/ma" + yymmdd + ".mp3");
        // The avatar named in programmes.json is placed on the image host.
        QCOMPARE(second.avatar_sq, std::optional<QString>("https://" + hosts.img + "/ma.png"));
        QVERIFY(second.id != song.id);

        // The address the app resolves plays.
        const auto audio = client->Get(QUrl(song.path).path().toStdString());
        // Only one episode exists in content, so for these days a clip answers. The request must
        // still succeed.
        QVERIFY(audio);
        QCOMPARE(audio->status, 200);
    }
    QCOMPARE(client->Get(listPath(today.addDays(-31)))->status, 404);
    QCOMPARE(client->Get(listPath(today.addDays(1)))->status, 404);
    // 30 February is not a real date, so no list is made for it.
    QCOMPARE(client->Get("/cdn/json/all_20230230_songs.json")->status, 404);
    // A file in the content tree wins, whatever its date.
    const auto fixed = client->Get("/cdn/json/all_20000101_songs.json");
    QVERIFY(fixed);
    QCOMPARE(fixed->status, 200);
    QCOMPARE(fixed->body, std::string("[]"));
}

void TestServices::sharePages()
{
    auto client = m_services->client();
    const auto invitation = client->Get("/cdn/share/share/share.html");
    QVERIFY(invitation);
    QCOMPARE(invitation->status, 200);
    QVERIFY(invitation->body.find("<html") != std::string::npos);

    QUrlQuery query;
    // Values meant to break out of the page: markup, quote and ampersand, a script URL, and a
    // source with a space.
    query.addQueryItem("name", "<script>alert(1)</script>");
    query.addQueryItem("author", "a\"b&c");
    query.addQueryItem("poster", "javascript:alert(2)");
    query.addQueryItem("src", "https://127.0.0.1/cdn/audio/x y.mp3");
    // Sent fully encoded, so the server receives every value intact and must escape them itself.
    const auto page =
        client->Get(("/cdn/share/share/share-audio-4.html?" + query.toString(QUrl::FullyEncoded)).toStdString());
    QVERIFY(page);
    QCOMPARE(page->status, 200);
    const QString html = QString::fromStdString(page->body);
    QVERIFY(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    QVERIFY(!html.contains("<script>"));
    QVERIFY(html.contains("a&quot;b&amp;c"));
    // The script URL given as poster must not appear in the page at all.
    QVERIFY(!html.contains("javascript:"));
    // The source appears with its space as written. The test checks the exact attribute text, not
    // only that the file name appears.
    QVERIFY(html.contains("<audio id=\"player\" controls preload=\"metadata\" src=\"https://127.0.0.1/cdn/audio/x y.mp3\">"));

    // A page in the content tree replaces the built-in one.
    writeFile(content() + "/cdn/share/share/share.html", "<html>published</html>");
    const auto published = client->Get("/cdn/share/share/share.html");
    // Removed before the checks, so a failing check cannot leave the published page for later
    // tests.
    QFile::remove(content() + "/cdn/share/share/share.html");
    QVERIFY(published);
    QCOMPARE(published->body, std::string("<html>published</html>"));
}

void TestServices::liveStreamCyclesTheClips()
{
    auto client = m_services->client();
    std::string received;
    // sizeof counts the terminating zero, hence the -1s. Five cycles of 10 + 26 bytes make 180
    // bytes.
    const size_t wanted = 5 * (sizeof kClipA - 1 + sizeof kClipB - 1);
    int status = 0;
    const auto res = client->Get(
        "/live/lumetra.mp3",
        [&](const httplib::Response &r) {
            status = r.status;
            return r.get_header_value("Content-Type") == "audio/mpeg";
        },
        [&](const char *data, size_t length) {
            received.append(data, length);
            // Returning false ends the transfer. The result of Get is not checked, since it
            // reports that end as a failure.
            return received.size() < wanted;  // then hang up
        });
    QCOMPARE(status, 200);
    QVERIFY(received.size() >= wanted);
    const std::string cycle = std::string(kClipA) + kClipB;
    // Each 36-byte cycle from offset 0 must be clip A then clip B, so the stream starts at the
    // start of a cycle.
    for (size_t i = 0; i + cycle.size() <= wanted; i += cycle.size())
        QCOMPARE(received.substr(i, cycle.size()), cycle);
    // The server goes on serving after the listener left.
    QCOMPARE(m_services->client()->Get("/analytics/summary")->status, 200);
}

void TestServices::controlFaults()
{
    auto client = m_services->client();
    const std::string artists = "/cdn/albumjson/artist.json";
    // The untouched body, kept for comparison with the cut and reset replies.
    const auto full = client->Get(artists);
    QVERIFY(full && full->status == 200);
    // Returns 0 when no reply arrived, so a dropped connection never matches an expected 200 or
    // 400.
    const auto control = [&](const std::string &body) {
        const auto res = client->Post("/__control", body, "application/json");
        return res ? res->status : 0;
    };
    // The same document, fetched through the application's own client so the app's error handling
    // is what sees each fault.
    const QUrl artistsUrl = Http::https(m_services->base() + "/cdn/albumjson", "/artist.json");

    // Each fault for a path replaces the one set before it, as the next steps show: the 500 is
    // gone once malformed is set.
    QCOMPARE(control("{\"path\": \"/cdn/albumjson/artist.json\", \"status\": 500}"), 200);
    QCOMPARE(statusOf(Http::get(artistsUrl)), 500);

    QCOMPARE(control("{\"path\": \"/cdn/albumjson/artist.json\", \"malformed\": true}"), 200);
    const HttpReply malformed = orvel::test::await(Http::get(artistsUrl));
    QJsonParseError error{};
    QJsonDocument::fromJson(malformed.body, &error);
    QVERIFY(error.error != QJsonParseError::NoError);

    // Two faults in one entry: the reply comes at least 400 ms late, and only the first 10 bytes
    // arrive.
    QCOMPARE(control("{\"path\": \"/cdn/albumjson/artist.json\", \"truncate\": 10, \"delayMs\": 400}"), 200);
    QElapsedTimer timer;
    timer.start();
    const HttpReply cut = orvel::test::await(Http::get(artistsUrl));
    QVERIFY(timer.elapsed() >= 400);
    // The application's client accepts the truncated body, so truncate also shrinks what the reply
    // announces.
    QCOMPARE(cut.body, QByteArray::fromStdString(full->body.substr(0, 10)));

    // A held request ends only when the faults are reset.
    QCOMPARE(control("{\"path\": \"/cdn/albumjson/artist.json\", \"noAnswer\": true}"), 200);
    std::atomic<int> heldStatus{0};
    // The held request runs on its own thread and connection, since it blocks until the reset sent
    // from here.
    std::thread held([&] {
        auto own = m_services->client();
        const auto res = own->Get(artists);
        heldStatus = res ? res->status : -1;
    });
    // Half a second for the request to reach the server. A status still at 0 proves it got no
    // answer.
    QTest::qWait(500);
    QCOMPARE(heldStatus.load(), 0);
    QCOMPARE(client->Post("/__control/reset", "", "application/json")->status, 200);
    held.join();
    // Resetting ends the held request with 503 rather than leaving it open.
    QCOMPARE(heldStatus.load(), 503);

    // After the reset the document is served as before.
    const auto restored = client->Get(artists);
    QVERIFY(restored);
    QCOMPARE(restored->body, full->body);

    // Control entries need a path; a status must be a real HTTP status; delayMs must be a number;
    // a fault on the reset path itself is refused; and the body must be JSON.
    QCOMPARE(control("{\"status\": 500}"), 400);
    QCOMPARE(control("{\"path\": \"/x\", \"status\": 7}"), 400);
    QCOMPARE(control("{\"path\": \"/x\", \"delayMs\": \"slow\"}"), 400);
    QCOMPARE(control("{\"path\": \"/__control/reset\", \"noAnswer\": true}"), 400);
    QCOMPARE(control("not json"), 400);
}

void TestServices::controlCutBodyKeepsTheAnnouncedLength()
{
    auto client = m_services->client();
    const auto control = [&](const std::string &body) {
        const auto res = client->Post("/__control", body, "application/json");
        return res ? res->status : 0;
    };
    // A body held in memory (a catalogue list) and a streamed file (an episode).
    const std::string artists = "/cdn/albumjson/artist.json";
    const std::string episode = "/cdn/audio/tltl/tlpc240101.mp3";
    const auto full = client->Get(artists);
    QVERIFY(full && full->status == 200);
    // One body built in memory and one streamed from disk, so the cut is checked on both kinds of
    // reply.
    for (const auto &[path, whole] : {std::pair{artists, QByteArray::fromStdString(full->body)},
                                      std::pair{episode, QByteArray(kEpisode)}}) {
        // At least 9 bytes, so a cut at 5 is truly shorter than the announced length.
        QVERIFY(whole.size() > 8);
        QCOMPARE(control("{\"path\": \"" + path + "\", \"cut\": 5}"), 200);
        const QByteArray reply = rawReply(m_services->port(), m_services->caFile(), QByteArray::fromStdString(path));
        QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.left(40).constData());
        // Unlike truncate, cut keeps the full length in Content-Length while sending only the
        // first 5 bytes.
        QCOMPARE(announcedLength(reply), qint64(whole.size()));
        QCOMPARE(bodyOf(reply), whole.left(5));
    }
    // The endless live stream stops soon after the cut and does not end cleanly.
    QCOMPARE(control("{\"path\": \"/live/lumetra.mp3\", \"cut\": 5}"), 200);
    std::size_t streamed = 0;
    const auto live = client->Get("/live/lumetra.mp3", [&](const char *, size_t n) {
        streamed += n;
        // A stream that ignored the cut would run up to the 8 MiB limit and fail the upper bound
        // below.
        return streamed < 8 * 1024 * 1024;
    });
    // A falsy result means the transfer broke off rather than ending cleanly.
    QVERIFY(!live);
    QVERIFY(streamed >= 5 && streamed < 1024 * 1024);
    // The application's client sees a broken transfer, not a short success.
    const QUrl artistsUrl = Http::https(m_services->base() + "/cdn/albumjson", "/artist.json");
    bool failed = false;
    try {
        // The cut fault set in the loop is still active for the catalogue list.
        orvel::test::await(Http::get(artistsUrl));
    } catch (const HttpError &) {
        failed = true;
    }
    QVERIFY2(failed, "a body cut short passed for the whole document");
    // `truncate` still shrinks the announced length to the shorter body.
    QCOMPARE(control("{\"path\": \"" + artists + "\", \"truncate\": 5}"), 200);
    const QByteArray shortened = rawReply(m_services->port(), m_services->caFile(), QByteArray::fromStdString(artists));
    QCOMPARE(announcedLength(shortened), qint64(5));
    // Clears every fault, so later tests see plain replies.
    QCOMPARE(client->Post("/__control/reset", "", "application/json")->status, 200);
    // A negative cut is refused.
    QCOMPARE(control("{\"path\": \"/x\", \"cut\": -1}"), 400);
}

void TestServices::controlReplacedBodyAndPrefixes()
{
    auto client = m_services->client();
    const auto control = [&](const std::string &body) {
        const auto res = client->Post("/__control", body, "application/json");
        return res ? res->status : 0;
    };
    // JSON of the wrong shape in place of a list, and in place of a streamed file.
    for (const std::string path : {"/cdn/albumjson/artist.json", "/cdn/audio/tltl/tlpc240101.mp3"}) {
        // The replacement body is a JSON string inside the control body, hence the double
        // escaping.
        QCOMPARE(control("{\"path\": \"" + path + "\", \"body\": \"{\\\"albums\\\": 1}\"}"), 200);
        const auto res = client->Get(path);
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        QCOMPARE(res->body, std::string("{\"albums\": 1}"));
        // A replaced body is sent as JSON even in place of an .mp3.
        QCOMPARE(res->get_header_value("Content-Type"), std::string("application/json"));
    }
    QCOMPARE(client->Post("/__control/reset", "", "application/json")->status, 200);

    // A prefix covers every path below it; an exact path and a longer prefix win.
    QCOMPARE(control("{\"path\": \"/cdn/img/\", \"prefix\": true, \"status\": 404}"), 200);
    // Nested under the first prefix, and so the longer match for paths below /cdn/img/deep/.
    QCOMPARE(control("{\"path\": \"/cdn/img/deep/\", \"prefix\": true, \"status\": 503}"), 200);
    QCOMPARE(control("{\"path\": \"/cdn/img/one.png\", \"status\": 500}"), 200);
    // No prefix flag, so this entry matches only the exact path "/cdn/albumjson/artist".
    QCOMPARE(control("{\"path\": \"/cdn/albumjson/artist\", \"status\": 500}"), 200);
    const struct {
        const char *path;
        int status;
    } cases[] = {
        {"/cdn/img/orvl.png", 404},
        {"/cdn/img/deep/picture.png", 503},
        {"/cdn/img/one.png", 500},
        // Not a prefix fault: only the exact path.
        {"/cdn/albumjson/artist.json", 200},
    };
    for (const auto &c : cases) {
        const auto res = client->Get(c.path);
        QVERIFY2(res, c.path);
        // The message names the path and the status it actually got.
        QVERIFY2(res->status == c.status, (std::string(c.path) + " answered " + std::to_string(res->status)).c_str());
    }
    QCOMPARE(client->Post("/__control/reset", "", "application/json")->status, 200);
    // After the reset the prefix faults are gone.
    QCOMPARE(client->Get("/cdn/img/orvl.png")->status, 200);
    QCOMPARE(control("{\"path\": \"/x\", \"body\": 5}"), 400);
    // prefix must be a boolean; body must be a string.
    QCOMPARE(control("{\"path\": \"/x\", \"prefix\": \"yes\"}"), 400);
}

void TestServices::controlIsAbsentWithoutTheFlag()
{
    const QString dir = m_root.path() + "/plain-state";
    makeState(dir);
    ServicesProcess plain;
    // Started without the control flag, on its own state folder.
    QVERIFY(plain.start(dir, content(), false));
    auto client = plain.client();
    const auto set = client->Post("/__control", "{\"path\": \"/cdn/albumjson/artist.json\", \"status\": 500}",
                                  "application/json");
    QVERIFY(set);
    // Without the flag the control path answers 404 like any unknown path.
    QCOMPARE(set->status, 404);
    QCOMPARE(client->Post("/__control/reset", "", "application/json")->status, 404);
    // The refused fault was never set: the document still comes back 200.
    QCOMPARE(client->Get("/cdn/albumjson/artist.json")->status, 200);
}

void TestServices::stopsCleanlyOnSigterm()
{
    // A listener on the live stream must not keep the program alive.
    std::atomic<bool> streaming{false};
    std::thread listener([&] {
        auto own = m_services->client();
        own->Get("/live/lumetra.mp3", [&](const char *, size_t) {
            streaming = true;
            // Always asks for more, so only the server closing the connection ends this Get.
            return true;
        });
    });
    // The stream must really be sending before the stop begins.
    QTRY_VERIFY_WITH_TIMEOUT(streaming.load(), 10000);
    // Clean: ended by itself with code 0, before stop() gives up and kills it.
    const bool clean = m_services->stop();
    // Joined only after the stop, since the server ending the stream is what lets this thread
    // finish.
    listener.join();
    QVERIFY(clean);
}

void TestServices::requestLogHasOneLinePerRequest()
{
    const QString dir = m_root.path() + "/log-state";
    makeState(dir);
    const QString log = m_root.path() + "/requests.log";
    ServicesProcess logged;
    // The extra arguments name the log file. The folders for log and state are both new.
    QVERIFY(logged.start(dir, content(), false, {"--request-log", log}));
    auto client = logged.client();
    QVERIFY(client->Get("/cdn/img/orvl.png"));
    // The query string is left out of the logged path.
    QVERIFY(client->Get("/cdn/img/none.png?size=2"));
    // A decoded space, line break and '%' must not split or forge a line.
    QVERIFY(client->Get("/cdn/img/a%20b%0AGET%20/x%2541.png"));
    QVERIFY(client->Post("/t/", "{\"fullUrl\": \"https://example.org/logged\"}", "application/json"));
    // The log is read only after the process has ended.
    QVERIFY(logged.stop());

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after the final newline.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Each line is method, path as sent (still encoded) and status, with one line per request.
    QCOMPARE(lines, (QStringList{"GET /cdn/img/orvl.png 200", "GET /cdn/img/none.png 404",
                                 "GET /cdn/img/a%20b%0AGET%20/x%2541.png 404", "POST /t/ 200"}));
}

void TestServices::requestLogThatCannotBeWrittenStopsTheStart()
{
    QProcess process;
    // A log file inside a folder that does not exist, with otherwise valid arguments.
    process.start(QStringLiteral(ORVEL_SERVICES_BIN),
                  {"--port", "0", "--state", m_root.path() + "/log-state-2", "--content", content(), "--request-log",
                   m_root.path() + "/no/such/folder/requests.log"});
    QVERIFY(process.waitForFinished(20000));
    // Exit code 1, not the 2 used for bad arguments, so a failed start is told apart from a bad
    // command line.
    QCOMPARE(process.exitCode(), 1);
    // The reason must be printed on standard error.
    QVERIFY(process.readAllStandardError().contains("cannot write the request log"));
}

ORVEL_TEST_MAIN(TestServices)
#include "test_services.moc"
