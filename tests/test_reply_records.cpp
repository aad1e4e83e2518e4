// The search API's reply records and the short-link service's reply: what is
// kept, what is only checked, and how each kind of bad body is reported.
#include "models/tiny_url.h"
#include "search/api/search.h"
#include "test_main.h"

using namespace orvel;
namespace api = orvel::search_api;

namespace {

// A full album record with description null; the keep test reads these fields back, and the
// outcome rows edit it into bad variants.
const QByteArray kAlbum = "{\"id\": 1101, \"name\": \"炉中的金\", \"oneWord\": \"o\", \"description\": null, \"shortName\": \"linxg\",\n    \"artistId\": 31, \"artistName\": \"林晓光\", \"img\": \"a.png\", \"songCount\": 5, \"pdf\": \"p.pdf\"}";
const QByteArray kArtist = "{\"id\": 31, \"name\": \"林晓光\", \"onWord\": \"w\", \"artMedium\": \"m.png\", \"artistCategoryId\": 2,\n    \"shortName\": \"linxg\", \"cbox\": null, \"stoped\": false, \"past\": true}";
// A complete song record, used as the base for the song rows that remove or change a field.
const QByteArray kSong = "{\"id\": 7, \"time\": \"2021\", \"path\": \"https://x/a.mp3\", \"size\": \"1MB\", \"duration\": 60,\n    \"hasArtistPdf\": false, \"hasArtistHtml\": true, \"hasAlbumPdf\": false, \"hasAlbumHtml\": false}";

// Ok, or one of the two failure kinds that decodeSearchReply can throw.
enum class Outcome { Ok, NotJson, NotAReply };

// Maps JsonDecodeException, where the body is not valid JSON, to NotJson, and
// JsonDeserializationException, where the JSON has the wrong shape, to NotAReply. out is written
// only when decoding succeeds.
Outcome decode(const QByteArray &body, api::Search *out = nullptr)
{
    try {
        const api::Search s = api::decodeSearchReply(std::string_view(body.constData(), size_t(body.size())));
        if (out)
            *out = s;
        return Outcome::Ok;
    } catch (const api::JsonDecodeException &) {
        return Outcome::NotJson;
    } catch (const api::JsonDeserializationException &) {
        return Outcome::NotAReply;
    }
}

} // namespace

// Registers Outcome with the meta-type system so it can be a QTest column.
Q_DECLARE_METATYPE(Outcome)

class TestReplyRecords : public QObject {
    Q_OBJECT
private slots:
    void searchReplyKeepsAlbumsAndArtists();
    void searchReplyOutcomes_data();
    void searchReplyOutcomes();
    void shortCodeFromReply_data();
    void shortCodeFromReply();
};

// Decodes a reply that fills all four lists and checks the album and artist fields that are kept;
// songs are decoded but not inspected here.
void TestReplyRecords::searchReplyKeepsAlbumsAndArtists()
{
    api::Search s;
    QCOMPARE(decode("{\"albums\": [" + kAlbum + "], \"artists\": [" + kArtist + "], \"songs\": [" + kSong +
                        "], \"albumSongs\": [" + kSong + "]}",
                    &s),
             Outcome::Ok);
    QCOMPARE(s.albums.size(), size_t(1));
    const api::Album &album = s.albums[0];
    QCOMPARE(album.id, int64_t(1101));
    QCOMPARE(album.name, QString("炉中的金"));
    QCOMPARE(album.shortName, std::optional<QString>("linxg"));
    QCOMPARE(album.artistId, std::optional<int64_t>(31));
    QCOMPARE(album.artistName, std::optional<QString>("林晓光"));
    QCOMPARE(album.songCount, int64_t(5));
    QCOMPARE(s.artists.size(), size_t(1));
    const api::Artist &artist = s.artists[0];
    QCOMPARE(artist.onWord, std::optional<QString>("w"));
    QCOMPARE(artist.artMedium, QString("m.png"));
    QCOMPARE(artist.shortName, QString("linxg"));
    // A null cbox becomes an empty optional.
    QVERIFY(!artist.cbox);
}

