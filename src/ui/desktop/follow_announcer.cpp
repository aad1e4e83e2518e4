/*
 * Posts one notification for each new episode the follows' checker reports, each under its own
 * key. It remembers which followed item and episode each key opens, so a click can emit
 * openRequested.
 */
#include "follow_announcer.h"

#include "app/app_settings.h"
#include "follow/follow_checker.h"
#include "notifier.h"

namespace orvel {

namespace {

// Notifications a desktop still shows are few; older keys are forgotten.
constexpr int kKeptOpens = 50;

} // namespace

FollowAnnouncer::FollowAnnouncer(FollowChecker *checker, Notifier *notifier, AppSettings *settings, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_settings(settings)
{
    if (checker)
        connect(checker, &FollowChecker::newEpisode, this, &FollowAnnouncer::announce);
    if (notifier) {
        connect(notifier, &Notifier::activated, this, [this](const QString &key) {
            // Keys that are no longer in m_opens are ignored, including keys dropped after 50
            // newer announcements.
            const auto it = m_opens.constFind(key);
            if (it != m_opens.constEnd())
                emit openRequested(it->first, it->second);
        });
    }
}

QString FollowAnnouncer::announcement(const FollowedItem &item, const Song &episode)
{
    const QString title = episode.title.value_or(episode.albumtitle.value_or(QString()));
    return item.name() + QStringLiteral(" 有新节目：") + title;
}

void FollowAnnouncer::announce(const FollowedItem &item, const Song &episode)
{
    if (!m_notifier || (m_settings && !m_settings->notifyFollowedPrograms()))
        return;
    const QString text = announcement(item, episode);
    // Keys run follow-1, follow-2 and so on, so each notification is distinct and none replaces
    // another.
    const QString key = QStringLiteral("follow-%1").arg(++m_next);
    m_opens.insert(key, {item, episode});
    m_order << key;
    // m_order holds keys oldest first; when the 51st key is added, the first is dropped from both
    // containers.
    while (m_order.size() > kKeptOpens)
        m_opens.remove(m_order.takeFirst());
    m_notifier->notify(m_settings ? m_settings->displayText(text) : text, QString(), key);
}

} // namespace orvel
