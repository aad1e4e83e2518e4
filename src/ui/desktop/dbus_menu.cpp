/*
 * Serves a one-level menu over D-Bus. DBusMenu holds the items and a revision number; its adaptor
 * answers the bus's layout, property and event calls from those items, treating id 0 as a root
 * whose children are all the items. setItems and setLabel emit signals that the adaptor sends on
 * as bus signals, and clicks come back as triggered(id). The streaming operators and the one-time
 * type registration, done in the constructor, let QtDBus carry the layout, property and event
 * structures.
 */
#include "dbus_menu.h"

#include <QDBusMetaType>
#include <algorithm>
#include <mutex>

namespace orvel {

namespace {

constexpr int kRootId = 0;

// An empty name list means every property; otherwise only names that exist are kept. For example,
// {"label","icon"} asked of a separator gives an empty map.
QVariantMap filtered(const QVariantMap &all, const QStringList &names)
{
    if (names.isEmpty())
        return all;
    QVariantMap out;
    for (const QString &name : names)
        if (all.contains(name))
            out.insert(name, all.value(name));
    return out;
}

} // namespace

DBusMenu::DBusMenu(QObject *parent) : QObject(parent)
{
    registerDBusMenuTypes();
    new DBusMenuAdaptor(this);
}

void DBusMenu::setItems(const QList<Item> &items)
{
    m_items = items;
    // The revision is increased before the signal, so the signal and later GetLayout replies carry
    // the same new number; the root id says the whole list changed.
    emit layoutChanged(++m_revision, kRootId);
}

void DBusMenu::setLabel(int id, const QString &label)
{
    for (Item &item : m_items) {
        // Emits only when the label really changes, and updates every item with that id.
        if (item.id == id && item.label != label) {
            item.label = label;
            emit propertiesChanged(id, {{QStringLiteral("label"), label}});
        }
    }
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayoutItem &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    // Children go out as an array of variants, each wrapping a layout item, so nesting passes
    // through QDBusVariant.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayoutItem &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    item.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        const QVariant value = child.variant();
        DBusMenuLayoutItem childItem;
        // A child read from the bus arrives as a QDBusArgument still to be read; a value built in
        // this process already holds the structure.
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> childItem;
        else
            childItem = value.value<DBusMenuLayoutItem>();
        item.children << childItem;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemKeys &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemKeys &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

void registerDBusMenuTypes()
{
    // call_once makes the registration happen once, even when several menus are built or they are
    // built on different threads.
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        qDBusRegisterMetaType<QList<int>>();
    });
}

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenu *menu) : QDBusAbstractAdaptor(menu), m_menu(menu)
{
    connect(menu, &DBusMenu::layoutChanged, this, &DBusMenuAdaptor::LayoutUpdated);
    connect(menu, &DBusMenu::propertiesChanged, this, [this](int id, const QVariantMap &properties) {
        // The second list, of removed properties, is always empty.
        emit ItemsPropertiesUpdated({DBusMenuItemProperties{id, properties}}, {});
    });
}

bool DBusMenuAdaptor::has(int id) const
{
    return id == kRootId || std::any_of(m_menu->items().begin(), m_menu->items().end(),
                                        [id](const DBusMenu::Item &item) { return item.id == id; });
}

QVariantMap DBusMenuAdaptor::propertiesOf(int id, const QStringList &names) const
{
    QVariantMap all;
    if (id == kRootId) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return filtered(all, names);
    }
    for (const DBusMenu::Item &item : m_menu->items()) {
        if (item.id != id)
            continue;
        // An empty label makes the item a separator, with no label or enabled flag; every known
        // item reports visible. An unknown id gives an empty map.
        if (item.label.isEmpty()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), item.label);
            all.insert(QStringLiteral("enabled"), item.enabled);
        }
        all.insert(QStringLiteral("visible"), true);
    }
    return filtered(all, names);
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                orvel::DBusMenuLayoutItem &layout)
{
    layout = DBusMenuLayoutItem{parentId, propertiesOf(parentId, propertyNames), {}};
    // One level: only the root has children.
    if (parentId == kRootId && recursionDepth != 0) {
        for (const DBusMenu::Item &item : m_menu->items())
            layout.children << DBusMenuLayoutItem{item.id, propertiesOf(item.id, propertyNames), {}};
    }
    // The revision lets the caller match this layout against LayoutUpdated signals.
    return m_menu->revision();
}

QList<DBusMenuItemProperties> DBusMenuAdaptor::GetGroupProperties(const QList<int> &ids,
                                                                  const QStringList &propertyNames)
{
    QList<DBusMenuItemProperties> out;
    // Unknown ids are left out without being reported.
    for (int id : ids)
        if (has(id))
            out << DBusMenuItemProperties{id, propertiesOf(id, propertyNames)};
    return out;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString &name)
{
    // An unknown id or property name gives an invalid variant.
    return QDBusVariant(propertiesOf(id, {name}).value(name));
}

void DBusMenuAdaptor::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    // Only a "clicked" event on a known item other than the root is acted on; every other event is
    // ignored.
    if (eventId == QLatin1String("clicked") && id != kRootId && has(id))
        emit m_menu->triggered(id);
}

QList<int> DBusMenuAdaptor::EventGroup(const QList<DBusMenuEvent> &events)
{
    QList<int> errors;
    for (const DBusMenuEvent &event : events) {
        if (has(event.id))
            Event(event.id, event.eventId, event.data, event.timestamp);
        else
            errors << event.id;
    }
    return errors;
}

bool DBusMenuAdaptor::AboutToShow(int)
{
    // False: nothing changes before the menu opens, so the caller need not fetch the layout again.
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    for (int id : ids)
        if (!has(id))
            idErrors << id;
    // No item needs updating; only unknown ids are reported, through idErrors.
    return {};
}

} // namespace orvel
