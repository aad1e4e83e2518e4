#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace orvel {

// A decoding failure; the message names the key (and element index) that failed.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonArray;

// Read-only view of one JSON object with strict typed accessors.
// "Missing" and "null" are told apart; an integer is never a float.
class JsonObject {
public:
    JsonObject(simdjson::dom::object obj, std::string context) : m_obj(obj), m_context(std::move(context)) {}

    [[nodiscard]] bool has(std::string_view key) const;     // present, null included
    [[nodiscard]] bool isNull(std::string_view key) const;  // present and null

    [[nodiscard]] int64_t requiredInt(std::string_view key) const;
    [[nodiscard]] std::optional<int64_t> optionalInt(std::string_view key) const;
    [[nodiscard]] QString requiredText(std::string_view key) const;
    [[nodiscard]] std::optional<QString> optionalText(std::string_view key) const;
    // Text as a view into the document, for hot loops that only look at it.
    [[nodiscard]] std::string_view requiredTextView(std::string_view key) const;
    [[nodiscard]] std::optional<std::string_view> optionalTextView(std::string_view key) const;
    [[nodiscard]] bool requiredBool(std::string_view key) const;
    [[nodiscard]] std::optional<bool> optionalBool(std::string_view key) const;
    [[nodiscard]] JsonObject requiredObject(std::string_view key) const;
    [[nodiscard]] std::optional<JsonObject> optionalObject(std::string_view key) const;
    [[nodiscard]] JsonArray requiredArray(std::string_view key) const;
    [[nodiscard]] std::optional<JsonArray> optionalArray(std::string_view key) const;

    // Checks the type of a key that is accepted but not stored.
    void expectOptional(std::string_view key, simdjson::dom::element_type type) const;

    [[nodiscard]] const std::string &context() const { return m_context; }
    [[nodiscard]] simdjson::dom::object raw() const { return m_obj; }

private:
    // Present and not null, or nullopt.
    [[nodiscard]] std::optional<simdjson::dom::element> value(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, std::string_view what) const;

    simdjson::dom::object m_obj;
    std::string m_context;
};

class JsonArray {
public:
    JsonArray(simdjson::dom::array arr, std::string context) : m_arr(arr), m_context(std::move(context)) {}

    [[nodiscard]] size_t size() const { return m_arr.size(); }
    // Every element must be an object; the failure names the index.
    [[nodiscard]] std::vector<JsonObject> objects() const;
    [[nodiscard]] simdjson::dom::array raw() const { return m_arr; }

private:
    simdjson::dom::array m_arr;
    std::string m_context;
};

// Owns the parsed bytes; views taken from it live as long as it does.
class JsonDocument {
public:
    // Throws JsonError when the text is not valid JSON.
    static std::shared_ptr<JsonDocument> parse(std::string_view text);
    // Parses in place when the array has room for the parser's padding after
    // its data (see paddedBytes), instead of copying it first.
    static std::shared_ptr<JsonDocument> parse(const QByteArray &text);

    [[nodiscard]] bool isObject() const;
    [[nodiscard]] bool isArray() const;
    [[nodiscard]] JsonObject object() const; // throws unless the root is an object
    [[nodiscard]] JsonArray array() const;   // throws unless the root is an array
    [[nodiscard]] simdjson::dom::element root() const { return m_root; }

    ~JsonDocument();
    JsonDocument(const JsonDocument &) = delete;
    JsonDocument &operator=(const JsonDocument &) = delete;

private:
    JsonDocument() = default;
    // Parsers are reused per thread: a fresh one pays for its buffers again.
    std::unique_ptr<simdjson::dom::parser> m_parser;
    simdjson::dom::element m_root;
};

// Room after the data that lets a QByteArray be parsed in place.
inline constexpr qsizetype kJsonPadding = simdjson::SIMDJSON_PADDING;

// Decodes a JSON array of objects through `decode`, in order. The first failing
// element fails the whole list, and the error names its index and key.
// Calls `visit(object, index)` for each element of a JSON array of objects, in
// order; a failure is reported with the element index in front.
template <typename F>
void forEachObject(const JsonDocument &doc, F &&visit)
{
    const JsonArray list = doc.array();
    size_t index = 0;
    for (simdjson::dom::element e : list.raw()) {
        // The element's name is only spelled out when something fails.
        try {
            if (e.type() != simdjson::dom::element_type::OBJECT)
                throw JsonError("must be an object");
            visit(JsonObject(simdjson::dom::object(e), std::string()), index);
        } catch (const JsonError &error) {
            throw JsonError("element " + std::to_string(index) + (std::string_view(error.what()).starts_with("key") ? ": " : " ") +
                            error.what());
        }
        ++index;
    }
}

template <typename T, typename F>
std::vector<T> decodeObjectList(std::string_view text, F &&decode)
{
    auto doc = JsonDocument::parse(text);
    std::vector<T> out;
    out.reserve(doc->isArray() ? doc->array().size() : 0);
    forEachObject(*doc, [&](const JsonObject &item, size_t) { out.push_back(decode(item)); });
    return out;
}

} // namespace orvel
