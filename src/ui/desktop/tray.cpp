/*
 * Offers the application as a StatusNotifierItem tray icon with a DBusMenu. A Tray owns the menu
 * and the item adaptor, and start() exports both objects and a per-item bus name before
 * registering with the watcher. A service watcher re-registers when a new watcher appears and
 * marks the tray unavailable when it leaves. Host signals trigger a re-read of
 * IsStatusNotifierHostRegistered, which drives available. m_attempt acts as a generation counter
 * so that replies from earlier registrations are dropped. The first Tray is shared with QML
 * through instance() and create(), and the adaptor serves icon, tooltip and menu path and forwards
 * activation.
 */
#include "tray.h"

#include "dbus_menu.h"
#include "platform/console.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QtEndian>
#include <atomic>
#include <mutex>

namespace orvel {

namespace {

// Set by the first Tray constructed and cleared when that Tray is destroyed.
Tray *g_instance = nullptr;

const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// The application's icon (packaging/orvel.svg), drawn: a record on a dark
// ground with a small cross in its label. For panels that cannot find the
// installed icon by name (a run from the build tree).
QImage drawIcon(int size)
{
    // Drawn in a 128-unit design space and scaled; at size 32 the factor is 0.25, so the rounded
    // square from 4 to 124 covers 1 to 31.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x12, 0x12, 0x12));
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 26, 26);
    p.setBrush(QColor(0x1d, 0x1d, 0x1d));
    p.setPen(QPen(QColor(0x26, 0xa6, 0x9a), 4));
    p.drawEllipse(QPointF(64, 64), 50, 50);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x2e, 0x2e, 0x2e), 2));
    p.drawEllipse(QPointF(64, 64), 40, 40);
    p.drawEllipse(QPointF(64, 64), 31, 31);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0xa6, 0x9a));
    p.drawEllipse(QPointF(64, 64), 20, 20);
    p.setBrush(QColor(0xf5, 0xf5, 0xf5));
    // The two bars cross at the centre (64, 64): the vertical one spans x 61–67 and y 52–76, the
    // horizontal one x 54–74 and y 59–65.
    p.drawRoundedRect(QRectF(61, 52, 6, 24), 1.5, 1.5);
    p.drawRoundedRect(QRectF(54, 59, 20, 6), 1.5, 1.5);
    return image;
}

// The item format wants ARGB32 in network byte order. Format_ARGB32 holds each pixel as a native
// 0xAARRGGBB word, so qToBigEndian yields the bytes A, R, G, B. A 22-pixel icon gives 22·22·4 =
// 1936 bytes.
SniPixmap pixmapOf(const QImage &image)
{
    SniPixmap out{image.width(), image.height(), {}};
    out.argb.resize(qsizetype(image.width()) * image.height() * 4);
    auto *target = reinterpret_cast<quint32 *>(out.argb.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            *target++ = qToBigEndian(line[x]);
    }
    return out;
}

void registerTypes()
{
    // call_once registers the types once per process, whichever Tray gets there first and from
    // whatever thread.
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<QList<SniPixmap>>();
        qDBusRegisterMetaType<SniToolTip>();
    });
}

QString newServiceName()
{
    static std::atomic<int> next{1};
    // Process id plus counter, so two Trays in one process get different bus names, such as
    // …-1234-1 and …-1234-2.
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(next++);
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const SniPixmap &pixmap)
{
    // Written as a structure of width, height and bytes; the reading operator must keep the same
    // order.
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &toolTip)
{
    argument.beginStructure();
    // Icon name, pixmap list, title and text, in the order the reading operator expects.
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

// The session bus is connected at start(), not before the first frame.
Tray::Tray(QObject *parent) : Tray(QDBusConnection(QString()), parent)
{
    // Tells start() to swap the empty placeholder connection for the session bus.
    m_onSessionBus = true;
}

Tray::Tray(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_serviceName(newServiceName())
{
    if (!g_instance)
        g_instance = this;
    registerTypes();
    m_menu = new DBusMenu(this);
    // Item ids are Tray's menu ids, which the triggered handler maps to signals; the separator has
    // no label.
    m_menu->setItems({{PlayPause, QStringLiteral("播放")},
                      {Next, QStringLiteral("下一首")},
                      {ShowWindow, QStringLiteral("显示窗口")},
                      {Separator, QString()},
                      {Quit, QStringLiteral("退出")}});
    connect(m_menu, &DBusMenu::triggered, this, [this](int id) {
        switch (id) {
        case PlayPause:
            emit playPauseRequested();
            break;
        case Next:
            emit nextRequested();
            break;
        case ShowWindow:
            emit showWindowRequested();
            break;
        case Quit:
            emit quitRequested();
            break;
        default:
            break;
        }
    });
    // Parented to this Tray, so registerObject with ExportAdaptors in start() exports it at the
    // item path.
    new StatusNotifierItemAdaptor(this);
}

void Tray::start()
{
    // std::exchange makes every call after the first return at once, even when the first found no
    // bus.
    if (std::exchange(m_started, true))
        return;
    if (m_onSessionBus)
        m_bus = QDBusConnection::sessionBus();
    if (!m_bus.isConnected())
        return;
    // && stops at the first failing registration; m_exported tells the destructor whether to
    // unregister.
    m_exported = m_bus.registerObject(QString::fromLatin1(kItemPath), this, QDBusConnection::ExportAdaptors) &&
                 m_bus.registerObject(QString::fromLatin1(DBusMenu::kPath), m_menu, QDBusConnection::ExportAdaptors) &&
                 m_bus.registerService(m_serviceName);
    if (!m_exported) {
        console(QStringLiteral("tray icon not offered: ") + m_bus.lastError().message());
        return;
    }
    m_watcherWatch = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), m_bus,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // An empty new owner means the watcher left the bus.
                if (newOwner.isEmpty())
                    watcherGone();
                else
                    registerWithWatcher(); // a new watcher knows nothing of this icon
            });
    const QString watcher = QString::fromLatin1(kWatcherService);
    const QString path = QString::fromLatin1(kWatcherPath);
    // Both host signals lead to the same re-read, so available follows the watcher's property
    // rather than the signal name.
    m_bus.connect(watcher, path, kWatcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(readHostRegistered()));
    m_bus.connect(watcher, path, kWatcherInterface, QStringLiteral("StatusNotifierHostUnregistered"), this,
                  SLOT(readHostRegistered()));
    // If no watcher exists yet, this fails and available becomes false; a watcher that appears
    // later triggers a new registration through the owner-change handler.
    registerWithWatcher();
}

