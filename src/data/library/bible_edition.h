#pragma once

#include <cstdint>
#include <optional>

namespace orvel {

// The audio Bible editions by their book type, and the album categories that
// hold each edition's books.
enum class BibleEdition : int {
    Delmar = 5,
    Esv = 6,
    Drama = 8,
};

[[nodiscard]] constexpr std::optional<BibleEdition> bibleEditionOfBookType(int64_t bookType)
{
    switch (bookType) {
    case 5: return BibleEdition::Delmar;
    case 6: return BibleEdition::Esv;
    case 8: return BibleEdition::Drama;
    default: return std::nullopt;
    }
}

[[nodiscard]] constexpr std::optional<BibleEdition> bibleEditionOfCategory(int64_t albumCategoryId)
{
    switch (albumCategoryId) {
    case 505: return BibleEdition::Delmar;
    case 506: return BibleEdition::Esv;
    case 508: return BibleEdition::Drama;
    default: return std::nullopt;
    }
}

} // namespace orvel
