#include "engine_setup.h"

#include "quick/image_network_factory.h"
#include "quick/qr_code.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace orvel {

void setUpEngine(QQmlEngine &engine)
{
    // Before the first Quick Controls type loads; later calls change nothing.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QStringLiteral("qrc:/"));
    // One factory for every engine of the process: it holds no state of its
    // own, and the engine does not own it.
    static ImageNetworkFactory images;
    engine.setNetworkAccessManagerFactory(&images);
    // The share dialog's QR code: image://qr/<percent-encoded link>.
    engine.addImageProvider(QrImageProvider::kId, new QrImageProvider);
}

} // namespace orvel
