/*
 * Converts a caught exception into a linked record and that record into log text. The two
 * converting constructors alternate: one rethrows a pointer to learn its type, the other reads the
 * exception and passes any nested pointer back, until none is left.
 */
#include "core/ExceptionInfo.h"

#include "platform/lua/Error.h"

namespace ZebFramework {

ExceptionInfo::ExceptionInfo(const std::exception& e) : message(e.what()) {
    if (auto* script = dynamic_cast<const engine::lua::ScriptError*>(&e)) stackTrace = script->traceback();
    auto* nested = dynamic_cast<const std::nested_exception*>(&e);
    if (nested && nested->nested_ptr()) inner = std::make_shared<const ExceptionInfo>(nested->nested_ptr());
}

ExceptionInfo::ExceptionInfo(const std::exception_ptr& e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& caught) {
        *this = ExceptionInfo(caught);
    } catch (...) {
        message = "unknown exception";
    }
}

std::string ExceptionChainText(const ExceptionInfo& exception, const std::string& lastStackTrace,
                               int exCount) {
    // Text so far comes first: "a" with inner "b", both without traces, gives "#1: a\n\n\n#2:
    // b\n".
    std::string text = lastStackTrace + "#" + std::to_string(exCount) + ": " + exception.message + "\n" +
                       exception.stackTrace;
    if (!exception.data.empty()) {
        text += "\n    Data: ";
        for (auto& [key, value] : exception.data) text += "\n\t" + key + ": " + value;
    }
    if (exception.inner) return ExceptionChainText(*exception.inner, text + "\n\n", exCount + 1);
    return text;
}

}  // namespace ZebFramework
