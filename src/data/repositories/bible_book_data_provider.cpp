/*
 * Turns the shipped bible_book.json into BibleBook records. parseBibleBook decodes the text, and
 * fetchBibleBooks has readShippedList read the file and apply it.
 */
#include "bible_book_data_provider.h"

#include "repositories/list_source.h"

namespace orvel {

std::vector<BibleBook> parseBibleBook(const QByteArray &text)
{
    return decodeObjectList<BibleBook>(std::string_view(text.constData(), size_t(text.size())),
                                         &BibleBook::fromJson);
}

QCoro::Task<std::vector<BibleBook>> BibleBookDataProvider::fetchBibleBooks()
{
    return readShippedList<BibleBook>(QStringLiteral("assets/bible_book.json"), &parseBibleBook);
}

} // namespace orvel
