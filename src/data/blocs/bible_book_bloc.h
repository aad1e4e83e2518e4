/*
 * Declares the Bible book bloc, where FetchBibleBook picks a Testament with one flag. The state
 * moves from the argument-free empty, loading and error states to BibleBookLoaded, which holds the
 * books. A private constructor makes create, which returns a shared pointer, the only way to build
 * one from outside.
 */
#pragma once

#include "models/bible_book.h"
#include "platform/bloc.h"
#include "repositories/bible_book_repository.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace orvel {

struct FetchBibleBook {
    bool newFlag = false; // true: New Testament
};
using BibleBookEvent = std::variant<FetchBibleBook>;

class BibleBookState : public BlocState {};
ORVEL_SIMPLE_STATE(BibleBookEmpty, BibleBookState)
ORVEL_SIMPLE_STATE(BibleBookLoading, BibleBookState)
ORVEL_SIMPLE_STATE(BibleBookError, BibleBookState)

class BibleBookLoaded : public BibleBookState {
public:
    // Takes the vector by value and moves it into the field, so a caller passing a temporary
    // avoids a copy.
    explicit BibleBookLoaded(std::vector<BibleBook> bibleBooks) : bibleBooks(std::move(bibleBooks)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("BibleBookLoaded"); }

    std::vector<BibleBook> bibleBooks;
};

// The books of one Testament.
class BibleBookBloc : public Bloc<BibleBookState> {
public:
    static std::shared_ptr<BibleBookBloc> create(BibleBookRepository repository = BibleBookRepository());
    void add(BibleBookEvent event);

private:
    explicit BibleBookBloc(BibleBookRepository repository);
    QCoro::Task<> onFetchBibleBook(FetchBibleBook event);

    BibleBookRepository m_repository;
};

} // namespace orvel
