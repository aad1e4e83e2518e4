/*
 * Reads JSON with simdjson into strict typed views. JsonDocument::parse owns a parser and the
 * root; object() and array() wrap the root in a JsonObject or JsonArray that carries a context
 * string. Each accessor goes through value(), which treats null as absent, checks the type and
 * throws JsonError with the context and key in front. Nested objects, arrays and array elements
 * extend that context, so a failure deep inside names its whole path. A document hands its parser
 * back to a per-thread spare when destroyed, so the next parse on that thread reuses the parser's
 * buffers.
 */
#include "json_reader.h"

namespace orvel {

using simdjson::dom::element_type;

namespace {

// INT64 and UINT64 both read as "integer", so messages never expose simdjson's split; the return
// after the switch covers a value outside the enum.
const char *typeName(element_type t)
{
    switch (t) {
    case element_type::ARRAY: return "array";
    case element_type::OBJECT: return "object";
    case element_type::INT64:
    case element_type::UINT64: return "integer";
    case element_type::DOUBLE: return "number";
    case element_type::STRING: return "text";
    case element_type::BOOL: return "boolean";
    case element_type::NULL_VALUE: return "null";
    }
    return "unknown";
}

// Builds the path used in messages: context "element 2" with key "id" gives `element 2: key "id"`,
// and an empty context gives just `key "id"`.
std::string withKey(const std::string &context, std::string_view key)
{
    std::string s = context;
    if (!s.empty())
        s += ": ";
    s += "key \"";
    s += key;
    s += '"';
    return s;
}

// A key given twice means its last value, as the JavaScript and Python
// readers of the same documents take it.
bool lookup(simdjson::dom::object obj, std::string_view key, simdjson::dom::element &out)
{
    // The scan does not stop at the first match, so for {"a":1,"a":2} out ends as 2. Each lookup
    // is linear in the object's size.
    bool found = false;
    for (const auto field : obj) {
        if (field.key == key) {
            out = field.value;
            found = true;
        }
    }
    return found;
}

} // namespace

std::optional<simdjson::dom::element> JsonObject::value(std::string_view key) const
{
    simdjson::dom::element e;
    if (!lookup(m_obj, key, e))
        return std::nullopt;
    // Null is folded into "absent" here, so optional accessors return nullopt for null and
    // required ones report "is missing"; only has() and isNull() tell the two apart.
    if (e.type() == element_type::NULL_VALUE)
        return std::nullopt;
    return e;
}

void JsonObject::fail(std::string_view key, std::string_view what) const
{
    throw JsonError(withKey(m_context, key) + " " + std::string(what));
}

bool JsonObject::has(std::string_view key) const
{
    simdjson::dom::element e;
    return lookup(m_obj, key, e);
}

bool JsonObject::isNull(std::string_view key) const
{
    simdjson::dom::element e;
    return lookup(m_obj, key, e) && e.type() == element_type::NULL_VALUE;
}

std::optional<int64_t> JsonObject::optionalInt(std::string_view key) const
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->type() == element_type::INT64)
        return int64_t(*v);
    // simdjson gives UINT64 only to integers above the int64 range, so this is an overflow and not
    // a type mismatch. A value such as 3.0 is DOUBLE and fails below as "number".
    if (v->type() == element_type::UINT64)
        fail(key, "is an integer out of range");
    fail(key, std::string("must be an integer, is ") + typeName(v->type()));
}

