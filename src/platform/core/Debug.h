#pragma once
// The engine's own log stream: console lines with a message type, a list of
// subscribers (the engine's log-message event) and per-type stack-trace
// capture. The framework's log facade hooks in here; engine code and widgets
// write here directly.
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

enum class StackTraceLogType : int { None = 0, ScriptOnly = 1, Full = 2 };

// Whether a console line obeys the console minimum. Records of a leveled
// logger with its own level (the framework's log facade) and the game's own
// output pass always; the engine's and the framework's detail lines obey it.
enum class ConsoleGate : int { Minimum = 0, Always = 1 };

// An exception that carries its own trace (a script error's Lua traceback),
// so whoever reports it shows that trace rather than the reporter's stack.
class TracedError : public std::runtime_error {
  public:
    TracedError(const std::string& message, std::string trace)
        : std::runtime_error(message), trace_(std::move(trace)) {}
    const std::string& trace() const { return trace_; }

  private:
    std::string trace_;
};

const char* LogTypeName(LogType type);

// Captures the native call stack of the calling thread, one frame per line.
std::string CaptureStackTrace(int skipFrames = 0);

class LogStream {
  public:
    using Handler =
        std::function<void(const std::string& condition, const std::string& stackTrace, LogType type)>;
    using HandlerId = std::uint64_t;

    static LogStream& Instance();

    // Writes one message: console output (if its type passes the console
    // filter), then every subscriber, in the order they subscribed. Any thread.
    // An empty trace is captured when the type's mode is Full, unless
    // captureTrace is false (a script error without a traceback, whose native
    // stack says nothing about the script).
    void Write(LogType type, std::string_view condition, std::string stackTrace = {},
               ConsoleGate gate = ConsoleGate::Minimum, bool captureTrace = true);

    HandlerId Subscribe(Handler handler);
    void Unsubscribe(HandlerId id);

    void SetStackTraceLogType(LogType type, StackTraceLogType mode);
    StackTraceLogType GetStackTraceLogType(LogType type) const;

    // Console: lines of this severity and worse reach stdout/stderr.
    // Severity order: Log < Warning < Assert/Error/Exception.
    void SetConsoleEnabled(bool enabled);
    void SetConsoleMinimum(LogType minimum);
    // Tells whether a subscriber writes exceptions and assertions to the
    // console itself (the log facade does, with its record's text, while its
    // LogToEditor is on): the stream then leaves them out of its own console
    // output, so each is printed once. Asked at every such message; empty:
    // nobody does.
    void SetExceptionEcho(std::function<bool()> echoed);

    // Made by its context (Instance).
    LogStream();

  private:
    struct Subscriber {
        HandlerId id;
        Handler handler;
    };
    mutable std::mutex mutex_;
    std::vector<Subscriber> subscribers_;
    HandlerId nextId_ = 1;
    StackTraceLogType traceMode_[5];
    bool consoleEnabled_ = true;
    int consoleMinimum_ = 0;
    std::function<bool()> exceptionEcho_;
};

// The engine's console, as components and scripts call it.
struct Debug {
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    // Reports an exception with its message and the given (or captured) trace.
    static void LogException(std::string_view message, std::string stackTrace = {});
    // An uncaught script error: the message and the Lua traceback (possibly
    // empty: a load error has none); never a captured native stack.
    static void LogScriptError(std::string_view message, std::string traceback);
    // Reports the exception being handled (call inside a catch block): its
    // own trace when it carries one (TracedError), else the captured stack.
    static void LogCurrentException(std::string_view where);
};

}  // namespace engine
