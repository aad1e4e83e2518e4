/*
 * Turns the shipped bible_chapter.json into BibleChapter records. parseBibleChapter decodes the
 * text, and fetchBibleChapters has readShippedList read the file and apply it.
 */
#include "bible_chapter_data_provider.h"

#include "repositories/list_source.h"

namespace orvel {

std::vector<BibleChapter> parseBibleChapter(const QByteArray &text)
{
    return decodeObjectList<BibleChapter>(std::string_view(text.constData(), size_t(text.size())),
                                            &BibleChapter::fromJson);
}

QCoro::Task<std::vector<BibleChapter>> BibleChapterDataProvider::fetchBibleChapters()
{
    return readShippedList<BibleChapter>(QStringLiteral("assets/bible_chapter.json"), &parseBibleChapter);
}

} // namespace orvel
