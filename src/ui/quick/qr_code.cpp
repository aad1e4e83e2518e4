/*
 * Turns bytes into a QR code with libqrencode and draws it as a grayscale image: each dark module
 * becomes a black square of scale pixels, inside a white border kQuietZone modules wide.
 * qrCodeImage does this directly and throws on failure. QrImageProvider decodes a QML image id to
 * text, fits the scale to the requested size, and logs a failure instead of throwing, returning a
 * null image.
 */
#include "qr_code.h"

#include "platform/console.h"

#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <memory>

#include <qrencode.h>

namespace orvel {

namespace {

constexpr int kQuietZone = 4;
constexpr int kDefaultPixels = 256;
constexpr int kMaxPixels = 2048;

using Code = std::unique_ptr<QRcode, void (*)(QRcode *)>;

Code encode(const QByteArray &data)
{
    // Cleared so that an ERANGE seen after a null result comes from this call and not from an
    // earlier one.
    errno = 0;
    Code code(QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                                QR_ECLEVEL_M),
              QRcode_free);
    if (!code)
        throw QrCodeError(errno == ERANGE ? "text too long for a QR code" : "QR code could not be made");
    return code;
}

int modulesWithQuietZone(const Code &code)
{
    return code->width + 2 * kQuietZone;
}

QImage render(const Code &code, int scale)
{
    scale = std::max(scale, 1);
    const int side = modulesWithQuietZone(code) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of each module byte marks the module dark.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                uchar *line = image.scanLine((y + kQuietZone) * scale + dy);
                for (int dx = 0; dx < scale; ++dx)
                    line[(x + kQuietZone) * scale + dx] = 0;
            }
        }
    }
    return image;
}

} // namespace

QImage qrCodeImage(const QByteArray &data, int scale)
{
    return render(encode(data), scale);
}

QString QrImageProvider::textOfId(const QString &id)
{
    return QUrl::fromPercentEncoding(id.toUtf8());
}

QImage QrImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QByteArray text = textOfId(id).toUtf8();
    int wanted = kDefaultPixels;
    if (requestedSize.width() > 0 || requestedSize.height() > 0)
        wanted = std::max(requestedSize.width(), requestedSize.height());
    wanted = std::min(wanted, kMaxPixels);
    QImage image;
    try {
        const Code code = encode(text);
        // Integer division keeps whole pixels per module: a 25-module code plus 8 quiet modules is
        // 33, so 256 gives scale 7 and a 231-pixel image; render raises a scale of 0 to 1.
        image = render(code, wanted / modulesWithQuietZone(code));
    } catch (const QrCodeError &e) {
        console(QStringLiteral("no QR code: ") + QString::fromUtf8(e.what()));
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace orvel
