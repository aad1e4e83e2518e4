#include "bible_verse_data_provider.h"

#include "repositories/list_source.h"

namespace orvel {

std::vector<BibleVerse> parseBibleVerse(const QByteArray &text)
{
    return decodeObjectList<BibleVerse>(std::string_view(text.constData(), size_t(text.size())),
                                          &BibleVerse::fromJson);
}

QCoro::Task<std::vector<BibleVerse>> BibleVerseDataProvider::fetchBibleVerses()
{
    return readShippedList<BibleVerse>(QStringLiteral("assets/bible_verse.json"), &parseBibleVerse);
}

} // namespace orvel
