#pragma once
// The crash reporter: configured with a debug flag, initialised with the
// application identifier, and able to catch unhandled exceptions and fatal
// signals, writing a report to the persistent data folder.
//
// One per process (the handlers are the process's), so the clients of one
// process (zeb bots) configure it from several threads: every member locks.
#include <mutex>
#include <string>

namespace engine {

class CrashReporter {
  public:
    static CrashReporter& Instance();

    void ConfigDebugMode(bool debug) {
        std::lock_guard lock(mutex_);
        debug_ = debug;
    }
    // The identifier is a string of 10 hexadecimal digits; other values are refused.
    bool Init(const std::string& appId);
    // Installs the handlers for uncaught C++ exceptions and fatal signals. A
    // fatal signal writes the signal, the native stack (function, file and
    // line, through addr2line) and the script trace (below) to standard error
    // and to the report.
    void EnableExceptionHandler();

    // Writes the traceback of the script running when the signal came, to a
    // file descriptor; set by the script host, which the engine's services
    // cannot see. Called from the signal handler.
    using ScriptTraceWriter = void (*)(int fd);
    void SetScriptTraceWriter(ScriptTraceWriter writer);

    // The user identifier written into every report (at most 128 bytes,
    // control characters replaced).
    void SetUserId(const std::string& userId);
    std::string UserId() const {
        std::lock_guard lock(mutex_);
        return userId_;
    }

    bool IsInitialized() const {
        std::lock_guard lock(mutex_);
        return initialized_;
    }
    std::string AppId() const {
        std::lock_guard lock(mutex_);
        return appId_;
    }
    bool DebugMode() const {
        std::lock_guard lock(mutex_);
        return debug_;
    }
    // Where reports go: <persistent data>/CrashReports.
    std::string ReportFolder() const;

  private:
    mutable std::mutex mutex_;
    bool debug_ = false;
    bool initialized_ = false;
    bool handlerEnabled_ = false;
    std::string appId_;
    std::string userId_;
};

}  // namespace engine
