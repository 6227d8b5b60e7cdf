/*
 * Each specialisation pairs To, which wraps a C++ value in a FieldValue, with From, which reads it
 * back. From returns false when the stored kind does not fit and then leaves out untouched. Enums
 * go through the integer conversion and vectors through that of their element type, so nested
 * vectors work by recursion.
 */
#pragma once
// Conversions between C++ field types and FieldValue. Extend by
// specialising FieldConvert<T> for a type of your own.
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/FieldValue.h"

namespace engine {

// Left undefined on purpose of the lookup: a type without a specialisation fails to compile.
// Enable is the slot the enable_if conditions below fill.
template <class T, class Enable = void>
struct FieldConvert;

template <>
struct FieldConvert<bool> {
    static FieldValue To(bool v) { return FieldValue(v); }
    // Integers count as true unless 0; a double or a string is refused.
    static bool From(const FieldValue& f, bool& out) {
        if (auto* b = f.Get<bool>()) return out = *b, true;
        if (auto* i = f.Get<std::int64_t>()) return out = *i != 0, true;
        return false;
    }
};

template <class T>
struct FieldConvert<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static FieldValue To(T v) {
        if constexpr (std::is_integral_v<T>)
            return FieldValue(static_cast<std::int64_t>(v));
        else
            return FieldValue(static_cast<double>(v));
    }
    static bool From(const FieldValue& f, T& out) {
        if (auto* i = f.Get<std::int64_t>()) return out = static_cast<T>(*i), true;
        if (auto* d = f.Get<double>()) {
            // Integral targets round to nearest with halves away from zero, so 2.5 reads as 3 and
            // -2.5 as -3, where a plain cast would give 2 and -2.
            if constexpr (std::is_integral_v<T>)
                out = static_cast<T>(std::llround(*d));
            else
                out = static_cast<T>(*d);
            return true;
        }
        if (auto* b = f.Get<bool>()) return out = static_cast<T>(*b), true;
        return false;
    }
};

template <class T>
struct FieldConvert<T, std::enable_if_t<std::is_enum_v<T>>> {
    static FieldValue To(T v) { return FieldValue(static_cast<std::int64_t>(v)); }
    // Accepts whatever the integer conversion does, rounded doubles and bools included. The number
    // is not checked against the enumerators.
    static bool From(const FieldValue& f, T& out) {
        std::int64_t raw = 0;
        if (!FieldConvert<std::int64_t>::From(f, raw)) return false;
        out = static_cast<T>(raw);
        return true;
    }
};

// Strings, vectors, quaternions, colours, rects and object references map
// one to one onto a FieldValue alternative.
template <class T>
struct FieldConvert<T, std::enable_if_t<std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> ||
                                        std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> ||
                                        std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> ||
                                        std::is_same_v<T, Rect>>> {
    static FieldValue To(const T& v) { return FieldValue(v); }
    static bool From(const FieldValue& f, T& out) {
        if (auto* v = f.Get<T>()) return out = *v, true;
        return false;
    }
};

template <class U>
struct FieldConvert<Ref<U>> {
    // Every reference is stored as Ref<Object>, the one reference type the variant has; From casts
    // it back.
    static FieldValue To(const Ref<U>& v) { return FieldValue(Ref<Object>(v.get())); }
    static bool From(const FieldValue& f, Ref<U>& out) {
        if (f.IsNull()) return out = nullptr, true;
        auto* r = f.Get<Ref<Object>>();
        if (!r) return false;
        // An object of another type makes the cast null, yet the call still returns true, so
        // success does not promise a non-null reference.
        out = Ref<U>(dynamic_cast<U*>(r->get()));
        return true;
    }
};

template <class U>
struct FieldConvert<std::vector<U>> {
    static FieldValue To(const std::vector<U>& v) {
        FieldList list;
        list.reserve(v.size());
        for (auto& e : v) list.push_back(FieldConvert<U>::To(e));
        return FieldValue(std::move(list));
    }
    static bool From(const FieldValue& f, std::vector<U>& out) {
        auto* list = f.Get<FieldList>();
        if (!list) return false;
        // Elements are read into a separate vector, so one that fails to convert leaves the
        // caller's vector whole rather than half overwritten.
        std::vector<U> result(list->size());
        for (std::size_t i = 0; i < list->size(); ++i)
            if (!FieldConvert<U>::From((*list)[i], result[i])) return false;
        out = std::move(result);
        return true;
    }
};

}  // namespace engine
