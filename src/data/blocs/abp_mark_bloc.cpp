/*
 * Runs usage-mark events as coroutines. add maps each event alternative to a handler started with
 * spawn, and each handler emits Loading, then Loaded or Error. The app-opened handler also runs
 * the start-up configuration work in a fixed order: it seeds the version URL pool, fetches the
 * remote CDN configuration, then posts the mark, and it rotates the version URLs when any step
 * throws. Exceptions are caught inside the handlers and written to the console.
 */
#include "abp_mark_bloc.h"

#include "platform/console.h"

namespace orvel {

// A new bloc starts in the Empty state.
AbpMarkBloc::AbpMarkBloc() : Bloc(std::make_shared<AbpMarkEmpty>()) {}

std::shared_ptr<AbpMarkBloc> AbpMarkBloc::create()
{
    // The constructor is private, so make_shared cannot reach it and the object is created with
    // new.
    return std::shared_ptr<AbpMarkBloc>(new AbpMarkBloc);
}

void AbpMarkBloc::add(AbpMarkEvent event)
{
    std::visit(
        [this](auto &&e) {
            using E = std::decay_t<decltype(e)>;
            // The chain is resolved at compile time for each alternative. Each song is copied into
            // its lambda, so the coroutine keeps its own copy after add returns.
            if constexpr (std::is_same_v<E, MarkAppOpened>)
                spawn([this] { return onAppOpened(); });
            else if constexpr (std::is_same_v<E, MarkAppShared>)
                spawn([this] { return onAppShared(); });
            else if constexpr (std::is_same_v<E, MarkSongPlayed>)
                spawn([this, song = e.song] { return onSongMark(SongMark::Played, song); });
            else if constexpr (std::is_same_v<E, MarkSongShared>)
                spawn([this, song = e.song] { return onSongMark(SongMark::Shared, song); });
            else if constexpr (std::is_same_v<E, MarkSongDownloaded>)
                spawn([this, song = e.song] { return onSongMark(SongMark::Downloaded, song); });
        },
        event);
}

QCoro::Task<> AbpMarkBloc::onAppOpened()
{
    emitState(std::make_shared<AbpMarkLoading>());
    std::exception_ptr failure;
    try {
        // Each step is awaited before the next begins, so a throw skips every later step,
        // including the opened mark.
        auto seeding = m_cdn.seedCdnVersionUrlPool();
        co_await std::move(seeding);
        auto refreshing = m_cdn.fetchCdnConfigRemote();
        co_await std::move(refreshing);
        auto marking = m_marks.markAppOpened();
        co_await std::move(marking);
        emitState(std::make_shared<AbpMarkLoaded>());
        co_return;
    } catch (...) {
        // The exception is kept so it can be reported outside the handler, because co_await may
        // not appear inside a catch block.
        failure = std::current_exception();
    }
    console(QStringLiteral("start-up failed: ") + describeError(failure));
    try {
        auto rotating = m_cdn.updateCdnVersionUrls();
        // Rotation runs only after a failure. If it throws as well, the handler logs and returns,
        // so Error is emitted only after a rotation that succeeded.
        co_await std::move(rotating);
    } catch (...) {
        console(QStringLiteral("configuration host rotation failed: ") + describeError(std::current_exception()));
        co_return;
    }
    emitState(std::make_shared<AbpMarkError>());
}

QCoro::Task<> AbpMarkBloc::onAppShared()
{
    emitState(std::make_shared<AbpMarkLoading>());
    try {
        auto marking = m_marks.markAppShared();
        co_await std::move(marking);
    } catch (...) {
        console(QStringLiteral("app-shared mark failed: ") + describeError(std::current_exception()));
        emitState(std::make_shared<AbpMarkError>());
        co_return;
    }
    emitState(std::make_shared<AbpMarkLoaded>());
}

QCoro::Task<> AbpMarkBloc::onSongMark(SongMark mark, Song song)
{
    emitState(std::make_shared<AbpMarkLoading>());
    // Each case sets the name before its post, so the catch can say which mark failed.
    QString name;
    try {
        switch (mark) {
        case SongMark::Played: {
            name = QStringLiteral("song-played");
            auto post = m_marks.markSongPlayed(song);
            co_await std::move(post);
            break;
        }
        case SongMark::Shared: {
            name = QStringLiteral("song-shared");
            auto post = m_marks.markSongShared(song);
            co_await std::move(post);
            break;
        }
        case SongMark::Downloaded: {
            name = QStringLiteral("song-downloaded");
            auto post = m_marks.markSongDownloaded(song);
            co_await std::move(post);
            break;
        }
        }
    } catch (...) {
        console(name + QStringLiteral(" mark failed: ") + describeError(std::current_exception()));
        emitState(std::make_shared<AbpMarkError>());
        co_return;
    }
    emitState(std::make_shared<AbpMarkLoaded>());
}

} // namespace orvel
