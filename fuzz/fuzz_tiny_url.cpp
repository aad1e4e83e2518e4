// Short-link service replies: a code is usable or not, and a usable one can
// never change the link it is put into.

#include "fuzz_support.h"

#include "models/tiny_url.h"

#include <QUrl>

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> code = TinyUrl::shortCodeFromReply(fuzz::view(data, size));
    if (code) {
        const QUrl link(QStringLiteral("https://s.example.org/") + *code);
        if (!link.isValid() || link.host() != QStringLiteral("s.example.org") || link.path() != QLatin1Char('/') + *code ||
            link.hasQuery() || link.hasFragment())
            fuzz::broken("a short code changed the link around it");
    }
    return 0;
}
