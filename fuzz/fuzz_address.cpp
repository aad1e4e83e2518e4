// Audio addresses from catalogue records through both stages of the address
// resolution, against the built-in bases and against bases a configuration
// document could set, at dates around the recent-audio span.

#include "fuzz_support.h"

#include "models/song.h"
#include "utils/address_resolution.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace orvel;

namespace {

// True only for ASCII letters, digits and the listed punctuation, '%' among them, so any other
// character in encodeFullUri's output counts as left unencoded.
bool isFullUriSafe(QChar c)
{
    static const QString kept = QStringLiteral("!#$&'()*+,-./:;=?@_~%");
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kept.contains(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QDateTime now = fuzz::fixedNow().addDays(in.ConsumeIntegralInRange<int>(-400, 400));
    CdnBases bases = CdnBases::defaults();
    // One bool picks either the built-in bases or every configurable field, reached through each
    // CdnField's member pointer, set to a random string of up to 24 bytes.
    if (in.ConsumeBool()) {
        for (const CdnField &field : cdnFields())
            bases.*(field.member) = QString::fromStdString(in.ConsumeRandomLengthString(24));
    }
    const QString address = QString::fromStdString(in.ConsumeRemainingBytesAsString());

    const QString encoded = address::encodeFullUri(address);
    for (QChar c : encoded) {
        if (!isFullUriSafe(c))
            fuzz::broken("full-URI encoding left a character unencoded");
    }
    // toLatin1 loses nothing here because the loop above has already required every character to
    // be ASCII; the round trip must give back the address's UTF-8 form.
    if (QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toLatin1())) != QString::fromUtf8(address.toUtf8()))
        fuzz::broken("full-URI encoding does not decode back to the address");

    (void)address::voiceMediaAddress(address);
    // Malformed addresses may end in AddressError here, and this wrapper allows that outcome.
    fuzz::allowing<AddressError>([&] {
        (void)address::pathFromCdnConfig(address::rewriteLegacy(address), bases, now);
    });
    // The stored-path resolution is given the encoded form rather than the raw address.
    fuzz::allowing<AddressError>([&] { (void)Song::getPathFromCdnConfig(encoded, bases, now); });
    return 0;
}
