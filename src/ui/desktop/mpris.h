/*
 * Declares the MPRIS bridge. Mpris holds the SongModel, computes every value the bus reads, and
 * owns registration. Two adaptors expose org.mpris.MediaPlayer2 and its Player interface by
 * forwarding property reads and method calls through their Mpris pointer. The adaptors keep no
 * playback state of their own.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace orvel {

class SongModel;

// Media keys and the desktop's media controls: the queue and its player on
// the session bus as "org.mpris.MediaPlayer2.orvel". Everything goes through
// the same SongModel the screens use.
class Mpris : public QObject {
    Q_OBJECT
public:
    // The name is registered after the object at kPath, and the destructor releases it only if
    // registration succeeded.
    static constexpr const char *kService = "org.mpris.MediaPlayer2.orvel";
    static constexpr const char *kPath = "/org/mpris/MediaPlayer2";

    // The model may be null: the adaptors are still made, but nothing is connected and every
    // capability reads false.
    explicit Mpris(SongModel *model, QObject *parent = nullptr);
    ~Mpris() override;

    // Registers on the session bus; false (and one console line) without one.
    bool registerOnSessionBus();

    // The adaptors act on the model through this accessor; it reads null once the model is
    // destroyed, because the model is held in a QPointer.
    [[nodiscard]] SongModel *model() const { return m_model; }
    [[nodiscard]] QString playbackStatus() const;
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] qint64 positionUs() const;
    [[nodiscard]] bool canGoNext() const;
    [[nodiscard]] bool canGoPrevious() const;
    [[nodiscard]] bool canPlay() const;
    [[nodiscard]] bool canSeek() const;
    [[nodiscard]] QDBusObjectPath trackId() const;

signals:
    // The listener asked for the window (Raise).
    void raiseRequested();
    // Carries the position in microseconds once a seek finishes; the player adaptor re-emits it on
    // the bus as Seeked.
    void seeked(qint64 positionUs);

private:
    // Sends org.freedesktop.DBus.Properties.PropertiesChanged for the named properties, using the
    // values held in m_announced.
    void propertiesChanged(const QString &interface, const QStringList &names);
    void notifyPlayer();

    QPointer<SongModel> m_model;
    // Set only after both the object and the service register; it gates every notification and the
    // destructor's unregistering.
    bool m_registered = false;
    // What the bus last heard, so only real changes are announced.
    QVariantMap m_announced;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // Parented to the Mpris object, so it is exported along with it on the same path.
    explicit MprisRootAdaptor(Mpris *parent);
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Orvel"); }
    QString desktopEntry() const { return QStringLiteral("orvel"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }
public slots:
    void Raise();
    void Quit();

private:
    Mpris *m_mpris;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(Mpris *parent);
    // Each property read forwards to Mpris, so it reflects the model at the moment of the call.
    QString playbackStatus() const { return m_mpris->playbackStatus(); }
    double rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap metadata() const { return m_mpris->metadata(); }
    double volume() const { return 1.0; }
    void setVolume(double) {}
    qlonglong position() const { return m_mpris->positionUs(); }
    bool canGoNext() const { return m_mpris->canGoNext(); }
    bool canGoPrevious() const { return m_mpris->canGoPrevious(); }
    bool canPlay() const { return m_mpris->canPlay(); }
    bool canSeek() const { return m_mpris->canSeek(); }
    bool canControl() const { return true; }
public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs);
    // OpenUri does nothing; SupportedUriSchemes is empty to match.
    void OpenUri(const QString &) {}
signals:
    void Seeked(qlonglong positionUs);

private:
    Mpris *m_mpris;
};

} // namespace orvel
