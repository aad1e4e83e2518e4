/*
 * Opens pages by name or link on the QML page stack. The application router resolves each name to
 * a page and its properties, and the newest live stack that was attached receives it through its
 * `place` method. Resolving failures are written to the console and, when opening, turned into
 * toast requests. Back first asks the current page whether it refuses, then pops the page only
 * above the bottom one. The QML singleton is MyApp's navigator, kept under C++ ownership.
 */
#include "navigator.h"

#include "app/my_app.h"
#include "config/application.h"
#include "config/launch_link.h"
#include "platform/console.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <algorithm>

namespace orvel {

namespace {

const QString kCannotOpen = QStringLiteral("无法打开这个链接");

// Calls a page's `backRequested()` when it has one; true when it refused.
bool refusesBack(QObject *page)
{
    if (!page)
        return false;
    // Looked up by signature, so a page without a parameterless backRequested never refuses.
    const int index = page->metaObject()->indexOfMethod("backRequested()");
    if (index < 0)
        return false;
    const QMetaMethod method = page->metaObject()->method(index);
    // A QML function returns a variant unless its return type is declared.
    if (method.returnMetaType() == QMetaType::fromType<bool>()) {
        bool refused = false;
        method.invoke(page, Q_RETURN_ARG(bool, refused));
        return refused;
    }
    QVariant refused;
    method.invoke(page, Q_RETURN_ARG(QVariant, refused));
    return refused.toBool();
}

} // namespace

Navigator::Navigator(QObject *parent) : QObject(parent) {}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *engine)
{
    // Relies on MyApp existing when the QML engine first creates the singleton.
    Navigator *navigator = MyApp::instance()->navigator();
    // C++ ownership keeps the JS engine from deleting the object MyApp holds.
    engine->setObjectOwnership(navigator, QJSEngine::CppOwnership);
    return navigator;
}

RoutePage Navigator::resolve(const QString &name) const
{
    // A router exception becomes a RoutePage carrying the error, so callers check error instead of
    // catching.
    try {
        return Application::router()->resolve(name);
    } catch (...) {
        RoutePage failed;
        failed.error = describeError(std::current_exception());
        console(QStringLiteral("cannot open ") + name + QStringLiteral(": ") + failed.error);
        return failed;
    }
}

RoutePage Navigator::resolveLink(const QString &link) const
{
    const std::optional<QString> name = pageNameFromLink(link);
    if (!name) {
        console(QStringLiteral("cannot open ") + link + QStringLiteral(": not a page link"));
        RoutePage none;
        none.error = QStringLiteral("not a page link");
        return none;
    }
    return resolve(*name);
}

void Navigator::open(const QString &name, const QVariantMap &overrides)
{
    const RoutePage route = resolve(name);
    // A route that fails to resolve shows a 2-second toast. A route that resolves but opens no
    // page places Page::Empty instead.
    if (!route.error.isEmpty()) {
        emit toastRequested(kCannotOpen, 2000);
        return;
    }
    if (!route.opens()) {
        place(Page::Empty, {});
        return;
    }
    QVariantMap properties = route.properties;
    // Overrides replace the route's properties that have the same key.
    properties.insert(overrides);
    place(route.page, properties);
}

bool Navigator::openLink(const QString &link)
{
    const RoutePage route = resolveLink(link);
    // Unlike open, a failure and a route that opens nothing are treated alike here, with a
    // 3-second toast.
    if (!route.opens()) {
        emit toastRequested(kCannotOpen, 3000);
        return false;
    }
    place(route.page, route.properties);
    return true;
}

void Navigator::show(Page page, const QVariantMap &inputs)
{
    if (page == Page::None)
        return;
    place(page, inputs);
}

void Navigator::back()
{
    QQuickItem *target = stack();
    if (!target)
        return;
    // The page on top can veto back; then nothing is popped.
    if (refusesBack(target->property("currentItem").value<QObject *>()))
        return;
    // The stack keeps a Back pressed during a page's slide for when it ends.
    if (target->property("depth").toInt() > 1)
        QMetaObject::invokeMethod(target, "popPage");
}

void Navigator::attach(QQuickItem *stack)
{
    if (!stack)
        return;
    // Dead entries and an earlier entry for the same stack are removed, so re-attaching a stack
    // moves it to the top.
    std::erase_if(m_stacks, [stack](const QPointer<QQuickItem> &s) { return !s || s == stack; });
    m_stacks.emplace_back(stack);
    emit stackChanged();
}

void Navigator::detach(QQuickItem *stack)
{
    QQuickItem *before = this->stack();
    std::erase_if(m_stacks, [stack](const QPointer<QQuickItem> &s) { return !s || s == stack; });
    // stackChanged is emitted only when the stack in use changed.
    if (this->stack() != before)
        emit stackChanged();
}

QQuickItem *Navigator::stack() const
{
    // The newest stack still alive receives pages.
    for (auto it = m_stacks.rbegin(); it != m_stacks.rend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

void Navigator::place(Page page, const QVariantMap &properties)
{
    QQuickItem *target = stack();
    if (!target) {
        console(QStringLiteral("no page stack to open a page on"));
        return;
    }
    // The home page takes the splash's place, so back never returns there;
    // opened over any other page it is pushed like every page.
    const auto *top = target->property("currentItem").value<QObject *>();
    // Only home over the splash page replaces the current page.
    const bool replace = page == Page::Home && top && top->objectName() == QLatin1String("splashPage");
    // Arguments go as QVariants to match the untyped parameters of the QML function.
    QMetaObject::invokeMethod(target, "place", Q_ARG(QVariant, QVariant::fromValue(int(page))),
                              Q_ARG(QVariant, properties), Q_ARG(QVariant, replace));
}

} // namespace orvel
