#pragma once

#include "models/record_fields.h"
#include "platform/json_reader.h"

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <type_traits>

namespace orvel {

// The library keeps records as JSON of their field table: every stored field,
// absent optional fields left out, values exactly as held (a song's address as
// it was resolved when played; reading it back does not resolve it again).
// Derived values of the table are not stored.

// Longest text the reader takes for one field: far above any catalogue text,
// low enough that a hostile file cannot grow the store without bound.
inline constexpr qsizetype kMaxRecordTextBytes = 64 * 1024;

namespace record_json_detail {

template <typename T>
struct IsField : std::false_type {};
template <typename R, typename T>
struct IsField<Field<R, T>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Value = T;
};

template <typename T>
nlohmann::ordered_json plain(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value.toStdString();
    else if constexpr (std::is_same_v<T, bool>)
        return value;
    else
        return int64_t(value);
}

template <typename T>
T readPlain(const JsonObject &json, const char *name, bool &present)
{
    if constexpr (std::is_same_v<T, QString>) {
        const auto text = json.optionalTextView(name);
        present = bool(text);
        if (!text)
            return {};
        if (text->size() > size_t(kMaxRecordTextBytes))
            throw JsonError(json.context() + (json.context().empty() ? "" : ": ") + "key \"" + name +
                            "\" is longer than " + std::to_string(kMaxRecordTextBytes) + " bytes");
        return QString::fromUtf8(text->data(), qsizetype(text->size()));
    } else if constexpr (std::is_same_v<T, bool>) {
        const auto value = json.optionalBool(name);
        present = bool(value);
        return value.value_or(false);
    } else {
        const auto value = json.optionalInt(name);
        present = bool(value);
        return T(value.value_or(0));
    }
}

} // namespace record_json_detail

// Calls `visit(name, member pointer)` for each stored field of R's table.
template <typename R, typename Visit>
void forEachStoredField(Visit &&visit)
{
    std::apply(
        [&](const auto &...field) {
            auto one = [&](const auto &f) {
                if constexpr (record_json_detail::IsField<std::decay_t<decltype(f)>>::value)
                    visit(f.name, f.member);
            };
            (one(field), ...);
        },
        RecordFields<R>::all);
}

template <typename R>
nlohmann::ordered_json recordToJson(const R &record)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    forEachStoredField<R>([&](const char *name, auto member) {
        const auto &value = record.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (record_json_detail::IsOptional<T>::value) {
            if (value)
                out[name] = record_json_detail::plain(*value);
        } else {
            out[name] = record_json_detail::plain(value);
        }
    });
    return out;
}

// Whether every text of the record is within kMaxRecordTextBytes, so that
// recordFromJson takes it back.
template <typename R>
bool recordTextsFit(const R &record)
{
    // A UTF-16 unit takes at most three bytes in UTF-8.
    auto fits = [](const QString &text) {
        return text.size() * 3 <= kMaxRecordTextBytes || text.toUtf8().size() <= kMaxRecordTextBytes;
    };
    bool fit = true;
    forEachStoredField<R>([&](const char *, auto member) {
        const auto &value = record.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            fit = fit && fits(value);
        else if constexpr (std::is_same_v<T, std::optional<QString>>)
            fit = fit && (!value || fits(*value));
    });
    return fit;
}

// Strict: every field with its type, required ones present; keys the table
// does not name are ignored (a later version may add some). Throws JsonError.
template <typename R>
R recordFromJson(const JsonObject &json)
{
    R record{};
    forEachStoredField<R>([&](const char *name, auto member) {
        auto &target = record.*member;
        using T = std::decay_t<decltype(target)>;
        bool present = false;
        if constexpr (record_json_detail::IsOptional<T>::value) {
            auto value = record_json_detail::readPlain<typename record_json_detail::IsOptional<T>::Value>(
                json, name, present);
            if (present)
                target = std::move(value);
        } else {
            target = record_json_detail::readPlain<T>(json, name, present);
            if (!present)
                throw JsonError(json.context() + (json.context().empty() ? "" : ": ") + "key \"" + name +
                                "\" is missing");
        }
    });
    return record;
}

} // namespace orvel
