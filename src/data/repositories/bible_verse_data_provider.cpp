#include "bible_verse_data_provider.h"

#include "repositories/bible_verse_index.h"
#include "repositories/list_source.h"
#include "utils/bible_verse_util.h"

namespace orvel {

std::vector<BibleVerse> parseBibleVerse(const QByteArray &text)
{
    return decodeObjectList<BibleVerse>(std::string_view(text.constData(), size_t(text.size())),
                                          &BibleVerse::fromJson);
}

void forEachVerseChecked(const QByteArray &text,
                         const std::function<void(const JsonObject &, size_t, int64_t, std::string_view)> &visit)
{
    using simdjson::dom::element_type;
    auto doc = JsonDocument::parse(text);
    forEachObject(*doc, [&](const JsonObject &o, size_t index) {
        // One walk over the members does the checks of BibleVerse::fromJson
        // without building any text.
        // A repeated key counts with its last value, as everywhere else.
        using Slot = std::optional<simdjson::dom::element>;
        Slot id, book, chapter, verse, con, conEsv, selected;
        for (const auto field : o.raw()) {
            const std::string_view key = field.key;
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
        auto isText = [](const Slot &v) { return v && v->type() == element_type::STRING; };
        auto isAbsent = [](const Slot &v) { return !v || v->type() == element_type::NULL_VALUE; };
        // The readers report the key and what is wrong with it.
        for (const auto &[slot, key] : {std::pair{&id, "_id"}, {&book, "book"}, {&chapter, "chapter"},
                                        {&verse, "verse"}, {&con, "con"}}) {
            if (!isText(*slot))
                (void)o.requiredText(key);
        }
        if (!isAbsent(conEsv) && !isText(conEsv))
            (void)o.optionalText("conEsv");
        if (!isAbsent(selected) && selected->type() != element_type::BOOL)
            o.expectOptional("selected", element_type::BOOL);

        visit(o, index, verseNumber(std::string_view(*book), "book"), std::string_view(*chapter));
    });
}

std::vector<BibleVerse> parseBibleVerseChapter(const QByteArray &text, int64_t bookId, int64_t chapterId)
{
    std::vector<BibleVerse> kept;
    // Only the wanted chapter's verses are built.
    forEachVerseChecked(text, [&](const JsonObject &o, size_t, int64_t book, std::string_view chapter) {
        // A chapter number is read only in the wanted book, as the filter reads it.
        if (book == bookId && verseNumber(chapter, "chapter") == chapterId)
            kept.push_back(BibleVerse::fromJson(o));
    });
    return kept;
}

QCoro::Task<std::vector<BibleVerse>> BibleVerseDataProvider::fetchBibleVersesOfChapter(int64_t bookId,
                                                                                        int64_t chapterId)
{
    // The file is read and checked at the first open; later opens decode
    // only the chapter's own bytes.
    auto open = [bookId, chapterId]() { return BibleVerseIndex::shipped()->chapter(bookId, chapterId); };
    auto task = runOnWorker(std::move(open));
    std::vector<BibleVerse> verses = co_await std::move(task);
    co_return verses;
}

QCoro::Task<std::vector<BibleVerse>> BibleVerseDataProvider::fetchBibleVerses()
{
    return readShippedList<BibleVerse>(QStringLiteral("assets/bible_verse.json"), &parseBibleVerse);
}

} // namespace orvel
