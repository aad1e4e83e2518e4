#pragma once

#include "follow/follow_store.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>

namespace orvel {

class AppSettings;
class FollowChecker;
class Notifier;

// Announces each new episode of what the listener follows as a desktop
// notification ("晨曦灵粮 有新节目：第一讲 饶恕的力量", in the listener's script),
// unless the listener turned these off; a click on one asks for the episode.
class FollowAnnouncer : public QObject {
    Q_OBJECT
public:
    // `settings` may be null: every episode is announced, in Simplified.
    FollowAnnouncer(FollowChecker *checker, Notifier *notifier, AppSettings *settings, QObject *parent = nullptr);

    // The announcement's text, in the catalogue's own script.
    [[nodiscard]] static QString announcement(const FollowedItem &item, const Song &episode);

    void announce(const FollowedItem &item, const Song &episode);

signals:
    // The listener clicked an announcement.
    void openRequested(const orvel::FollowedItem &item, const orvel::Song &episode);

private:
    QPointer<Notifier> m_notifier;
    QPointer<AppSettings> m_settings;
    // What each notification still on the desktop opens (the latest few).
    QHash<QString, std::pair<FollowedItem, Song>> m_opens;
    QList<QString> m_order;
    int m_next = 0;
};

} // namespace orvel
