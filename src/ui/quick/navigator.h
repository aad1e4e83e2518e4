#pragma once

#include "config/router.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace orvel {

// The route result reaches QML as a value type, and the page names as `Pages`.
struct RoutePageForeign {
    Q_GADGET
    QML_FOREIGN(orvel::RoutePage)
    QML_VALUE_TYPE(routePage)
};
namespace PagesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(orvel::Pages)
QML_NAMED_ELEMENT(Pages)
} // namespace PagesForeign

// The one way pages open and close. Pages hand it a page name (through the
// route table) or a page with its inputs; it decides where the page goes: the
// home page replaces the splash that led to it, an unknown name opens the empty
// page, a name that cannot be read opens nothing and says so, and everything
// else is pushed. Back goes through it too, and the page on top may refuse it.
//
// It acts on the page stack attached last (the window's; a test's own while
// it lives). The stack draws the pages: it has `place(page, properties,
// replace)` and `popPage()` (PageStack.qml).
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The stack pages go on: the last one attached that is still there.
    Q_PROPERTY(QQuickItem *stack READ stack NOTIFY stackChanged)
public:
    // No default constructor: QML would make its own instance with one.
    explicit Navigator(QObject *parent);

    // The app root's one navigator, with C++ ownership.
    static Navigator *create(QQmlEngine *, QJSEngine *engine);

    // Never throws: a handler's failure comes back as `error`, without a page.
    Q_INVOKABLE orvel::RoutePage resolve(const QString &name) const;
    // A link as given on the command line (a page name or a web-application
    // link); a link that is neither gives no page and an error.
    Q_INVOKABLE orvel::RoutePage resolveLink(const QString &link) const;

    // A page name; `overrides` replace the route's own inputs (the small record
    // opens "/play" without playing on open).
    Q_INVOKABLE void open(const QString &name, const QVariantMap &overrides = {});
    // A link from outside: a link that leads to no page opens nothing and says so.
    Q_INVOKABLE bool openLink(const QString &link);
    // A page with its inputs.
    Q_INVOKABLE void show(orvel::Pages::Page page, const QVariantMap &inputs = {});
    // Back, unless the page on top refuses it (its `backRequested()` says true)
    // or a page change is still running.
    Q_INVOKABLE void back();

    Q_INVOKABLE void attach(QQuickItem *stack);
    Q_INVOKABLE void detach(QQuickItem *stack);
    [[nodiscard]] QQuickItem *stack() const;

signals:
    void stackChanged();
    void toastRequested(const QString &text, int durationMs);

private:
    void place(Page page, const QVariantMap &properties);

    std::vector<QPointer<QQuickItem>> m_stacks;
};

} // namespace orvel
