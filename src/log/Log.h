#pragma once
// The framework's leveled logger. A record goes to the file appender, to the
// engine console at the level's severity and, for errors, to the script's
// error interceptor on the main thread. It also hooks the engine's log
// stream, so uncaught exceptions and failed assertions anywhere reach the
// same file and interceptor. Every operation may be called from any thread
// and none reports a failure to its caller.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExceptionInfo.h"
#include "core/TextFormat.h"
#include "log/ErrorInterceptor.h"
#include "log/ILogAppender.h"
#include "log/LogData.h"
#include "platform/core/Debug.h"

namespace engine {
class Context;
}

namespace ZebFramework {

class Log {
  public:
    static constexpr int DEBUG = 0;
    static constexpr int INFO = 1;
    static constexpr int WARNING = 2;
    static constexpr int ERROR = 3;
    static constexpr int FATAL = 4;

    // Created on first use: opens "<persistent data>/Log/game.log" and starts
    // its writer task.
    static Log& Instance();

    // While one is alive on a thread, its records are the game's own output
    // (scripts calling the facade): the console shows them at the facade's
    // level. Other records are the framework's, shown on the console from
    // its minimum up, like the engine's detail lines.
    class GameOutput {
      public:
        GameOutput();
        ~GameOutput();
        GameOutput(const GameOutput&) = delete;
        GameOutput& operator=(const GameOutput&) = delete;

      private:
        bool saved_;
    };

    // The lowest level emitted (-1: everything); fatal records always pass.
    std::atomic<int> LogLevel{-1};
    std::atomic<bool> LogToEditor;
    std::atomic<bool> LogToFile;

    // "any object" is anything FormatArg takes; an empty FormatArg is empty text.
    void debug(const FormatArg& log);
    void debugFormat(std::string_view fmt, const std::vector<FormatArg>& args);
    void info(const FormatArg& log);
    void infoFormat(std::string_view fmt, const std::vector<FormatArg>& args);

    void warn(const FormatArg& log);
    void warn(const FormatArg& log, std::string_view track);
    void warn(const FormatArg& log, const ExceptionInfo& e);
    void warnFormat(std::string_view fmt, const std::vector<FormatArg>& args);
    void warnFormatWithTrack(std::string_view fmt, std::string_view track,
                             const std::vector<FormatArg>& args);
    void warnFormat(std::string_view fmt, const ExceptionInfo& e, const std::vector<FormatArg>& args);

    void error(const FormatArg& log);
    void error(const FormatArg& log, std::string_view track);
    void error(const FormatArg& log, const ExceptionInfo& e);
    void errorFormat(std::string_view fmt, const std::vector<FormatArg>& args);
    void errorFormatWithTrack(std::string_view fmt, std::string_view track,
                              const std::vector<FormatArg>& args);
    void errorFormat(std::string_view fmt, const ExceptionInfo& e, const std::vector<FormatArg>& args);

    void fatal(const FormatArg& log);
    void fatal(const FormatArg& log, std::string_view track);
    void fatal(const FormatArg& log, const ExceptionInfo& e);
    void fatalFormat(std::string_view fmt, const std::vector<FormatArg>& args);
    void fatalFormatWithTrack(std::string_view fmt, std::string_view track,
                              const std::vector<FormatArg>& args);
    void fatalFormat(std::string_view fmt, const ExceptionInfo& e, const std::vector<FormatArg>& args);

    // Replaces the interceptor; an unset one clears it.
    void SetErrorLogCallFunc(ErrorInterceptor errorLogInterceptor);

    // The chain text "#1: message\ntrace", data blocks, "\n\n#2: ..." of e.
    static std::string GetExceptionTrack(const ExceptionInfo& e);
    static std::string ExtractAllStackTrace(const ExceptionInfo& exception, const std::string& lastStackTrace,
                                            int exCount);

    // The engine log hook: exceptions and assertions become error records.
    void OnEngineLog(const std::string& condition, const std::string& stackTrack, engine::LogType logType);

    // "[HH:mm:ss.fff]" in local time, 24-hour clock.
    static std::string FormatStamp(std::chrono::system_clock::time_point time);
    static const char* LevelTag(int level);

    // The file side. The facade owns a RollingFileAppender; hosts and tests
    // may put another appender in its place (null: no file). Returns the old one.
    std::shared_ptr<ILogAppender> SetLogAppender(std::shared_ptr<ILogAppender> appender);
    std::shared_ptr<ILogAppender> GetLogAppender() const { return logAppender.load(); }

    friend class engine::Context;  // makes one per client context

  private:
    Log();
    bool Passes(int level) const {
        return level == FATAL || LogLevel.load(std::memory_order_relaxed) <= level;
    }
    // Builds the record and sends it to the file, the console and, for errors,
    // the interceptor.
    void Write(int level, std::string_view text, std::optional<std::string> track);
    void WriteConsole(engine::LogType type, const LogData& record) const;
    void InterceptError(const LogData& record);

    std::atomic<std::shared_ptr<ILogAppender>> logAppender;
    std::atomic<std::shared_ptr<const ErrorInterceptor>> errorLogCallFunc;
};

}  // namespace ZebFramework
