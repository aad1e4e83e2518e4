#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orvel {

// A menu as the desktop's panels read it over the session bus
// (com.canonical.dbusmenu): the tray icon's menu without Qt Widgets. Items are
// plain labels and separators, one level deep.
class DBusMenu : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPath = "/MenuBar";

    struct Item {
        int id = 0;
        QString label; // empty: a separator
        bool enabled = true;
    };

    explicit DBusMenu(QObject *parent = nullptr);

    void setItems(const QList<Item> &items);
    // Changes one item's label (the panel is told).
    void setLabel(int id, const QString &label);
    [[nodiscard]] const QList<Item> &items() const { return m_items; }
    [[nodiscard]] uint revision() const { return m_revision; }

signals:
    // The listener chose an item.
    void triggered(int id);

    // What the adaptor tells the bus.
    void layoutChanged(uint revision, int parent);
    void propertiesChanged(int id, const QVariantMap &properties);

private:
    QList<Item> m_items;
    uint m_revision = 1;
};

// The wire forms of the menu protocol.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
struct DBusMenuItemKeys {
    int id = 0;
    QStringList properties;
};
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayoutItem &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayoutItem &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemProperties &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemProperties &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemKeys &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemKeys &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event);

// Registers the wire forms with QtDBus (once per process).
void registerDBusMenuTypes();

class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenu *menu);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // Types spelt out in full: QtDBus finds a slot's argument types by name.
public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                   orvel::DBusMenuLayoutItem &layout);
    QList<orvel::DBusMenuItemProperties> GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const QList<orvel::DBusMenuEvent> &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

signals:
    void ItemsPropertiesUpdated(const QList<orvel::DBusMenuItemProperties> &updatedProps,
                                const QList<orvel::DBusMenuItemKeys> &removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    [[nodiscard]] QVariantMap propertiesOf(int id, const QStringList &names) const;
    [[nodiscard]] bool has(int id) const;
    DBusMenu *m_menu;
};

} // namespace orvel

Q_DECLARE_METATYPE(orvel::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(orvel::DBusMenuItemProperties)
Q_DECLARE_METATYPE(orvel::DBusMenuItemKeys)
Q_DECLARE_METATYPE(orvel::DBusMenuEvent)