Tray::~Tray()
{
    if (m_exported) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(QString::fromLatin1(kItemPath));
        m_bus.unregisterObject(QString::fromLatin1(DBusMenu::kPath));
    }
    if (g_instance == this)
        g_instance = nullptr;
}

Tray *Tray::instance()
{
    return g_instance;
}

Tray *Tray::create(QQmlEngine *, QJSEngine *engine)
{
    // Without the application's own (a Quick test): one of the engine's.
    Tray *tray = g_instance;
    if (!tray) {
        // Parented to the engine so it goes away with it; started at once because no application
        // code will start it.
        tray = new Tray(engine);
        tray->start();
    }
    // CppOwnership keeps the JavaScript engine from deleting a Tray that C++ code shares.
    engine->setObjectOwnership(tray, QJSEngine::CppOwnership);
    return tray;
}

void Tray::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    m_menu->setLabel(PlayPause, playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    emit playingChanged();
}

bool Tray::takeFirstHide()
{
    static const QString key = QStringLiteral("TRAY_HIDE_EXPLAINED");
    // Returns true only until the preference is set. When the store fails, it still returns true,
    // so the explanation can show again on a later run.
    try {
        const auto prefs = Preferences::open();
        if (prefs->getInt(key).value_or(0) != 0)
            return false;
        prefs->setInt(key, 1);
    } catch (...) {
        console(QStringLiteral("tray: preference not kept: ") + describeError(std::current_exception()));
    }
    return true;
}

void Tray::setToolTip(const QString &text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    emit toolTipChanged(); // the item's adaptor tells the bus (NewToolTip)
}

void Tray::registerWithWatcher()
{
    // Every registration gets a new number, and watcherGone() also raises it, so replies to
    // earlier calls no longer match.
    const quint64 attempt = ++m_attempt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                                       kWatcherInterface, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (attempt != m_attempt)
            return;
        // An error reply means no watcher answered the registration.
        m_registered = !w->isError();
        if (!m_registered) {
            setAvailable(false); // no watcher (yet): one may come later
            return;
        }
        readHostRegistered();
    });
}

void Tray::readHostRegistered()
{
    if (!m_registered)
        return;
    // Captured so a reply that arrives after watcherGone() or a re-registration is dropped.
    const quint64 attempt = m_attempt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get wraps the value in a variant, which is unwrapped through QDBusVariant below.
    call << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (attempt != m_attempt || !m_registered)
            return;
        const QDBusMessage reply = w->reply();
        // An error, an empty reply or a non-boolean value counts as no host.
        const bool host = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                          reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
        setAvailable(host);
    });
}

void Tray::watcherGone()
{
    ++m_attempt;
    m_registered = false;
    setAvailable(false);
}

void Tray::setAvailable(bool available)
{
    // availableChanged fires only on a real change, even though repeated replies call this.
    if (available == m_available)
        return;
    m_available = available;
    emit availableChanged();
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(Tray *tray) : QDBusAbstractAdaptor(tray), m_tray(tray)
{
    // Relays each tooltip change to the bus as the item's NewToolTip signal.
    connect(tray, &Tray::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
}

QList<SniPixmap> StatusNotifierItemAdaptor::iconPixmap() const
{
    // Static, so the three sizes are drawn once on first request and shared by all adaptors.
    static const QList<SniPixmap> pixmaps{pixmapOf(drawIcon(22)), pixmapOf(drawIcon(32)), pixmapOf(drawIcon(64))};
    return pixmaps;
}

SniToolTip StatusNotifierItemAdaptor::toolTip() const
{
    // Tooltip with the item's icon name, no pixmaps, a fixed title and the tray's current text.
    return SniToolTip{iconName(), {}, QStringLiteral("Orvel"), m_tray->toolTip()};
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const
{
    return QDBusObjectPath(QString::fromLatin1(DBusMenu::kPath));
}

// The click position is not used.
void StatusNotifierItemAdaptor::Activate(int, int)
{
    m_tray->activate();
}

void StatusNotifierItemAdaptor::SecondaryActivate(int, int)
{
    m_tray->secondaryActivate();
}

void StatusNotifierItemAdaptor::ContextMenu(int, int)
{
    // The host shows the exported menu itself.
}

// Scrolling over the icon is accepted and ignored.
void StatusNotifierItemAdaptor::Scroll(int, const QString &) {}

} // namespace orvel
