#include "app/my_app.h"
#include "app/orvel_repository.h"
#include "platform/console.h"
#include "platform/network_access.h"
#include "platform/qr_code.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orvel"));
    QGuiApplication::setOrganizationName(QStringLiteral("orvel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvel"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // Platform services before the first frame; a failure is reported, not fatal.
    if (!orvel::NetworkAccess::installTrustedCaFile())
        orvel::console(QStringLiteral("continuing without the extra trusted CA file"));

    auto repository = std::make_shared<orvel::OrvelRepository>();
    orvel::MyApp root(repository);

    orvel::CachedNetworkAccessFactory imageNetwork;
    QQmlApplicationEngine engine;
    engine.setNetworkAccessManagerFactory(&imageNetwork);
    // The share dialog's QR code: image://qr/<percent-encoded link>.
    engine.addImageProvider(orvel::QrImageProvider::kId, new orvel::QrImageProvider);
    engine.addImportPath(QStringLiteral("qrc:/"));
    orvel::registerQmlTypes(&root);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    return QGuiApplication::exec();
}
