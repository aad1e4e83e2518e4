#include "my_app.h"

#include "blocs/abp_mark_bloc.h"
#include "blocs/abp_mark_bloc_object.h"
#include "config/application.h"
#include "config/routes.h"
#include "platform/assets.h"
#include "platform/console.h"

#include <QQmlEngine>

namespace orvel {

namespace {
MyApp *g_instance = nullptr;
}

MyApp::MyApp(std::shared_ptr<OrvelRepository> repository, QObject *parent)
    : QObject(parent), m_repository(std::move(repository))
{
    g_instance = this;
    auto router = std::make_shared<Router>();
    Routes::configureRoutes(*router);
    Application::setRouter(std::move(router));
}

MyApp::~MyApp()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MyApp *MyApp::instance()
{
    return g_instance;
}

std::shared_ptr<AbpMarkBloc> MyApp::abpMarkBloc()
{
    if (!m_abpMarkBloc)
        m_abpMarkBloc = AbpMarkBloc::create();
    return m_abpMarkBloc;
}

AbpMarkBlocObject *MyApp::abpMarkBlocObject()
{
    if (!m_abpMarkBlocObject) {
        m_abpMarkBlocObject = new AbpMarkBlocObject(abpMarkBloc(), this);
        QQmlEngine::setObjectOwnership(m_abpMarkBlocObject, QQmlEngine::CppOwnership);
    }
    return m_abpMarkBlocObject;
}

QVariantMap MyApp::resolvePage(const QString &name) const
{
    QVariantMap out;
    try {
        const RoutePage page = Application::router()->resolve(name);
        out[QStringLiteral("page")] =
            page.page.isEmpty() ? QString() : QStringLiteral("qrc:/qml/") + page.page;
        out[QStringLiteral("properties")] = page.properties;
    } catch (...) {
        const QString error = describeError(std::current_exception());
        console(QStringLiteral("cannot open ") + name + QStringLiteral(": ") + error);
        out[QStringLiteral("page")] = QString();
        out[QStringLiteral("error")] = error;
    }
    return out;
}

QString MyApp::assetPath(const QString &name) const
{
    return Assets::path(name);
}

void MyApp::showToast(const QString &text, int durationMs, const QColor &textColor, const QColor &backgroundColor,
                      int fontSize)
{
    emit toastRequested(text, durationMs, textColor, backgroundColor, fontSize);
}

void registerQmlTypes(MyApp *app)
{
    QQmlEngine::setObjectOwnership(app, QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance("Orvel", 1, 0, "MyApp", app);
    qmlRegisterUncreatableType<AbpMarkBlocObject>("Orvel", 1, 0, "AbpMarkBlocObject",
                                                  QStringLiteral("owned by MyApp"));
    qmlRegisterUncreatableType<BlocObject>("Orvel", 1, 0, "BlocObject", QStringLiteral("made by C++"));
}

} // namespace orvel
