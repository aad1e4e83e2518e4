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
        std::string_view book, chapter;
        bool id = false, verse = false, con = false;
        for (const auto field : o.raw()) {
            const std::string_view key = field.key;
            const element_type type = field.value.type();
            if (type == element_type::NULL_VALUE)
                continue; // null reads as absent
            bool *seen = nullptr;
            if (key == "_id")
                seen = &id;
            else if (key == "verse")
                seen = &verse;
            else if (key == "con")
                seen = &con;
            if (seen || key == "book" || key == "chapter" || key == "conEsv") {
                if (type != element_type::STRING) {
                    (void)o.requiredText(key); // reports the key and the type
                }
                if (seen)
                    *seen = true;
                else if (key == "book")
                    book = std::string_view(field.value);
                else if (key == "chapter")
                    chapter = std::string_view(field.value);
            } else if (key == "selected" && type != element_type::BOOL) {
                o.expectOptional("selected", element_type::BOOL);
            }
        }
        if (!id || book.data() == nullptr || chapter.data() == nullptr || !verse || !con) {
            (void)o.requiredText("_id");
            (void)o.requiredText("book");
            (void)o.requiredText("chapter");
            (void)o.requiredText("verse");
            (void)o.requiredText("con");
        }
        if (verseNumber(book, "book") == bookId && verseNumber(chapter, "chapter") == chapterId)
            kept.push_back(BibleVerse::fromJson(o));
    });
    return kept;
}

QCoro::Task<std::vector<BibleVerse>> BibleVerseDataProvider::fetchBibleVersesOfChapter(int64_t bookId,
                                                                                        int64_t chapterId)
{
    auto parse = [bookId, chapterId](const QByteArray &text) { return parseBibleVerseChapter(text, bookId, chapterId); };
    auto task = readShippedListWith<BibleVerse>(QStringLiteral("assets/bible_verse.json"), std::move(parse));
    std::vector<BibleVerse> verses = co_await std::move(task);
    co_return verses;
}

QCoro::Task<std::vector<BibleVerse>> BibleVerseDataProvider::fetchBibleVerses()
{
    return readShippedList<BibleVerse>(QStringLiteral("assets/bible_verse.json"), &parseBibleVerse);
}

} // namespace orvel
