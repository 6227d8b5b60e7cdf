#pragma once
// A value of a serializable field or a message argument: what prefab
// loading, cloning, by-name messages and the script binder pass around.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

struct FieldValue;
using FieldList = std::vector<FieldValue>;

struct FieldValue {
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2, Vector3,
                                 Vector4, Quaternion, Color, Rect, Ref<Object>, FieldList>;
    Storage value;

    FieldValue() = default;
    template <class T, class = std::enable_if_t<std::is_constructible_v<Storage, T&&> &&
                                                !std::is_same_v<std::decay_t<T>, FieldValue>>>
    FieldValue(T&& v) : value(std::forward<T>(v)) {}
    FieldValue(int v) : value(static_cast<std::int64_t>(v)) {}
    FieldValue(float v) : value(static_cast<double>(v)) {}
    FieldValue(const char* v) : value(std::string(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value); }
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&value);
    }
    // Text form, as a by-name message with a text argument wants it.
    std::string ToString() const;
};

}  // namespace engine
