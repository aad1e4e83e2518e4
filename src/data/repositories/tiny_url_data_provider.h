#pragma once

#include <QString>

#include <QCoroTask>

namespace orvel {

// The short-link service: POST {"fullUrl": link} to "https://" + tinyUrl + "/".
class TinyUrlDataProvider {
public:
    // The short code of the link, or the link itself when the reply carries no
    // usable code (see TinyUrl::shortCodeFromReply). Throws HttpError when the
    // request fails; nothing is retried.
    QCoro::Task<QString> fetchTinyUrlRemote(QString fullUrl);

    // {"fullUrl": link}
    [[nodiscard]] static QByteArray requestBody(const QString &fullUrl);
};

} // namespace orvel
