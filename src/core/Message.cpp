/*
 * Renders notifications as text: an empty body reads "null", one with a converter uses it, and any
 * other shows its implementation-defined type name.
 */
#include "core/Message.h"

MessageBody::MessageBody(std::string text) {
    value = std::move(text);
    toText = [](const std::any& v) { return std::any_cast<const std::string&>(v); };
}

std::string MessageBody::ToString() const {
    if (!value.has_value()) return "null";
    if (toText) return toText(value);
    return value.type().name();
}

std::string Message::ToString() const {
    return "Notification Name: " + m_name + "\nBody:" + m_body.ToString() +
           "\nType:" + (m_hasType ? m_type : "null");
}
