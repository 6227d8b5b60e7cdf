#pragma once
// A JSON document as a plain value tree, parsed with simdjson. Content files
// (settings, catalogs, prefabs, scenes, data assets) are read into this form
// on a background thread and turned into engine objects on the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::content {

class JsonValue {
  public:
    struct Object {
        std::vector<std::string> names;
        std::vector<JsonValue> values;
    };
    using Array = std::vector<JsonValue>;

    JsonValue() = default;
    explicit JsonValue(bool v) : value_(v) {}
    explicit JsonValue(std::int64_t v) : value_(v) {}
    explicit JsonValue(double v) : value_(v) {}
    explicit JsonValue(std::string v) : value_(std::move(v)) {}
    explicit JsonValue(Array v) : value_(std::move(v)) {}
    explicit JsonValue(Object v) : value_(std::move(v)) {}

    // Nothing (with the reason in *error) for text that is not JSON.
    static std::optional<JsonValue> Parse(std::string_view text, std::string* error = nullptr);

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool IsBool() const { return std::holds_alternative<bool>(value_); }
    bool IsInt() const { return std::holds_alternative<std::int64_t>(value_); }
    bool IsNumber() const { return IsInt() || std::holds_alternative<double>(value_); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsArray() const { return std::holds_alternative<Array>(value_); }
    bool IsObject() const { return std::holds_alternative<Object>(value_); }

    bool AsBool(bool fallback = false) const;
    double AsNumber(double fallback = 0) const;
    // Fractions truncated; fallback for a non-number or one past int64's range.
    std::int64_t AsInt(std::int64_t fallback = 0) const;
    // AsInt within int's range, else fallback.
    int AsInt32(int fallback = 0) const;
    const std::string& AsString() const;  // empty for a non-string
    const Array& AsArray() const;         // empty for a non-array
    const Object& AsObject() const;       // empty for a non-object

    // A member of an object, or null.
    const JsonValue* Find(std::string_view name) const;
    std::string StringOr(std::string_view name, std::string fallback = {}) const;
    double NumberOr(std::string_view name, double fallback) const;
    // The member as AsInt32 reads it: fallback when absent or not an int.
    int IntOr(std::string_view key, int fallback) const;
    bool BoolOr(std::string_view name, bool fallback) const;
    // The elements of an array member; none when it is missing or no array.
    const Array& Items(std::string_view name) const;

  private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> value_;
};

}  // namespace engine::content
