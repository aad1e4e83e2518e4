#pragma once

#include "follow_store.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include <QCoroTask>

namespace orvel {

// Reads the newest lists of the followed presenters and albums at start and
// every three hours while the application runs, and reports each episode new
// to the library once (newEpisode).
//
// A round reads one list per item, one at a time, `spacing` apart, so a
// listener who follows many does not send a burst. No request goes out while
// the network is known to be down; a request that gets no answer at all (no
// connection, no name, a time-out) counts as the network being down too. Either
// ends the round, and the next one comes `afterDown` later, or as soon as the
// system says the network is back. A list the host refuses or that does not
// decode is skipped; the round goes on.
class FollowChecker : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds firstRound{std::chrono::seconds(30)}; // after start()
        std::chrono::milliseconds interval{std::chrono::hours(3)};
        std::chrono::milliseconds spacing{std::chrono::seconds(20)};
        std::chrono::milliseconds afterDown{std::chrono::minutes(10)};
    };
    // A followed item's newest list; throws as the song loaders do.
    using ListReader = std::function<QCoro::Task<std::vector<Song>>(FollowedItem)>;
    // Whether the network is known to be down now.
    using NetworkDown = std::function<bool()>;

    explicit FollowChecker(FollowStore &store, QObject *parent = nullptr);

    void setTiming(const Timing &timing) { m_timing = timing; }
    // The catalogue's loaders unless set.
    void setListReader(ListReader reader) { m_reader = std::move(reader); }
    // Unknown (never down) unless set; see watchSystemNetwork.
    void setNetworkDown(NetworkDown down) { m_networkDown = std::move(down); }
    // Asks the system's network state (QNetworkInformation) when a backend for
    // it loads; false (and nothing changes) when none does.
    bool watchSystemNetwork();

    // The first round after `firstRound`, then one every `interval`.
    void start();
    void stop();
    // A round now, unless one is under way.
    void checkNow();
    [[nodiscard]] bool roundRunning() const { return m_running; }

    // The network may be back: a round that the network ended starts again now.
    void networkChanged();

    // Whether the checker reads this item's list (not the live channel, nor
    // the shipped list of presenter 49: neither gains episodes).
    [[nodiscard]] static bool checks(const FollowedItem &item);
    // The default reader: a presenter's whole list, an album's songs.
    static QCoro::Task<std::vector<Song>> readList(FollowedItem item);

signals:
    void newEpisode(const orvel::FollowedItem &item, const orvel::Song &episode);
    // A round ended: the lists it read, and whether the network ended it.
    void roundFinished(int listsRead, bool networkDown);

private:
    void next();
    QCoro::Task<> readOne(FollowedItem item);
    void finishRound(bool networkDown);

    FollowStore &m_store;
    Timing m_timing;
    ListReader m_reader;
    NetworkDown m_networkDown;
    QTimer m_roundTimer;
    QTimer m_stepTimer;
    std::deque<FollowedItem> m_queue;
    bool m_running = false;
    quint64 m_round = 0; // a request's result counts only in its own round
    bool m_started = false;
    bool m_endedByNetwork = false;
    int m_read = 0;
};

} // namespace orvel