int64_t JsonObject::requiredInt(std::string_view key) const
{
    auto v = optionalInt(key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

std::optional<QString> JsonObject::optionalText(std::string_view key) const
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->type() != element_type::STRING)
        fail(key, std::string("must be text, is ") + typeName(v->type()));
    // Copied into a QString, so the result outlives the document, unlike the view accessors.
    const std::string_view s = *v;
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString JsonObject::requiredText(std::string_view key) const
{
    auto v = optionalText(key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

std::optional<std::string_view> JsonObject::optionalTextView(std::string_view key) const
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->type() != element_type::STRING)
        fail(key, std::string("must be text, is ") + typeName(v->type()));
    // The view points into the parser's buffers and is valid only while the JsonDocument lives.
    return std::string_view(*v);
}

std::string_view JsonObject::requiredTextView(std::string_view key) const
{
    auto v = optionalTextView(key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

std::optional<bool> JsonObject::optionalBool(std::string_view key) const
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->type() != element_type::BOOL)
        fail(key, std::string("must be a boolean, is ") + typeName(v->type()));
    return bool(*v);
}

bool JsonObject::requiredBool(std::string_view key) const
{
    auto v = optionalBool(key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

std::optional<JsonObject> JsonObject::optionalObject(std::string_view key) const
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->type() != element_type::OBJECT)
        fail(key, std::string("must be an object, is ") + typeName(v->type()));
    // The nested object's context names its key, e.g. `key "a": key "b"` for a failure at a.b.
    return JsonObject(simdjson::dom::object(*v), withKey(m_context, key));
}

JsonObject JsonObject::requiredObject(std::string_view key) const
{
    auto v = optionalObject(key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

std::optional<JsonArray> JsonObject::optionalArray(std::string_view key) const
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->type() != element_type::ARRAY)
        fail(key, std::string("must be an array, is ") + typeName(v->type()));
    return JsonArray(simdjson::dom::array(*v), withKey(m_context, key));
}

JsonArray JsonObject::requiredArray(std::string_view key) const
{
    auto v = optionalArray(key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

void JsonObject::expectOptional(std::string_view key, element_type type) const
{
    auto v = value(key);
    // Missing or null passes; only a present value of another type fails.
    if (!v || v->type() == type)
        return;
    fail(key, std::string("must be ") + typeName(type) + ", is " + typeName(v->type()));
}

std::vector<JsonObject> JsonArray::objects() const
{
    std::vector<JsonObject> out;
    out.reserve(m_arr.size());
    size_t index = 0;
    for (simdjson::dom::element e : m_arr) {
        // A list with no context names its elements plainly: "element 0", "element 1" and so on.
        std::string ctx = m_context.empty() ? "" : m_context + ": ";
        ctx += "element " + std::to_string(index);
        if (e.type() != element_type::OBJECT)
            throw JsonError(ctx + " must be an object, is " + typeName(e.type()));
        out.emplace_back(simdjson::dom::object(e), std::move(ctx));
        ++index;
    }
    return out;
}

namespace {

// One spare parser per thread; a very large one is not kept, so a huge file
// does not pin its memory for the life of the thread.
thread_local std::unique_ptr<simdjson::dom::parser> t_spareParser;
// Room for the largest shipped file (the verse file, 6 MB); a parser sized
// for a huge document costs several times its size and is let go.
constexpr size_t kKeepCapacity = 16 * 1024 * 1024;

} // namespace

JsonDocument::~JsonDocument()
{
    // Keeps the parser only when no spare is held and its buffers did not grow past kKeepCapacity;
    // otherwise it is freed along with the document.
    if (m_parser && m_parser->capacity() <= kKeepCapacity && !t_spareParser)
        t_spareParser = std::move(m_parser);
}

std::shared_ptr<JsonDocument> JsonDocument::parse(std::string_view text)
{
    std::shared_ptr<JsonDocument> doc(new JsonDocument);
    // Taking the spare leaves the slot empty, so two documents alive at once on one thread never
    // share a parser.
    doc->m_parser = t_spareParser ? std::move(t_spareParser) : std::make_unique<simdjson::dom::parser>();
    // With the last argument true, simdjson copies the text into a padded buffer of its own before
    // parsing.
    auto error = doc->m_parser->parse(text.data(), text.size(), true).get(doc->m_root);
    if (error)
        throw JsonError(std::string("invalid JSON: ") + simdjson::error_message(error));
    return doc;
}

std::shared_ptr<JsonDocument> JsonDocument::parse(const QByteArray &text)
{
    // In-place parsing reads up to kJsonPadding bytes past the data, so it needs that much spare
    // capacity after size(). Otherwise this falls back to the copying overload.
    if (text.capacity() - text.size() < kJsonPadding)
        return parse(std::string_view(text.constData(), size_t(text.size())));
    std::shared_ptr<JsonDocument> doc(new JsonDocument);
    doc->m_parser = t_spareParser ? std::move(t_spareParser) : std::make_unique<simdjson::dom::parser>();
    auto error = doc->m_parser->parse(text.constData(), size_t(text.size()), false).get(doc->m_root);
    if (error)
        throw JsonError(std::string("invalid JSON: ") + simdjson::error_message(error));
    return doc;
}

bool JsonDocument::isObject() const { return m_root.type() == element_type::OBJECT; }
bool JsonDocument::isArray() const { return m_root.type() == element_type::ARRAY; }

JsonObject JsonDocument::object() const
{
    if (!isObject())
        throw JsonError(std::string("document must be an object, is ") + typeName(m_root.type()));
    // The root gets an empty context, so top-level failures read as `key "x" ...`.
    return JsonObject(simdjson::dom::object(m_root), "");
}

JsonArray JsonDocument::array() const
{
    if (!isArray())
        throw JsonError(std::string("document must be an array, is ") + typeName(m_root.type()));
    return JsonArray(simdjson::dom::array(m_root), "");
}

} // namespace orvel
