#include "log/Log.h"

#include "platform/core/Context.h"

#include <cstdio>
#include <ctime>
#include <exception>

#include "core/BuildConstants.h"
#include "core/MultiThreadManager.h"
#include "log/RollingFileAppender.h"

namespace ZebFramework {

namespace {

engine::LogType SeverityOf(int level) {
    if (level >= Log::ERROR) return engine::LogType::Error;
    if (level == Log::WARNING) return engine::LogType::Warning;
    return engine::LogType::Log;
}

// A broken format string must not lose the record: its text stands as is.
std::string Formatted(std::string_view fmt, const std::vector<FormatArg>& args) {
    try {
        return TextFormat::Format(fmt, args);
    } catch (const std::exception& e) {
        return std::string(fmt) + " [" + e.what() + "]";
    }
}

}  // namespace

// One per client context (platform/core/Context.h); the default one lives
// for the whole process, like its writer thread.
Log& Log::Instance() {
    return engine::Context::Lasting<Log>();
}

Log::Log() : LogToEditor(ZebConst::LogToEditor()), LogToFile(ZebConst::LogToFile()) {
    try {
        logAppender.store(RollingFileAppender::Create(TextEncoding::UTF8, false));
    } catch (const std::exception& e) {
        // Without a writer thread the log still reaches the console and the interceptor.
        engine::Debug::LogWarning(std::string("Log: no log file: ") + e.what());
    }
    auto& stream = engine::LogStream::Instance();
    stream.Subscribe([this](const std::string& condition, const std::string& trace, engine::LogType type) {
        OnEngineLog(condition, trace, type);
    });
    stream.SetStackTraceLogType(engine::LogType::Assert, engine::StackTraceLogType::Full);
    stream.SetStackTraceLogType(engine::LogType::Exception, engine::StackTraceLogType::Full);
    stream.SetStackTraceLogType(engine::LogType::Log, engine::StackTraceLogType::None);
    stream.SetStackTraceLogType(engine::LogType::Warning, engine::StackTraceLogType::None);
    // The hook prints exceptions and assertions as its records: the stream's
    // own console line would show each a second time.
    stream.SetExceptionEcho([this] { return LogToEditor.load(std::memory_order_relaxed); });
}

const char* Log::LevelTag(int level) {
    switch (level) {
        case DEBUG:
            return "DEBUG";
        case INFO:
            return "INFO";
        case WARNING:
            return "WARN";
        case ERROR:
            return "ERROR";
        default:
            return "FATAL";
    }
}

std::string Log::FormatStamp(std::chrono::system_clock::time_point time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    if (millis < 0) millis += 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%02d:%02d:%02d.%03d]", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buf;
}

void Log::Write(int level, std::string_view text, std::optional<std::string> track) {
    try {
        LogData record{FormatStamp(std::chrono::system_clock::now()) + std::string(text), LevelTag(level),
                       std::move(track)};
        if (LogToFile.load(std::memory_order_relaxed))
            if (auto appender = logAppender.load()) appender->Log(record);
        if (LogToEditor.load(std::memory_order_relaxed)) WriteConsole(SeverityOf(level), record);
        if (level >= ERROR) InterceptError(record);
    } catch (...) {
        // Logging never fails its caller (out of memory while building a record).
    }
}

namespace {
thread_local bool t_gameOutput = false;
}  // namespace

Log::GameOutput::GameOutput() : saved_(t_gameOutput) {
    t_gameOutput = true;
}
Log::GameOutput::~GameOutput() {
    t_gameOutput = saved_;
}

// The game's records have the facade's own level, so they pass the console's
// minimum; the framework's own records obey it like the engine's detail lines.
void Log::WriteConsole(engine::LogType type, const LogData& record) const {
    engine::LogStream::Instance().Write(
        type, record.ToString(), {},
        t_gameOutput ? engine::ConsoleGate::Always : engine::ConsoleGate::Minimum);
}

void Log::InterceptError(const LogData& record) {
    auto current = errorLogCallFunc.load();
    if (!current || !current->IsLive() || !MultiThreadManager::IsAvailable()) return;
    // The handle is read again when the action runs: the interceptor current
    // then is the one called, and a cleared one calls nothing.
    MultiThreadManager::RunOnMainThread([this, text = record.ToString()] {
        if (auto now = errorLogCallFunc.load()) (*now)(text);
    });
}

