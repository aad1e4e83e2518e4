#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <cstdint>

namespace orvel {

struct CdnBases;

// A group of albums under one title and picture.
struct AlbumCategory {
    int64_t id = 0;
    QString name;
    QString image; // relative to the image base

    // "desc" (text) is type-checked but not kept.
    static AlbumCategory fromJson(const JsonObject &json);

    // "https://" + img base + "/" + image, on the current bases (UI thread).
    [[nodiscard]] QString imageUrl() const;
    [[nodiscard]] QString imageUrl(const CdnBases &bases) const;

    bool operator==(const AlbumCategory &) const = default;
};

} // namespace orvel
