// Route names with their query parameters, as an outside link hands them in:
// splitting and decoding must never fail, a malformed record parameter may only
// fail as bad JSON (the link then opens nothing), and parameters encoded the
// standard way must come back exactly.

#include "fuzz_support.h"

#include "config/router.h"
#include "config/routes.h"
#include "platform/json_reader.h"

#include <QUrl>
#include <fuzzer/FuzzedDataProvider.h>

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString name = QString::fromStdString(in.ConsumeRandomLengthString(512));
    static const Router router = [] {
        Router r;
        RouteQueue queue;
        queue.playOnly = [](Song) {};
        Routes::configureRoutes(r, queue);
        return r;
    }();
    fuzz::allowing<JsonError>([&] { (void)router.resolve(name); });
    (void)Router::parseQuery(name);

    // Round trip: names and values made of any text, percent-encoded.
    RouteParams expected;
    QStringList pairs;
    while (in.remaining_bytes() > 0 && pairs.size() < 16) {
        const QString key = QString::fromStdString(in.ConsumeRandomLengthString(32));
        const QString value = QString::fromStdString(in.ConsumeRandomLengthString(64));
        // The decoder gives text back through UTF-8, so only text that survives
        // UTF-8 can be compared.
        if (key.isEmpty() || QString::fromUtf8(key.toUtf8()) != key || QString::fromUtf8(value.toUtf8()) != value)
            continue;
        expected[key].append(value);
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    if (Router::parseQuery(pairs.join(QLatin1Char('&'))) != expected)
        fuzz::broken("encoded parameters did not come back as they were");
    return 0;
}
