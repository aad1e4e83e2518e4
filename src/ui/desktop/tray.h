#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QDBusServiceWatcher;
class QQmlEngine;
class QJSEngine;

namespace orvel {

class DBusMenu;

// The tray icon with its menu (播放/暂停, 下一首, 显示窗口, 退出), spoken over
// the session bus as a status notifier item (org.kde.StatusNotifierItem, its
// menu as com.canonical.dbusmenu), which the panels of KDE, GNOME (with its
// tray extension), Xfce and the others read. QSystemTrayIcon would need Qt
// Widgets and QApplication, about 3 MiB more resident memory for one icon.
//
// `available` is true only while a tray host shows it: a status notifier
// watcher took the icon and a host is registered with it. The window never
// hides into a tray that is not there.
class Tray : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    // The menu's first item reads 暂停 while playing, 播放 otherwise.
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    // The icon's tooltip under "Orvel" (the episode playing, say).
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)
public:
    static constexpr const char *kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char *kWatcherPath = "/StatusNotifierWatcher";
    static constexpr const char *kItemPath = "/StatusNotifierItem";
    enum MenuItem { PlayPause = 1, Next = 2, ShowWindow = 3, Separator = 4, Quit = 5 };

    // On the session bus; nothing is offered before start(). No default
    // constructor: QML (Qt 6.4) would make its own instance with one instead
    // of asking create() for the application's.
    explicit Tray(QObject *parent);
    Tray(const QDBusConnection &bus, QObject *parent = nullptr);
    ~Tray() override;

    // Offers the icon on the bus and looks for a tray to show it.
    void start();

    // The application's one tray (made by main), for QML's singleton.
    static Tray *instance();
    static Tray *create(QQmlEngine *, QJSEngine *engine);

    [[nodiscard]] bool available() const { return m_available; }
    [[nodiscard]] bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    [[nodiscard]] QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &text);
    // The name this icon has on the bus.
    [[nodiscard]] QString serviceName() const { return m_serviceName; }

    // The window is hidden into the tray: true the first time ever (the
    // window then says where it went), false from then on.
    Q_INVOKABLE bool takeFirstHide();

    // For the item's adaptor.
    void activate() { emit showWindowRequested(); }
    void secondaryActivate() { emit playPauseRequested(); }

signals:
    void availableChanged();
    void playingChanged();
    void toolTipChanged();
    void playPauseRequested();
    void nextRequested();
    void showWindowRequested();
    void quitRequested();

private slots:
    void readHostRegistered();

private:
    void registerWithWatcher();
    void setAvailable(bool available);
    void watcherGone();

    QDBusConnection m_bus;
    DBusMenu *m_menu = nullptr;
    QDBusServiceWatcher *m_watcherWatch = nullptr;
    QString m_serviceName;
    bool m_onSessionBus = false;
    bool m_started = false;
    bool m_exported = false;
    bool m_registered = false; // the watcher took the icon
    bool m_available = false;
    bool m_playing = false;
    QString m_toolTip;
    quint64 m_attempt = 0; // answers to an older registration are dropped
};

// The wire forms of the item's pictures and tooltip.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb; // 32-bit ARGB, network byte order
};
struct SniToolTip {
    QString iconName;
    QList<SniPixmap> pixmaps;
    QString title;
    QString text;
};
QDBusArgument &operator<<(QDBusArgument &argument, const SniPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &toolTip);

class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<orvel::SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(QList<orvel::SniPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(QList<orvel::SniPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(orvel::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    explicit StatusNotifierItemAdaptor(Tray *tray);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("orvel"); }
    QString title() const { return QStringLiteral("Orvel"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return QStringLiteral("orvel"); }
    QList<SniPixmap> iconPixmap() const;
    QString emptyText() const { return {}; }
    QList<SniPixmap> noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    Tray *m_tray;
};

} // namespace orvel

Q_DECLARE_METATYPE(orvel::SniPixmap)
Q_DECLARE_METATYPE(orvel::SniToolTip)
