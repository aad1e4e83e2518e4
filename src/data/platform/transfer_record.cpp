/*
 * Converts a download's kept record to and from JSON. Sizes travel as JSON numbers and validators
 * as Latin-1 strings. fromJson refuses a record without a name, or without an https URL that has a
 * host. Bad sizes are clamped instead of refused.
 */
#include "transfer_record.h"

#include <QJsonValue>

namespace orvel {

QJsonObject TransferRecord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("name"), name},
        {QStringLiteral("folder"), folder},
        {QStringLiteral("stagingPath"), stagingPath},
        {QStringLiteral("held"), double(held)},
        {QStringLiteral("total"), double(total)},
        {QStringLiteral("etag"), QString::fromLatin1(etag)},
        {QStringLiteral("lastModified"), QString::fromLatin1(lastModified)},
    };
}

std::optional<TransferRecord> TransferRecord::fromJson(const QJsonObject &json)
{
    TransferRecord r;
    r.url = QUrl(json.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    r.name = json.value(QStringLiteral("name")).toString();
    if (!r.url.isValid() || r.url.scheme() != QLatin1String("https") || r.url.host().isEmpty() || r.name.isEmpty())
        return std::nullopt;
    r.folder = json.value(QStringLiteral("folder")).toString();
    r.stagingPath = json.value(QStringLiteral("stagingPath")).toString();
    r.held = qint64(json.value(QStringLiteral("held")).toDouble(0));
    r.total = qint64(json.value(QStringLiteral("total")).toDouble(-1));
    // A missing or negative held reads as 0. A total below -1 reads as -1, meaning unknown.
    if (r.held < 0)
        r.held = 0;
    if (r.total < -1)
        r.total = -1;
    r.etag = json.value(QStringLiteral("etag")).toString().toLatin1();
    r.lastModified = json.value(QStringLiteral("lastModified")).toString().toLatin1();
    return r;
}

} // namespace orvel
