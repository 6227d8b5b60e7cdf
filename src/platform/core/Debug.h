#pragma once
// The engine's own log stream: console lines with a message type, a list of
// subscribers (the engine's log-message event) and per-type stack-trace
// capture. The framework's log facade hooks in here; engine code and widgets
// write here directly.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

enum class StackTraceLogType : int { None = 0, ScriptOnly = 1, Full = 2 };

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
    void Write(LogType type, std::string_view condition, std::string stackTrace = {});

    HandlerId Subscribe(Handler handler);
    void Unsubscribe(HandlerId id);

    void SetStackTraceLogType(LogType type, StackTraceLogType mode);
    StackTraceLogType GetStackTraceLogType(LogType type) const;

    // Console: lines of this severity and worse reach stdout/stderr.
    // Severity order: Log < Warning < Assert/Error/Exception.
    void SetConsoleEnabled(bool enabled);
    void SetConsoleMinimum(LogType minimum);

  private:
    LogStream();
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
};

// The engine's console, as components and scripts call it.
struct Debug {
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    // Reports an exception with its message and the given (or captured) trace.
    static void LogException(std::string_view message, std::string stackTrace = {});
};

}  // namespace engine
