#pragma once

#include "platform/bloc.h"
#include "models/song.h"
#include "repositories/abp_mark_repository.h"
#include "repositories/cdn_config_repository.h"

#include <memory>
#include <variant>

namespace orvel {

struct MarkAppOpened {};
struct MarkAppShared {};
// Song marks, each carrying the song it reports.
struct MarkSongPlayed {
    Song song;
};
struct MarkSongShared {
    Song song;
};
struct MarkSongDownloaded {
    Song song;
};
using AbpMarkEvent = std::variant<MarkAppOpened, MarkAppShared, MarkSongPlayed, MarkSongShared, MarkSongDownloaded>;

class AbpMarkState : public BlocState {};
ORVEL_SIMPLE_STATE(AbpMarkEmpty, AbpMarkState)
ORVEL_SIMPLE_STATE(AbpMarkLoading, AbpMarkState)
ORVEL_SIMPLE_STATE(AbpMarkLoaded, AbpMarkState)
ORVEL_SIMPLE_STATE(AbpMarkError, AbpMarkState)

// Posts usage marks; its app-opened event also runs the start-up configuration
// work (pool seeding, CDN refresh, rotation after a failure).
class AbpMarkBloc : public Bloc<AbpMarkState> {
public:
    static std::shared_ptr<AbpMarkBloc> create();
    void add(AbpMarkEvent event);

private:
    AbpMarkBloc();
    QCoro::Task<> onAppOpened();
    QCoro::Task<> onAppShared();
    enum class SongMark { Played, Shared, Downloaded };
    QCoro::Task<> onSongMark(SongMark mark, Song song);

    AbpMarkRepository m_marks;
    CdnConfigRepository m_cdn;
};

} // namespace orvel
