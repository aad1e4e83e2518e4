/*
 * Plays a library entry by loading the list it came from, finding the entry's place in that list,
 * and then handing the songs, the index and the context to the SongModel. requestFor builds the
 * request from the entry's key and context. loadList drives a short-lived SongBloc and turns its
 * stream of states into one awaited result. g_latest numbers each call, so only the newest call
 * can change the model; an older call returns Superseded once it resumes.
 */
#include "entry_playback.h"

#include "blocs/song_bloc.h"
#include "platform/console.h"
#include "playback/song_model.h"

#include <QCoroSignal>

namespace orvel {

namespace {

// Tells the waiting load, once, that its list arrived or failed.
class ListSettled : public QObject {
    Q_OBJECT
signals:
    void settled();
};

struct LoadedList {
    std::vector<Song> songs;
    int index = -1; // the Bible hand-off's own index
    ListeningContext context;
};

// One request through the song loader, as the page of the list sends it;
// nullopt when it failed.
QCoro::Task<std::optional<LoadedList>> loadList(FetchSong request)
{
    auto bloc = SongBloc::create();
    auto notifier = std::make_unique<ListSettled>();
    std::shared_ptr<const BlocState> outcome;
    // Loading and empty states are passed over, and only the first other state is kept. That state
    // may arrive while add() is still running.
    const int observer = bloc->observe([&outcome, signal = notifier.get()](const BlocBase::StatePtr &state) {
        if (outcome || dynamic_cast<const SongLoading *>(state.get()) || dynamic_cast<const SongEmpty *>(state.get()))
            return;
        outcome = state;
        emit signal->settled();
    });
    bloc->add(std::move(request));
    // If the bloc settled inside add(), settled was emitted before anything waited for it.
    // Awaiting it then would wait for an emission that does not come.
    if (!outcome) {
        auto settled = qCoro(notifier.get(), &ListSettled::settled);
        co_await std::move(settled);
    }
    // The observer captures locals of this coroutine by reference, so it is removed before they go
    // out of scope.
    bloc->unobserve(observer);
    bloc->close();
    // A plain loaded list carries no index of its own. The -1 makes playEntry search for the entry
    // by its key.
    if (const auto *loaded = dynamic_cast<const SongLoaded *>(outcome.get()))
        co_return LoadedList{loaded->songs, -1, {}};
    if (const auto *handOff = dynamic_cast<const BibleSongPlayed *>(outcome.get())) {
        LoadedList list{handOff->songs, handOff->index, {}};
        list.context.album = handOff->album;
        list.context.albumCategory = handOff->albumCategory;
        co_return list;
    }
    // Any other settled state, such as an error, counts as a failed load.
    co_return std::nullopt;
}

// A Bible chapter needs an edition, a book id and a chapter id, or it gets no request. An artist
// takes precedence over an album. nullopt means the entry plays alone without loading anything.
std::optional<FetchSong> requestFor(const LibraryEntry &entry)
{
    FetchSong request;
    const ListeningContext &context = entry.item.context;
    const Song &song = entry.item.song;
    if (entry.key.kind() == ListeningKey::Kind::BibleChapter) {
        const auto edition = context.bibleEdition();
        if (!edition || !song.bookId || !song.chapterId)
            return std::nullopt;
        request.bookType = int(*edition);
        request.bookId = *song.bookId;
        request.chapterId = *song.chapterId;
        return request;
    }
    if (context.artist) {
        // Artist id 49 sets loadDp instead of passing the artist along.
        if (context.artist->id == 49)
            request.loadDp = true; // the shipped list, as the presenter page asks for it
        else
            request.artist = context.artist;
        return request;
    }
    if (context.album) {
        request.albumId = context.album->id;
        request.albumRemote = true;
        return request;
    }
    return std::nullopt;
}

// This counter is only read and written from playEntry's coroutines.
quint64 g_latest = 0;

} // namespace

QCoro::Task<EntryOutcome> playEntry(QPointer<SongModel> model, LibraryEntry entry)
{
    // For example, call A takes 1 and call B takes 2. When A resumes after its load, g_latest is
    // 2, so A returns Superseded and leaves the model to B.
    const quint64 call = ++g_latest;
    std::vector<Song> songs{entry.item.song};
    int index = 0;
    ListeningContext context = entry.item.context;
    if (const auto request = requestFor(entry)) {
        auto load = loadList(*request);
        const auto list = co_await std::move(load);
        if (!list) {
            console(QStringLiteral("library entry not played: its list did not load: ") + entry.key.text().left(200));
            co_return call == g_latest ? EntryOutcome::NotLoaded : EntryOutcome::Superseded;
        }
        const auto found = std::find_if(list->songs.begin(), list->songs.end(),
                                        [&entry](const Song &s) { return entry.key.names(s); });
        // The hand-off's own index is used only if it is in range and that song matches the
        // entry's key. Otherwise the first song the key names is used.
        if (list->index >= 0 && list->index < int(list->songs.size()) && entry.key.names(list->songs[size_t(list->index)]))
            index = list->index;
        else if (found != list->songs.end())
            index = int(found - list->songs.begin());
        else
            index = -1;
        if (index >= 0) {
            songs = list->songs;
            // A presenter's list has no album, so the entry's stored context stays.
            if (list->context.album)
                context = list->context;
        } else {
            index = 0; // no longer in its list: alone, in its context
        }
    }
    // The QPointer becomes null if the model was destroyed during the await.
    if (!model || call != g_latest)
        co_return EntryOutcome::Superseded;
    model->setSongs(std::move(songs));
    model->setCurrentIndex(index);
    model->setContext(context);
    // songs is never empty here, and index 0 or a found index is always in range, so currentSong
    // is assumed set.
    auto play = model->play(*model->currentSong());
    co_await std::move(play);
    co_return EntryOutcome::Playing;
}

} // namespace orvel

#include "entry_playback.moc"
