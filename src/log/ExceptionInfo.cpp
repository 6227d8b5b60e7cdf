/*
 * Turns a caught exception into a message, a script traceback and a chain of inner causes, the two
 * constructors calling each other until no nested exception is left.
 */
#include "log/ExceptionInfo.h"

#include "platform/lua/Error.h"

namespace ZebFramework {

ExceptionInfo::ExceptionInfo(const std::exception& e) : message(e.what()) {
    if (auto* script = dynamic_cast<const engine::lua::ScriptError*>(&e)) stackTrace = script->traceback();
    auto* nested = dynamic_cast<const std::nested_exception*>(&e);
    // A nested_exception built outside a handler holds a null pointer, which ends the chain here.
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

}  // namespace ZebFramework