void Log::SetErrorLogCallFunc(ErrorInterceptor errorLogInterceptor) {
    errorLogCallFunc.store(std::make_shared<const ErrorInterceptor>(std::move(errorLogInterceptor)));
}

std::shared_ptr<ILogAppender> Log::SetLogAppender(std::shared_ptr<ILogAppender> appender) {
    return logAppender.exchange(std::move(appender));
}

void Log::OnEngineLog(const std::string& condition, const std::string& stackTrack, engine::LogType logType) {
    if (logType != engine::LogType::Exception && logType != engine::LogType::Assert) return;
    try {
        std::string text =
            Formatted("uncatch error, msg:{0}, type:{1}", {condition, engine::LogTypeName(logType)});
        LogData record{FormatStamp(std::chrono::system_clock::now()) + text, LevelTag(ERROR),
                       stackTrack.empty() ? std::nullopt : std::optional<std::string>(stackTrack)};
        if (auto appender = logAppender.load()) appender->Log(record);  // whatever LogToFile and LogLevel say
        if (LogToEditor.load(std::memory_order_relaxed)) WriteConsole(engine::LogType::Error, record);
        InterceptError(record);
    } catch (...) {
        // The engine's log stream must not fail because of its subscriber.
    }
}

std::string Log::ExtractAllStackTrace(const ExceptionInfo& exception, const std::string& lastStackTrace,
                                      int exCount) {
    return ExceptionChainText(exception, lastStackTrace, exCount);
}

std::string Log::GetExceptionTrack(const ExceptionInfo& e) {
    return ExtractAllStackTrace(e, {}, 1);
}

// The level forms. Every form tests the level before it builds anything.

void Log::debug(const FormatArg& log) {
    if (Passes(DEBUG)) Write(DEBUG, log.ToString(), std::nullopt);
}
void Log::debugFormat(std::string_view fmt, const std::vector<FormatArg>& args) {
    if (Passes(DEBUG)) Write(DEBUG, Formatted(fmt, args), std::nullopt);
}
void Log::info(const FormatArg& log) {
    if (Passes(INFO)) Write(INFO, log.ToString(), std::nullopt);
}
void Log::infoFormat(std::string_view fmt, const std::vector<FormatArg>& args) {
    if (Passes(INFO)) Write(INFO, Formatted(fmt, args), std::nullopt);
}

#define ZEB_LOG_LEVEL_FORMS(name, LEVEL)                                               \
    void Log::name(const FormatArg& log) {                                             \
        if (Passes(LEVEL)) Write(LEVEL, log.ToString(), std::nullopt);                 \
    }                                                                                  \
    void Log::name(const FormatArg& log, std::string_view track) {                     \
        if (Passes(LEVEL)) Write(LEVEL, log.ToString(), std::string(track));           \
    }                                                                                  \
    void Log::name(const FormatArg& log, const ExceptionInfo& e) {                     \
        if (Passes(LEVEL)) Write(LEVEL, log.ToString(), GetExceptionTrack(e));         \
    }                                                                                  \
    void Log::name##Format(std::string_view fmt, const std::vector<FormatArg>& args) { \
        if (Passes(LEVEL)) Write(LEVEL, Formatted(fmt, args), std::nullopt);           \
    }                                                                                  \
    void Log::name##FormatWithTrack(std::string_view fmt, std::string_view track,      \
                                    const std::vector<FormatArg>& args) {              \
        if (Passes(LEVEL)) Write(LEVEL, Formatted(fmt, args), std::string(track));     \
    }                                                                                  \
    void Log::name##Format(std::string_view fmt, const ExceptionInfo& e,               \
                           const std::vector<FormatArg>& args) {                       \
        if (Passes(LEVEL)) Write(LEVEL, Formatted(fmt, args), GetExceptionTrack(e));   \
    }

ZEB_LOG_LEVEL_FORMS(warn, WARNING)
ZEB_LOG_LEVEL_FORMS(error, ERROR)
ZEB_LOG_LEVEL_FORMS(fatal, FATAL)

#undef ZEB_LOG_LEVEL_FORMS

}  // namespace ZebFramework
