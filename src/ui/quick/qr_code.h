#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <stdexcept>

namespace orvel {

class QrCodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The QR code of some bytes (medium error correction): black modules on white
// with the standard quiet zone of four modules, each module `scale` pixels.
// Throws QrCodeError when the data does not fit in a QR code.
[[nodiscard]] QImage qrCodeImage(const QByteArray &data, int scale = 4);

// Serves "image://qr/<percent-encoded text>" to QML: the QR code of the text,
// as close to the requested size as whole pixels per module allow. Add it to an
// engine with engine.addImageProvider(QrImageProvider::kId, new QrImageProvider).
class QrImageProvider : public QQuickImageProvider {
public:
    static inline const QString kId = QStringLiteral("qr");

    QrImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The text an image id stands for (the id may arrive partly decoded).
    [[nodiscard]] static QString textOfId(const QString &id);
};

} // namespace orvel
