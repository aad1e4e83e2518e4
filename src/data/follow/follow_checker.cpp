/*
 * Reads each followed item's list one at a time, in rounds. checkNow fills m_queue from the store,
 * next takes the front item, and readOne awaits the reader, reports new episodes, then arms the
 * step timer for the next item. finishRound clears the round and rearms the round timer. m_round
 * numbers each round, so a result that arrives after stop or during a newer round is dropped. A
 * down network, whether the probe says so or a request goes unanswered, ends the round until
 * networkChanged fires or afterDown passes.
 */
#include "follow_checker.h"

#include "platform/console.h"
#include "platform/http.h"
#include "repositories/song_repository.h"

#include <QNetworkInformation>
#include <QPointer>

namespace orvel {

namespace {

// A presenter's shipped list: it never changes while the application runs.
constexpr qint64 kShippedListArtistId = 49;

// With no network information loaded the state is unknown, which counts as up, so requests still
// go out.
bool networkDownNow()
{
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return false;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return true;
    default:
        return false; // unknown, a site or the internet: try
    }
}

} // namespace

FollowChecker::FollowChecker(FollowStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    m_reader = &FollowChecker::readList;
    m_roundTimer.setSingleShot(true);
    m_stepTimer.setSingleShot(true);
    connect(&m_roundTimer, &QTimer::timeout, this, &FollowChecker::checkNow);
    connect(&m_stepTimer, &QTimer::timeout, this, &FollowChecker::next);
}

bool FollowChecker::watchSystemNetwork()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return false;
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info->supports(QNetworkInformation::Feature::Reachability))
        return false;
    // The probe is installed only when reachability is supported; otherwise m_networkDown stays as
    // it was.
    m_networkDown = &networkDownNow;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &FollowChecker::networkChanged);
    return true;
}

bool FollowChecker::checks(const FollowedItem &item)
{
    if (item.kind() == FollowKind::Album)
        return true;
    return item.id() != kLiveStreamArtistId && item.id() != kShippedListArtistId;
}

QCoro::Task<std::vector<Song>> FollowChecker::readList(FollowedItem item)
{
    SongRepository songs;
    if (const auto *artist = std::get_if<Artist>(&item.record)) {
        auto task = songs.fetchSongsRemote(*artist);
        co_return co_await std::move(task);
    }
    auto task = songs.fetchAlbumSongsRemote(item.id());
    co_return co_await std::move(task);
}

void FollowChecker::start()
{
    m_started = true;
    // Only arms the timer; the first round comes through checkNow after firstRound.
    m_roundTimer.start(m_timing.firstRound);
}

void FollowChecker::stop()
{
    m_started = false;
    m_roundTimer.stop();
    m_stepTimer.stop();
    m_queue.clear();
    // A request under way ends by itself, unheard.
    ++m_round;
    m_running = false;
}

void FollowChecker::checkNow()
{
    if (m_running)
        return;
    m_roundTimer.stop();
    // A new number makes any request still awaited from an earlier round fall silent.
    ++m_round;
    m_running = true;
    m_endedByNetwork = false;
    m_read = 0;
    m_queue.clear();
    for (FollowedItem &item : m_store.follows())
        if (checks(item))
            m_queue.push_back(std::move(item));
    // The first item is read at once; spacing applies only between items.
    next();
}

void FollowChecker::networkChanged()
{
    // Only a round that the network ended restarts here, and only while started; without a probe,
    // any change counts as the network being back.
    if (m_endedByNetwork && !m_running && m_started && !(m_networkDown && m_networkDown()))
        checkNow();
}

void FollowChecker::next()
{
    if (m_queue.empty()) {
        finishRound(false);
        return;
    }
    // Checked before every request, so a drop in the middle of a round ends it before the next
    // item.
    if (m_networkDown && m_networkDown()) {
        finishRound(true);
        return;
    }
    FollowedItem item = std::move(m_queue.front());
    m_queue.pop_front();
    readOne(std::move(item));
}

QCoro::Task<> FollowChecker::readOne(FollowedItem item)
{
    // self becomes null if the checker is destroyed during the await or inside a newEpisode slot;
    // round guards against stop or a newer round.
    QPointer<FollowChecker> self(this);
    const quint64 round = m_round;
    std::vector<Song> list;
    bool read = false;
    bool down = false;
    try {
        auto task = m_reader(item);
        list = co_await std::move(task);
        read = true;
    } catch (const HttpError &e) {
        // Other HTTP statuses only skip this item, and the round goes on.
        down = e.status() == 0; // no answer at all
        console(QStringLiteral("follows: the list of ") + item.name() + QStringLiteral(" not read: ") +
                QString::fromUtf8(e.what()));
    } catch (...) {
        console(QStringLiteral("follows: the list of ") + item.name() + QStringLiteral(" not read: ") +
                describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    if (round != m_round)
        co_return; // stopped (and maybe started again) meanwhile
    if (read) {
        ++m_read;
        // The item may have been unfollowed meanwhile: then nothing is new.
        const std::vector<Song> fresh = m_store.newEpisodes(item.kind(), item.id(), list);
        for (const Song &episode : fresh) {
            emit newEpisode(item, episode);
            if (!self)
                co_return;
        }
    }
    // A slot connected to newEpisode may have called stop, so the round is checked again before
    // the timers are touched.
    if (!self || round != m_round)
        co_return;
    if (down) {
        finishRound(true);
        co_return;
    }
    // After the last item the round finishes at once, with no spacing wait.
    if (m_queue.empty())
        finishRound(false);
    else
        m_stepTimer.start(m_timing.spacing);
}

void FollowChecker::finishRound(bool networkDown)
{
    m_running = false;
    m_endedByNetwork = networkDown;
    m_queue.clear();
    if (m_started)
        m_roundTimer.start(networkDown ? m_timing.afterDown : m_timing.interval);
    emit roundFinished(m_read, networkDown);
}

} // namespace orvel
