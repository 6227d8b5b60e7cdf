#include "platform/services/CrashReporter.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/Debug.h"
#include "platform/system/Application.h"

namespace engine {

namespace {

char g_reportPath[1024];

// Async-signal-safe: only open/write/close on a path prepared beforehand.
void WriteReport(const char* reason) {
    int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, reason, std::strlen(reason));
    ignored = ::write(fd, "\n", 1);
    (void)ignored;
    ::close(fd);
}

void OnSignal(int sig) {
    WriteReport(sig == SIGSEGV   ? "fatal signal SIGSEGV"
                : sig == SIGABRT ? "fatal signal SIGABRT"
                                 : "fatal signal");
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void OnTerminate() {
    std::string reason = "uncaught exception";
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reason += std::string(": ") + ex.what();
        } catch (...) {
        }
    }
    WriteReport(reason.c_str());
    std::abort();
}

bool IsHexId(const std::string& id) {
    if (id.size() != 10) return false;
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

CrashReporter& CrashReporter::Instance() {
    static CrashReporter reporter;
    return reporter;
}

std::string CrashReporter::ReportFolder() const {
    return Application::persistentDataPath() + "/CrashReports";
}

bool CrashReporter::Init(const std::string& appId) {
    if (!IsHexId(appId)) {
        Debug::LogWarning("CrashReporter: the application id must be 10 hexadecimal digits");
        return false;
    }
    appId_ = appId;
    std::error_code ec;
    std::filesystem::create_directories(ReportFolder(), ec);
    std::snprintf(g_reportPath, sizeof g_reportPath, "%s/crash-%s.txt", ReportFolder().c_str(),
                  appId_.c_str());
    initialized_ = true;
    return true;
}

void CrashReporter::EnableExceptionHandler() {
    if (!initialized_ || handlerEnabled_) return;
    handlerEnabled_ = true;
    std::set_terminate(OnTerminate);
    std::signal(SIGSEGV, OnSignal);
    std::signal(SIGABRT, OnSignal);
    std::signal(SIGFPE, OnSignal);
}

}  // namespace engine
