/*
 * Turns a FieldValue into text by visiting its variant, with the branch for each alternative
 * picked at compile time. Simple kinds return their text directly, while doubles, the math types
 * and lists build it in a stream. Lists call ToString on their elements, so nested lists come out
 * as nested brackets.
 */
#include "platform/core/FieldValue.h"

#include <sstream>

namespace engine {

std::string FieldValue::ToString() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // The stream keeps its default six significant digits: the double 1234567.0 becomes
            // "1.23457e+06", while the integer 1234567 keeps all its digits.
            std::ostringstream out;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return std::to_string(v);
            else if constexpr (std::is_same_v<T, double>)
                out << v;
            else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, Vector2>)
                out << "(" << v.x << ", " << v.y << ")";
            else if constexpr (std::is_same_v<T, Vector3>)
                out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
            else if constexpr (std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>)
                out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
            else if constexpr (std::is_same_v<T, Color>)
                out << "RGBA(" << v.r << ", " << v.g << ", " << v.b << ", " << v.a << ")";
            else if constexpr (std::is_same_v<T, Rect>)
                out << "(x:" << v.x << ", y:" << v.y << ", width:" << v.width << ", height:" << v.height
                    << ")";
            else if constexpr (std::is_same_v<T, Ref<Object>>)
                return v ? v->name() : "null";
            else {
                // This last branch takes whatever the others leave, which is FieldList; a new
                // variant alternative needs its own branch above. Strings are not quoted and a
                // null element is empty, so 1, null and "a" give "[1, , a]".
                out << "[";
                for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i].ToString();
                out << "]";
            }
            return out.str();
        },
        value);
}

}  // namespace engine
