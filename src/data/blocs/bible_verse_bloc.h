/*
 * Declares the Bible verse bloc, where FetchBibleVerse names a chapter by book id and chapter id,
 * both 0 unless set. The state moves from the argument-free empty, loading and error states to
 * BibleVerseLoaded, which holds the verses. A private constructor leaves create, which returns a
 * shared pointer, as the only way to build one.
 */
#pragma once

#include "models/bible_verse.h"
#include "platform/bloc.h"
#include "repositories/bible_verse_repository.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace orvel {

struct FetchBibleVerse {
    int64_t bookId = 0;
    int64_t chapterId = 0;
};
using BibleVerseEvent = std::variant<FetchBibleVerse>;

class BibleVerseState : public BlocState {};
ORVEL_SIMPLE_STATE(BibleVerseEmpty, BibleVerseState)
ORVEL_SIMPLE_STATE(BibleVerseLoading, BibleVerseState)
ORVEL_SIMPLE_STATE(BibleVerseError, BibleVerseState)

class BibleVerseLoaded : public BibleVerseState {
public:
    explicit BibleVerseLoaded(std::vector<BibleVerse> bibleVerses) : bibleVerses(std::move(bibleVerses)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("BibleVerseLoaded"); }

    std::vector<BibleVerse> bibleVerses;
};

// The verses of one chapter.
class BibleVerseBloc : public Bloc<BibleVerseState> {
public:
    static std::shared_ptr<BibleVerseBloc> create(BibleVerseRepository repository = BibleVerseRepository());
    void add(BibleVerseEvent event);

private:
    explicit BibleVerseBloc(BibleVerseRepository repository);
    QCoro::Task<> onFetchBibleVerse(FetchBibleVerse event);

    BibleVerseRepository m_repository;
};

} // namespace orvel
