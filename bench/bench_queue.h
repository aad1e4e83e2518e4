#pragma once
// A queue of `count` plain songs for the list benches, current at `current`.
#include "playback/song_model.h"

#include <vector>

namespace orvel::bench {

inline void loadQueue(SongModel *model, int count, int current)
{
    std::vector<Song> songs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        songs[size_t(i)].id = i + 1;
        songs[size_t(i)].title = QStringLiteral("第%1集 晨间灵修").arg(i + 1);
        songs[size_t(i)].albumName = QStringLiteral("福音系列");
        songs[size_t(i)].path = QStringLiteral("https://127.0.0.1:9/%1.mp3").arg(i);
    }
    model->setSongs(std::move(songs));
    model->setCurrentIndex(current);
}

} // namespace orvel::bench
