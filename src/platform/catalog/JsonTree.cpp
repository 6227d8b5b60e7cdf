/*
 * Turns JSON text into a tree of JsonValue that owns all its data. Parse lets simdjson build its
 * document, then Convert copies it node by node, so nothing points into the parser afterwards. The
 * readers don't fail: a value of another type gives the caller's fallback or a shared empty
 * object, and the lookups by name build on Find and those readers.
 */
#include "platform/catalog/JsonTree.h"

#include <simdjson.h>

#include <limits>

#include "platform/core/JsonDepth.h"

namespace engine::content {

namespace {

// Copies one element and, by recursion, everything below it. The depth limit set in Parse is what
// bounds the stack used here.
JsonValue Convert(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    switch (e.type()) {
        case element_type::ARRAY: {
            JsonValue::Array out;
            simdjson::dom::array array;
            if (e.get_array().get(array) == simdjson::SUCCESS)
                for (simdjson::dom::element child : array) out.push_back(Convert(child));
            return JsonValue(std::move(out));
        }
        case element_type::OBJECT: {
            JsonValue::Object out;
            simdjson::dom::object object;
            if (e.get_object().get(object) != simdjson::SUCCESS) return JsonValue(std::move(out));
            for (auto field : object) {
                // Names and values grow in step, so index i in one belongs to index i in the
                // other. Repeated names are all kept.
                out.names.emplace_back(field.key);
                out.values.push_back(Convert(field.value));
            }
            return JsonValue(std::move(out));
        }
        case element_type::INT64: {
            std::int64_t v = 0;
            return e.get(v) == simdjson::SUCCESS ? JsonValue(v) : JsonValue();
        }
        case element_type::UINT64: {
            std::uint64_t v = 0;
            // simdjson reports this type only for whole numbers above int64's maximum, so they are
            // held as doubles and may be rounded. 18446744073709551615 becomes
            // 18446744073709551616.0, for which AsInt gives its fallback.
            return e.get(v) == simdjson::SUCCESS ? JsonValue(static_cast<double>(v)) : JsonValue();
        }
        case element_type::DOUBLE: {
            double v = 0;
            return e.get(v) == simdjson::SUCCESS ? JsonValue(v) : JsonValue();
        }
        case element_type::STRING: {
            std::string_view v;
            return e.get(v) == simdjson::SUCCESS ? JsonValue(std::string(v)) : JsonValue();
        }
        case element_type::BOOL: {
            bool v = false;
            return e.get(v) == simdjson::SUCCESS ? JsonValue(v) : JsonValue();
        }
        default:
            return JsonValue();
    }
}

// The readers return references, so they need empty objects that outlive the call.
const JsonValue::Array kNoArray;
const JsonValue::Object kNoObject;
const std::string kNoString;

}  // namespace

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string* error) {
    // The parser owns the memory that root refers to, so it must live until Convert has returned.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Convert recurses once per level.
    auto code = parser.allocate(text.size(), kMaxJsonDepth);
    if (!code) code = parser.parse(text.data(), text.size()).get(root);
    if (code) {
        if (error)
            *error = code == simdjson::DEPTH_ERROR ? JsonTooDeepMessage() : simdjson::error_message(code);
        return std::nullopt;
    }
    return Convert(root);
}

bool JsonValue::AsBool(bool fallback) const {
    // There is no conversion from other types: the number 1 gives the fallback, not true.
    const bool* b = std::get_if<bool>(&value_);
    return b ? *b : fallback;
}

double JsonValue::AsNumber(double fallback) const {
    // Whole numbers beyond 2^53 may be rounded here; AsInt returns them exactly.
    if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value_)) return *d;
    return fallback;
}

std::int64_t JsonValue::AsInt(std::int64_t fallback) const {
    if (auto* i = std::get_if<std::int64_t>(&value_)) return *i;
    // Past the range (or not finite) the conversion is undefined: a number
    // no whole value can stand for is no whole value.
    if (auto* d = std::get_if<double>(&value_))
        return *d >= -9223372036854775808.0 && *d < 9223372036854775808.0 ? static_cast<std::int64_t>(*d)
                                                                          : fallback;
    return fallback;
}

int JsonValue::IntOr(std::string_view key, int fallback) const {
    const JsonValue* v = Find(key);
    return v ? v->AsInt32(fallback) : fallback;
}

int JsonValue::AsInt32(int fallback) const {
    // Narrowing goes through AsInt, so 2.9 gives 2, while 3000000000 fits int64 but not int and
    // gives the fallback.
    std::int64_t v = AsInt(fallback);
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                                                        : fallback;
}

const std::string& JsonValue::AsString() const {
    const std::string* s = std::get_if<std::string>(&value_);
    return s ? *s : kNoString;
}

const JsonValue::Array& JsonValue::AsArray() const {
    const Array* a = std::get_if<Array>(&value_);
    return a ? *a : kNoArray;
}

const JsonValue::Object& JsonValue::AsObject() const {
    const Object* o = std::get_if<Object>(&value_);
    return o ? *o : kNoObject;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
    const Object& o = AsObject();
    // A linear search in document order, so the first of several equal names wins. The pointer
    // leads into this object's own storage and is valid only while that is unchanged.
    for (std::size_t i = 0; i < o.names.size(); ++i)
        if (o.names[i] == name) return &o.values[i];
    return nullptr;
}

std::string JsonValue::StringOr(std::string_view name, std::string fallback) const {
    const JsonValue* v = Find(name);
    // Unlike AsString, a member of the wrong type gives the fallback here, not an empty string.
    return v && v->IsString() ? v->AsString() : std::move(fallback);
}

double JsonValue::NumberOr(std::string_view name, double fallback) const {
    const JsonValue* v = Find(name);
    return v ? v->AsNumber(fallback) : fallback;
}

const JsonValue::Array& JsonValue::Items(std::string_view name) const {
    const JsonValue* v = Find(name);
    return v ? v->AsArray() : kNoArray;
}

bool JsonValue::BoolOr(std::string_view name, bool fallback) const {
    const JsonValue* v = Find(name);
    return v ? v->AsBool(fallback) : fallback;
}

}  // namespace engine::content
