#include "bible_reference.h"

#include <QRegularExpression>
#include <limits>

namespace orvel {

namespace {

// Further names of each book, besides the name, abbreviation and English
// name of the shipped book list: the Traditional forms, other common Chinese
// forms, and English abbreviations. Reviewed so that no name stands for two
// books ("Jud", "Jo", "Ph" and "约翰" alone are left out for that reason).
struct BookNames {
    int book;
    const char *names; // separated by '|'
};

constexpr BookNames kBookNames[] = {
    {1, "创世记|創世記|创|創|Genesis|Gen|Ge|Gn"},
    {2, "出埃及记|出埃及記|出|Exodus|Exod|Exo|Ex"},
    {3, "利未记|利未記|利|Leviticus|Lev|Le|Lv"},
    {4, "民数记|民數記|民|Numbers|Num|Nu|Nm|Nb"},
    {5, "申命记|申命記|申|Deuteronomy|Deut|De|Dt"},
    {6, "约书亚记|約書亞記|书|書|Joshua|Josh|Jos|Jsh"},
    {7, "士师记|士師記|士|Judges|Judg|Jdg|Jg|Jdgs"},
    {8, "路得记|路得記|得|Ruth|Rth|Ru"},
    {9, "撒母耳记上|撒母耳記上|撒上|1 Samuel|1 Sam|1 Sa|1 Sm"},
    {10, "撒母耳记下|撒母耳記下|撒下|2 Samuel|2 Sam|2 Sa|2 Sm"},
    {11, "列王纪上|列王紀上|王上|1 Kings|1 Kgs|1 Ki|1 Kin"},
    {12, "列王纪下|列王紀下|王下|2 Kings|2 Kgs|2 Ki|2 Kin"},
    {13, "历代志上|歷代志上|代上|1 Chronicles|1 Chron|1 Chr|1 Ch"},
    {14, "历代志下|歷代志下|代下|2 Chronicles|2 Chron|2 Chr|2 Ch"},
    {15, "以斯拉记|以斯拉記|拉|Ezra|Ezr"},
    {16, "尼希米记|尼希米記|尼|Nehemiah|Neh|Ne"},
    {17, "以斯帖记|以斯帖記|斯|Esther|Esth|Est|Es"},
    {18, "约伯记|約伯記|伯|Job|Jb"},
    {19, "诗篇|詩篇|诗|詩|Psalms|Psalm|Pss|Psa|Psm|Ps"},
    {20, "箴言|箴|Proverbs|Prov|Pro|Prv|Pr"},
    {21, "传道书|傳道書|传|傳|Ecclesiastes|Eccles|Eccl|Ecc|Ec|Qoh"},
    {22, "雅歌|歌|Song of Solomon|Song of Songs|Song of Sol|Song|SoS|Sg|Canticles|Cant"},
    {23, "以赛亚书|以賽亞書|赛|賽|Isaiah|Isa|Is"},
    {24, "耶利米书|耶利米書|耶|Jeremiah|Jer|Je|Jr"},
    {25, "耶利米哀歌|哀|Lamentations|Lam|La"},
    {26, "以西结书|以西結書|结|結|Ezekiel|Ezek|Eze|Ezk"},
    {27, "但以理书|但以理書|但|Daniel|Dan|Da|Dn"},
    {28, "何西阿书|何西阿書|何|Hosea|Hos|Ho"},
    {29, "约珥书|約珥書|珥|Joel|Jl"},
    {30, "阿摩司书|阿摩司書|摩|Amos|Am"},
    {31, "俄巴底亚书|俄巴底亞書|俄|Obadiah|Obad|Ob"},
    {32, "约拿书|約拿書|拿|Jonah|Jon|Jnh"},
    {33, "弥迦书|彌迦書|弥|彌|Micah|Mic|Mc"},
    {34, "那鸿书|那鴻書|鸿|鴻|Nahum|Nah|Na"},
    {35, "哈巴谷书|哈巴谷書|哈|Habakkuk|Hab|Hb"},
    {36, "西番雅书|西番雅書|番|Zephaniah|Zeph|Zep|Zp"},
    {37, "哈该书|哈該書|该|該|Haggai|Hag|Hg"},
    {38, "撒迦利亚书|撒迦利亞書|亚|亞|Zechariah|Zech|Zec|Zc"},
    {39, "玛拉基书|瑪拉基書|玛|瑪|Malachi|Mal|Ml"},
    {40, "马太福音|馬太福音|马太|馬太|太|Matthew|Matt|Mt"},
    {41, "马可福音|馬可福音|马可|馬可|可|Mark|Mrk|Mk"},
    {42, "路加福音|路加|路|Luke|Luk|Lk"},
    {43, "约翰福音|約翰福音|约|約|John|Jhn|Jn"},
    {44, "使徒行传|使徒行傳|徒|Acts|Act|Ac"},
    {45, "罗马书|羅馬書|罗|羅|Romans|Rom|Ro|Rm"},
    {46, "哥林多前书|哥林多前書|林前|1 Corinthians|1 Cor|1 Co"},
    {47, "哥林多后书|哥林多後書|林后|林後|2 Corinthians|2 Cor|2 Co"},
    {48, "加拉太书|加拉太書|加|Galatians|Gal|Ga"},
    {49, "以弗所书|以弗所書|弗|Ephesians|Ephes|Eph"},
    {50, "腓立比书|腓立比書|腓|Philippians|Phil|Php|Pp"},
    {51, "歌罗西书|歌羅西書|西|Colossians|Col"},
    {52, "帖撒罗尼迦前书|帖撒羅尼迦前書|帖前|1 Thessalonians|1 Thess|1 Thes|1 Th"},
    {53, "帖撒罗尼迦后书|帖撒羅尼迦後書|帖后|帖後|2 Thessalonians|2 Thess|2 Thes|2 Th"},
    {54, "提摩太前书|提摩太前書|提前|1 Timothy|1 Tim|1 Ti"},
    {55, "提摩太后书|提摩太後書|提后|提後|2 Timothy|2 Tim|2 Ti"},
    {56, "提多书|提多書|多|Titus|Tit"},
    {57, "腓利门书|腓利門書|门|門|Philemon|Philem|Phlm|Phm"},
    {58, "希伯来书|希伯來書|来|來|Hebrews|Heb"},
    {59, "雅各书|雅各書|雅|James|Jas|Jm"},
    {60, "彼得前书|彼得前書|彼前|1 Peter|1 Pet|1 Pe|1 Pt"},
    {61, "彼得后书|彼得後書|彼后|彼後|2 Peter|2 Pet|2 Pe|2 Pt"},
    {62, "约翰一书|约翰壹书|約翰一書|約翰壹書|约壹|約壹|约一|約一|1 John|1 Jhn|1 Jn"},
    {63, "约翰二书|约翰贰书|約翰二書|約翰貳書|约贰|約貳|约二|約二|2 John|2 Jhn|2 Jn"},
    {64, "约翰三书|约翰叁书|約翰三書|約翰叁書|約翰參書|约叁|約叁|約參|约三|約三|3 John|3 Jhn|3 Jn"},
    {65, "犹大书|猶大書|犹|猶|Jude|Jd"},
    {66, "启示录|啟示錄|啓示錄|启|啟|啓|Revelation|Revelations|Rev|Re|Rv"},
};

// The form names are compared in: compatibility forms unfolded (full-width
// letters and digits), case folded, without spaces and dots; "I", "II" and
// "III" before a name become 1, 2 and 3.
QString nameKey(QStringView name)
{
    QString text = name.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    static const QRegularExpression roman(QStringLiteral("^(iii|ii|i)[\\s.]+(?=\\p{L})"));
    const auto m = roman.match(text);
    if (m.hasMatch())
        text.replace(0, m.capturedLength(), QString::number(m.capturedLength(1)));
    text.remove(QRegularExpression(QStringLiteral("[\\s.·・]")));
    return text;
}

// Reads the numbers after a book name.
class Cursor {
public:
    explicit Cursor(QStringView text) : m_text(text) {}