void TestReplyRecords::searchReplyOutcomes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Outcome>("outcome");
    // An empty object and null lists both decode to empty lists.
    QTest::newRow("empty object") << QByteArray("{}") << Outcome::Ok;
    QTest::newRow("null lists") << QByteArray("{\"albums\": null, \"artists\": null, \"songs\": null}") << Outcome::Ok;
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << Outcome::NotJson;
    QTest::newRow("empty body") << QByteArray() << Outcome::NotJson;
    QTest::newRow("invalid UTF-8") << QByteArray("{\"albums\": [], \"x\": \"\xff\"}") << Outcome::NotJson;
    QTest::newRow("array, not an object") << QByteArray("[]") << Outcome::NotAReply;
    QTest::newRow("albums not a list") << QByteArray("{\"albums\": \"x\"}") << Outcome::NotAReply;
    QTest::newRow("album not an object") << QByteArray("{\"albums\": [1]}") << Outcome::NotAReply;
    QTest::newRow("album without songCount") << QByteArray("{\"albums\": [{\"id\": 1, \"name\": \"n\"}]}")
                                              << Outcome::NotAReply;
    // Replacing "o" with 1 makes oneWord a number, which fails the whole reply.
    QTest::newRow("album oneWord a number") << QByteArray(kAlbum).replace("\"o\"", "1").prepend("{\"albums\": [").append("]}")
                                           << Outcome::NotAReply;
    // kArtist contains false only as the value of stoped, so the replace hits just that field.
    QTest::newRow("artist stoped text") << QByteArray(kArtist).replace("false", "\"no\"").prepend("{\"artists\": [").append("]}")
                                       << Outcome::NotAReply;
    // 2^63 is one past the int64 range, so the id is rejected as the wrong shape rather than as
    // bad JSON.
    QTest::newRow("artist id beyond int64") << QByteArray(kArtist).replace("31,", "9223372036854775808,").prepend("{\"artists\": [").append("]}")
                                           << Outcome::NotAReply;
    // Songs are never shown but still checked.
    QTest::newRow("song without hasAlbumHtml") << QByteArray(kSong).replace(", \"hasAlbumHtml\": false", "").prepend("{\"songs\": [").append("]}")
                                               << Outcome::NotAReply;
    QTest::newRow("albumSongs element text") << QByteArray("{\"albumSongs\": [\"x\"]}") << Outcome::NotAReply;
}

void TestReplyRecords::searchReplyOutcomes()
{
    QFETCH(QByteArray, body);
    QFETCH(Outcome, outcome);
    api::Search s;
    QCOMPARE(decode(body, &s), outcome);
    // Every Ok row has no albums or artists, so both lists must be empty.
    if (outcome == Outcome::Ok)
        QVERIFY(s.albums.empty() && s.artists.empty());
}

// Only codes made of ASCII letters, digits, '-' and '_' are accepted; a path, a query, a line
// break or non-ASCII text yields no code, like a missing or non-text value.
void TestReplyRecords::shortCodeFromReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code"); // empty: the long link is shared
    QTest::newRow("code") << QByteArray("{\"tinyUrl\": \"aB3-x_9\"}") << "aB3-x_9";
    QTest::newRow("other keys ignored") << QByteArray("{\"fullUrl\": \"https://a\", \"tinyUrl\": \"k2\"}") << "k2";
    QTest::newRow("empty code") << QByteArray("{\"tinyUrl\": \"\"}") << "";
    QTest::newRow("null code") << QByteArray("{\"tinyUrl\": null}") << "";
    QTest::newRow("no code") << QByteArray("{}") << "";
    QTest::newRow("number") << QByteArray("{\"tinyUrl\": 12}") << "";
    QTest::newRow("not JSON") << QByteArray("Bad Gateway") << "";
    QTest::newRow("array") << QByteArray("[\"abc\"]") << "";
    QTest::newRow("path in code") << QByteArray("{\"tinyUrl\": \"../evil\"}") << "";
    QTest::newRow("query in code") << QByteArray("{\"tinyUrl\": \"a?b=c\"}") << "";
    QTest::newRow("line break in code") << QByteArray("{\"tinyUrl\": \"a\\nfree gift\"}") << "";
    QTest::newRow("non-ASCII code") << QByteArray("{\"tinyUrl\": \"福音\"}") << "";
}

void TestReplyRecords::shortCodeFromReply()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    const auto got = TinyUrl::shortCodeFromReply(std::string_view(body.constData(), size_t(body.size())));
    // An empty optional is compared as the empty string, which the column uses for "share the long
    // link".
    QCOMPARE(got.value_or(QString()), code);
}

ORVEL_TEST_MAIN(TestReplyRecords)
#include "test_reply_records.moc"
