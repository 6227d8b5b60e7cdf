/*
 * Carries log messages from the static Debug calls through LogStream::Write to the console, then
 * to the subscribers. Write holds the stream's mutex while it settles the trace and the console
 * choice and copies the handlers, then prints and calls them with the mutex released. The setters
 * and Subscribe take the same mutex, so a change applies to messages whose locked part comes
 * later.
 */
#include "platform/core/Debug.h"

#include "platform/core/Context.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace engine {

namespace {

// The enum's own numbers are not in order of severity (Error is 0, Log is 3), so console
// comparisons go through this rank. Error, Assert and Exception share rank 2.
int Severity(LogType type) {
    switch (type) {
        case LogType::Log:
            return 0;
        case LogType::Warning:
            return 1;
        default:
            return 2;
    }
}

// Turns "binary(_ZN6engine5Debug3LogE+0x1c) [0x...]" into a readable frame.
std::string Demangle(const char* symbol) {
    std::string line(symbol);
    auto open = line.find('(');
    // Searching from the bracket on keeps a plus sign in the binary's path from being taken for
    // the offset.
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    // An empty name, as in "app(+0x1c)", leaves the line as it is. For "app(_Z1fv+0x1c)" open is 3
    // and plus is 9, so the 5 characters "_Z1fv" are cut out below.
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return line;
    std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !name) return line;
    return std::string(name.get());
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

// Frame 0 is this function itself, so the loop starts at 1; a skipFrames of 2 starts it at 3.
// Frames past the 64th are cut off.
std::string CaptureStackTrace(int skipFrames) {
    void* frames[64];
    int count = ::backtrace(frames, 64);
    // backtrace_symbols returns the array and its strings as one malloc block: a single free
    // releases it, and the strings must not be freed one by one.
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, count), std::free);
    std::string out;
    if (!symbols) return out;
    for (int i = 1 + skipFrames; i < count; ++i) {
        out += Demangle(symbols.get()[i]);
        out += '\n';
    }
    return out;
}

LogStream& LogStream::Instance() {
    return Context::Lasting<LogStream>();
}

// Errors, assertions and exceptions start as ScriptOnly. Write captures a native stack only for
// Full, so by default it captures none.
LogStream::LogStream() {
    for (auto& mode : traceMode_) mode = StackTraceLogType::ScriptOnly;
    traceMode_[static_cast<int>(LogType::Log)] = StackTraceLogType::None;
    traceMode_[static_cast<int>(LogType::Warning)] = StackTraceLogType::None;
}

void LogStream::Write(LogType type, std::string_view condition, std::string stackTrace, ConsoleGate gate,
                      bool captureTrace) {
    std::vector<Handler> handlers;
    bool console;
    {
        std::lock_guard lock(mutex_);
        if (captureTrace && stackTrace.empty() &&
            traceMode_[static_cast<int>(type)] == StackTraceLogType::Full)
            stackTrace = CaptureStackTrace(2);
        handlers.reserve(subscribers_.size());
        // Copying the handlers lets one of them log, subscribe or unsubscribe without deadlocking
        // on the mutex, which is not recursive.
        for (auto& s : subscribers_) handlers.push_back(s.handler);
        // The echo callback runs with the mutex held, so it must not call back into this stream.
        bool echoed =
            (type == LogType::Exception || type == LogType::Assert) && exceptionEcho_ && exceptionEcho_();
        // Always skips only the minimum; a disabled console or an echoed message still prints
        // nothing. With a minimum of Warning (1), a gated Log (0) is dropped and an Error (2) is
        // printed.
        console =
            consoleEnabled_ && !echoed && (gate == ConsoleGate::Always || Severity(type) >= consoleMinimum_);
    }
    if (console) {
        FILE* out = Severity(type) >= 1 ? stderr : stdout;
        if (type == LogType::Log) {
            std::fprintf(out, "%.*s\n", static_cast<int>(condition.size()), condition.data());
        } else {
            std::fprintf(out, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(condition.size()),
                         condition.data());
        }
        // Traces of Log and Warning messages stay off the console but still reach the handlers.
        if (!stackTrace.empty() && Severity(type) >= 2)
            std::fprintf(out, "%s%s", stackTrace.c_str(), stackTrace.back() == '\n' ? "" : "\n");
        std::fflush(out);
    }
    std::string text(condition);
    for (auto& h : handlers) h(text, stackTrace, type);
}

// Ids count up from 1 and are not reused, so a stale id cannot remove a later subscriber.
LogStream::HandlerId LogStream::Subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    HandlerId id = nextId_++;
    subscribers_.push_back({id, std::move(handler)});
    return id;
}

// An unknown id removes nothing. A Write that has already copied the handlers can still call this
// one after the return.
void LogStream::Unsubscribe(HandlerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
}

void LogStream::SetStackTraceLogType(LogType type, StackTraceLogType mode) {
    std::lock_guard lock(mutex_);
    traceMode_[static_cast<int>(type)] = mode;
}

StackTraceLogType LogStream::GetStackTraceLogType(LogType type) const {
    std::lock_guard lock(mutex_);
    return traceMode_[static_cast<int>(type)];
}

void LogStream::SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    consoleEnabled_ = enabled;
}

void LogStream::SetConsoleMinimum(LogType minimum) {
    std::lock_guard lock(mutex_);
    consoleMinimum_ = Severity(minimum);
}

void LogStream::SetExceptionEcho(std::function<bool()> echoed) {
    std::lock_guard lock(mutex_);
    exceptionEcho_ = std::move(echoed);
}

void Debug::Log(std::string_view message) {
    LogStream::Instance().Write(LogType::Log, message);
}
void Debug::LogWarning(std::string_view message) {
    LogStream::Instance().Write(LogType::Warning, message);
}
void Debug::LogError(std::string_view message) {
    LogStream::Instance().Write(LogType::Error, message);
}
void Debug::LogAssertion(std::string_view message) {
    LogStream::Instance().Write(LogType::Assert, message);
}
// Captures whatever the type's trace mode says; the 1 leaves out this function's own frame. Write
// then usually finds a trace present and does not capture again.
void Debug::LogException(std::string_view message, std::string stackTrace) {
    if (stackTrace.empty()) stackTrace = CaptureStackTrace(1);
    LogStream::Instance().Write(LogType::Exception, message, std::move(stackTrace));
}
void Debug::LogScriptError(std::string_view message, std::string traceback) {
    LogStream::Instance().Write(LogType::Exception, message, std::move(traceback), ConsoleGate::Minimum,
                                false);
}
// The bare throw rethrows the current exception to sort it by type; with none being handled it
// ends the program through std::terminate. TracedError must be caught before std::exception, its
// base, or its own trace would be lost. A where of "Update" appends "(in Update)" on a new line.
void Debug::LogCurrentException(std::string_view where) {
    std::string suffix = where.empty() ? std::string() : "\n(in " + std::string(where) + ")";
    try {
        throw;
    } catch (const TracedError& e) {
        LogScriptError(e.what() + suffix, e.trace());
    } catch (const std::exception& e) {
        LogException(e.what() + suffix);
    } catch (...) {
        LogException("unknown exception" + suffix);
    }
}

}  // namespace engine
