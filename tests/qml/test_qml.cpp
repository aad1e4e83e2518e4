#include "app/my_app.h"
#include "app/orvel_repository.h"
#include "config/global_cdn_config.h"
#include "test_https_server.h"

#include <QQmlEngine>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QtQuickTest>

using orvel::test::TestHttpsServer;

// Screens run against a test server whose configuration host never answers,
// with a throw-away preference store.
class Setup : public QObject {
    Q_OBJECT
public:
    Setup()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("ORVEL_PREFS_DIR", m_prefs.path().toUtf8());
        TestHttpsServer::trustDefaultCa();
        m_server = std::make_unique<TestHttpsServer>();
        TestHttpsServer::Response silent;
        silent.noAnswer = true;
        m_server->onGet("/config/default/orvl-cdn-r2-version.json", silent);
        qputenv("ORVEL_HOSTS", m_server->base().toUtf8());
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (!m_app) {
            m_app = std::make_unique<orvel::MyApp>(std::make_shared<orvel::OrvelRepository>());
            orvel::registerQmlTypes(m_app.get());
        }
        engine->addImportPath(QStringLiteral("qrc:/"));
    }
    void cleanupTestCase() { m_server.reset(); }

private:
    QTemporaryDir m_prefs;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<orvel::MyApp> m_app;
};

QUICK_TEST_MAIN_WITH_SETUP(orvel_qml, Setup)
#include "test_qml.moc"