    void skipSpaces()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    [[nodiscard]] bool atEnd() const { return m_at >= m_text.size(); }
    // Takes one of `chars` (after spaces); false when the next is none of them.
    bool take(QStringView chars)
    {
        skipSpaces();
        if (atEnd() || !chars.contains(m_text[m_at]))
            return false;
        ++m_at;
        return true;
    }
    // A run of digits (after spaces). Numbers past any book's size are kept
    // as a large value, so they read as "past the end", never wrap.
    std::optional<int> number()
    {
        skipSpaces();
        const qsizetype start = m_at;
        int64_t value = 0;
        while (m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') {
            value = std::min<int64_t>(value * 10 + (m_text[m_at].unicode() - u'0'), std::numeric_limits<int>::max());
            ++m_at;
        }
        if (m_at == start)
            return std::nullopt;
        return int(value);
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

const QString kColon = QStringLiteral(":.");
const QString kDash = QStringLiteral("-–—~至");
const QString kChapterMark = QStringLiteral("章篇");
const QString kVerseMark = QStringLiteral("节節");

} // namespace

QString BibleReference::offer() const
{
    return isValid() ? QStringLiteral("前往 ") + label : problem;
}

BibleReferenceParser::BibleReferenceParser(std::shared_ptr<const BibleCanon> canon) : m_canon(std::move(canon))
{
    // The shipped list's own names first: a name there is never taken over.
    QHash<QString, int> own;
    for (const CanonBook &b : m_canon->books()) {
        for (const QString &name : {b.name, b.abbr, b.nameEn}) {
            if (!name.isEmpty())
                own.insert(nameKey(name), b.id);
        }
    }
    m_books = own;
    for (const auto &[book, name] : extraNames()) {
        const QString key = nameKey(name);
        if (m_canon->book(book) && !own.contains(key))
            m_books.insert(key, book);
    }
}

std::vector<std::pair<int, QString>> BibleReferenceParser::extraNames()
{
    std::vector<std::pair<int, QString>> out;
    for (const auto &entry : kBookNames) {
        for (const QString &name : QString::fromUtf8(entry.names).split(QLatin1Char('|')))
            out.emplace_back(entry.book, name);
    }
    return out;
}

int BibleReferenceParser::bookOf(QStringView name) const
{
    return m_books.value(nameKey(name), 0);
}

std::optional<BibleReference> BibleReferenceParser::parse(QStringView input) const
{
    const QString text = input.toString().normalized(QString::NormalizationForm_KC).trimmed();
    // The name runs to the first digit; a leading 1, 2 or 3 followed by a
    // letter belongs to it ("1 Cor", "1Co").
    static const QRegularExpression shape(QStringLiteral("^((?:[1-3]\\s*\\.?\\s*(?=\\p{L}))?[^0-9]+?)\\s*第?\\s*([0-9].*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int bookId = bookOf(m.capturedView(1));
    const CanonBook *book = bookId ? m_canon->book(bookId) : nullptr;
    if (!book)
        return std::nullopt;

    Cursor c(m.capturedView(2));
    const auto first = c.number();
    if (!first || *first == 0)
        return std::nullopt;
    int chapter = *first;
    std::optional<int> verse;
    std::optional<int> endVerse;
    // A verse, its mark, and the end of a range.
    auto rangeFrom = [&](std::optional<int> start) {
        verse = start;
        if (!verse || *verse == 0)
            return false;
        c.take(kVerseMark);
        if (c.take(kDash)) {
            endVerse = c.number();
            if (!endVerse || *endVerse < *verse)
                return false;
            c.take(kVerseMark);
            if (*endVerse == *verse)
                endVerse.reset();
        }
        return true;
    };
    if (c.take(kColon)) {
        if (!rangeFrom(c.number()))
            return std::nullopt;
    } else if (c.take(kChapterMark)) {
        c.skipSpaces();
        if (!c.atEnd()) {
            c.take(QStringLiteral("第"));
            if (!rangeFrom(c.number()))
                return std::nullopt;
        }
    } else if (book->chapterCount == 1) {
        // "Jude 3", "犹 3-5": a book of one chapter is cited by its verses.
        chapter = 1;
        if (!rangeFrom(first))
            return std::nullopt;
    }
    c.skipSpaces();
    if (!c.atEnd())
        return std::nullopt;

    BibleReference ref;
    ref.bookId = book->id;
    ref.chapter = chapter;
    ref.verse = verse;
    ref.endVerse = endVerse;
    ref.label = QStringLiteral("%1 %2").arg(book->name).arg(ref.chapter);
    if (verse)
        ref.label += QStringLiteral(":%1").arg(*verse);
    if (endVerse)
        ref.label += QStringLiteral("-%1").arg(*endVerse);

    const int verses = book->verseCount(ref.chapter);
    const int lastWanted = endVerse ? *endVerse : verse.value_or(0);
    if (ref.chapter > book->chapterCount)
        ref.problem = QStringLiteral("%1只有 %2 章").arg(book->name).arg(book->chapterCount);
    else if (verses > 0 && lastWanted > verses)
        ref.problem = book->chapterCount == 1 ? QStringLiteral("%1只有 %2 节").arg(book->name).arg(verses)
                                              : QStringLiteral("%1 %2 章只有 %3 节").arg(book->name).arg(ref.chapter).arg(verses);
    return ref;
}

} // namespace orvel
