/*
 * Reads the shipped verse file. parseBibleVerse decodes every element into a BibleVerse.
 * parseBibleVerseChapter checks every element the same way but builds only the rows of one book
 * and chapter. The provider's two fetch methods each pass one of these parsers, with the file
 * path, to the shipped-list readers.
 */
#include "bible_verse_data_provider.h"

#include "repositories/list_source.h"
#include "utils/bible_verse_util.h"

namespace orvel {

std::vector<BibleVerse> parseBibleVerse(const QByteArray &text)
{
    return decodeObjectList<BibleVerse>(std::string_view(text.constData(), size_t(text.size())),
                                          &BibleVerse::fromJson);
}

std::vector<BibleVerse> parseBibleVerseChapter(const QByteArray &text, int64_t bookId, int64_t chapterId)
{
    using simdjson::dom::element_type;
    auto doc = JsonDocument::parse(text);
    std::vector<BibleVerse> kept;
    forEachObject(*doc, [&](const JsonObject &o, size_t) {
        // One walk over the members does the checks of BibleVerse::fromJson
        // without building any text; only the wanted chapter's verses are built.
        // A repeated key counts with its last value, as everywhere else.
        using Slot = std::optional<simdjson::dom::element>;
        Slot id, book, chapter, verse, con, conEsv, selected;
        for (const auto field : o.raw()) {
            const std::string_view key = field.key;
            // Keys other than these seven are ignored, and a later duplicate key overwrites the
            // slot.
            Slot *slot = key == "_id"       ? &id
                         : key == "book"    ? &book
                         : key == "chapter" ? &chapter
                         : key == "verse"   ? &verse
                         : key == "con"     ? &con
                         : key == "conEsv"  ? &conEsv
                         : key == "selected" ? &selected
                                             : nullptr;
            if (slot)
                *slot = field.value;
        }
        // isText needs a present string. isAbsent accepts a missing key or JSON null.
        auto isText = [](const Slot &v) { return v && v->type() == element_type::STRING; };
        auto isAbsent = [](const Slot &v) { return !v || v->type() == element_type::NULL_VALUE; };
        // The readers report the key and what is wrong with it.
        for (const auto &[slot, key] : {std::pair{&id, "_id"}, {&book, "book"}, {&chapter, "chapter"},
                                        {&verse, "verse"}, {&con, "con"}}) {
            // The reader is called only for the error it reports, and its value is discarded.
            if (!isText(*slot))
                (void)o.requiredText(key);
        }
        // conEsv may be missing or null. Any other non-string value is passed to optionalText to
        // report it.
        if (!isAbsent(conEsv) && !isText(conEsv))
            (void)o.optionalText("conEsv");
        // selected may be missing or null; otherwise it must be a boolean.
        if (!isAbsent(selected) && selected->type() != element_type::BOOL)
            o.expectOptional("selected", element_type::BOOL);

        // Every book text is parsed, even for other books, so a bad book number fails the file
        // here just as it would in the chapter filter. The chapter text is parsed only when the
        // book matches, because the && stops early.
        if (verseNumber(std::string_view(*book), "book") == bookId &&
            verseNumber(std::string_view(*chapter), "chapter") == chapterId)
            kept.push_back(BibleVerse::fromJson(o));
    });
    return kept;
}

QCoro::Task<std::vector<BibleVerse>> BibleVerseDataProvider::fetchBibleVersesOfChapter(int64_t bookId,
                                                                                        int64_t chapterId)
{
    // bookId and chapterId are captured by value because the parser runs later, on the worker.
    auto parse = [bookId, chapterId](const QByteArray &text) { return parseBibleVerseChapter(text, bookId, chapterId); };
    auto task = readShippedListWith<BibleVerse>(QStringLiteral("assets/bible_verse.json"), std::move(parse));
    std::vector<BibleVerse> verses = co_await std::move(task);
    co_return verses;
}

QCoro::Task<std::vector<BibleVerse>> BibleVerseDataProvider::fetchBibleVerses()
{
    // Returns the reader's task directly, with no coroutine frame of its own.
    return readShippedList<BibleVerse>(QStringLiteral("assets/bible_verse.json"), &parseBibleVerse);
}

} // namespace orvel
