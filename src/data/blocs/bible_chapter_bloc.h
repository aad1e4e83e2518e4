/*
 * Declares the Bible chapter bloc, whose FetchBibleChapter event names a book by id. The state
 * runs from the argument-free empty, loading and error states to BibleChapterLoaded, which holds
 * that book's chapters. The constructor is private, so blocs come from create as shared pointers,
 * each with its own default-built repository unless one is passed.
 */
#pragma once

#include "models/bible_chapter.h"
#include "platform/bloc.h"
#include "repositories/bible_chapter_repository.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace orvel {

struct FetchBibleChapter {
    int64_t bookId = 0;
};
using BibleChapterEvent = std::variant<FetchBibleChapter>;

class BibleChapterState : public BlocState {};
ORVEL_SIMPLE_STATE(BibleChapterEmpty, BibleChapterState)
ORVEL_SIMPLE_STATE(BibleChapterLoading, BibleChapterState)
ORVEL_SIMPLE_STATE(BibleChapterError, BibleChapterState)

class BibleChapterLoaded : public BibleChapterState {
public:
    explicit BibleChapterLoaded(std::vector<BibleChapter> bibleChapters) : bibleChapters(std::move(bibleChapters)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("BibleChapterLoaded"); }

    std::vector<BibleChapter> bibleChapters;
};

// The chapters of one Bible book.
class BibleChapterBloc : public Bloc<BibleChapterState> {
public:
    static std::shared_ptr<BibleChapterBloc> create(BibleChapterRepository repository = BibleChapterRepository());
    void add(BibleChapterEvent event);

private:
    explicit BibleChapterBloc(BibleChapterRepository repository);
    QCoro::Task<> onFetchBibleChapter(FetchBibleChapter event);

    BibleChapterRepository m_repository;
};

} // namespace orvel
