#include "platform/services/CrashReporter.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Debug.h"
#include "platform/system/Application.h"

namespace engine {

namespace {

char g_reportPath[1024];
char g_userId[129];  // read by the signal handler: a fixed buffer, never reallocated
std::atomic<CrashReporter::ScriptTraceWriter> g_scriptTrace{nullptr};
const void* g_exeBase = nullptr;  // load address of the executable itself
char g_exePath[1024];             // and its file (addr2line cannot use /proc/self/exe: it is addr2line's)

void Put(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, text, n);
        if (done <= 0) return;
        text += done;
        n -= static_cast<std::size_t>(done);
    }
}
void Put(int fd, const char* text) {
    Put(fd, text, std::strlen(text));
}

// Async-signal-safe: only open/write/close on a path prepared beforehand.
void WriteReport(const char* reason) {
    int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    Put(fd, reason);
    Put(fd, "\n");
    if (g_userId[0]) {
        Put(fd, "user id: ");
        Put(fd, g_userId);
        Put(fd, "\n");
    }
    ::close(fd);
}

// The address addr2line wants: an offset into a position-independent
// object, the address itself in a fixed-address executable.
std::uintptr_t FileAddress(const void* pc, const void* base) {
    auto value = reinterpret_cast<std::uintptr_t>(pc);
    const auto* header = static_cast<const ElfW(Ehdr)*>(base);
    return header->e_type == ET_DYN ? value - reinterpret_cast<std::uintptr_t>(base) : value;
}

// Runs addr2line on a run of frames of one object; its lines (one per
// frame: "function at file:line") go to out, numbered from first. False when
// addr2line could not be run.
bool Symbolize(int out, const char* object, void* const* frames, int count, int first) {
    char addresses[64][24];
    char* argv[64 + 8];
    int argc = 0;
    argv[argc++] = const_cast<char*>("addr2line");
    argv[argc++] = const_cast<char*>("-f");
    argv[argc++] = const_cast<char*>("-C");
    argv[argc++] = const_cast<char*>("-p");
    argv[argc++] = const_cast<char*>("-e");
    argv[argc++] = const_cast<char*>(object);
    Dl_info info{};
    for (int i = 0; i < count && i < 64; ++i) {
        // A return address points past its call: step back into the call.
        // Frame 0 is the signal trampoline, frame 1 the faulting instruction.
        const void* pc = static_cast<const char*>(frames[i]) - (first + i > 1 ? 1 : 0);
        ::dladdr(frames[i], &info);
        std::snprintf(addresses[i], sizeof addresses[i], "0x%lx",
                      static_cast<unsigned long>(FileAddress(pc, info.dli_fbase)));
        argv[argc++] = addresses[i];
    }
    argv[argc] = nullptr;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::dup2(fds[1], 1);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
        ::close(fds[0]);
        ::execv("/usr/bin/addr2line", argv);  // a fixed path: PATH does not choose what runs
        ::_exit(127);
    }
    ::close(fds[1]);
    static char text[65536];
    std::size_t used = 0;
    for (ssize_t n; used < sizeof text && (n = ::read(fds[0], text + used, sizeof text - used)) > 0;)
        used += static_cast<std::size_t>(n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (used == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    int number = first;
    for (std::size_t start = 0; start < used;) {
        const char* end = static_cast<const char*>(std::memchr(text + start, '\n', used - start));
        std::size_t length = end ? static_cast<std::size_t>(end - (text + start)) : used - start;
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "  #%-2d ", number++);
        Put(out, prefix);
        Put(out, text + start, length);
        Put(out, "\n");
        start += length + 1;
    }
    return true;
}

// The native stack of the calling thread, innermost first, without the
// handler's own frames.
void WriteNativeStack(int out, int skip) {
    void* frames[64];
    int count = ::backtrace(frames, 64);
    Put(out, "native stack:\n");
    for (int i = skip; i < count;) {
        Dl_info info{};
        if (!::dladdr(frames[i], &info) || !info.dli_fbase) {
            ::backtrace_symbols_fd(frames + i, 1, out);
            ++i;
            continue;
        }
        int end = i + 1;
        Dl_info next{};
        while (end < count && ::dladdr(frames[end], &next) && next.dli_fbase == info.dli_fbase) ++end;
        const char* object =
            (info.dli_fbase == g_exeBase || !info.dli_fname || !*info.dli_fname) && g_exePath[0]
                ? g_exePath
                : info.dli_fname;
        if (!Symbolize(out, object, frames + i, end - i, i - skip))
            ::backtrace_symbols_fd(frames + i, end - i, out);
        i = end;
    }
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGABRT:
            return "SIGABRT (aborted)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
    }
    return "fatal signal";
}

void WriteCrash(int fd, int sig) {
    Put(fd, "fatal signal ");
    Put(fd, SignalName(sig));
    Put(fd, " in native code\n");
    WriteNativeStack(fd, 3);  // WriteNativeStack, WriteCrash, OnSignal
    if (auto trace = g_scriptTrace.load()) trace(fd);
}

void OnSignal(int sig) {
    WriteReport(sig == SIGSEGV   ? "fatal signal SIGSEGV"
                : sig == SIGABRT ? "fatal signal SIGABRT"
                                 : "fatal signal");
    WriteCrash(2, sig);
    int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        WriteCrash(fd, sig);
        ::close(fd);
    }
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
    const std::string folder = ReportFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::lock_guard lock(mutex_);
    appId_ = appId;
    std::snprintf(g_reportPath, sizeof g_reportPath, "%s/crash-%s.txt", folder.c_str(), appId_.c_str());
    initialized_ = true;
    return true;
}

void CrashReporter::EnableExceptionHandler() {
    std::lock_guard lock(mutex_);
    if (!initialized_ || handlerEnabled_) return;
    handlerEnabled_ = true;
    std::set_terminate(OnTerminate);
    // backtrace loads its unwinder on first use: not inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&WriteNativeStack), &self)) g_exeBase = self.dli_fbase;
    ssize_t length = ::readlink("/proc/self/exe", g_exePath, sizeof g_exePath - 1);
    g_exePath[length > 0 ? length : 0] = '\0';
    // Its own stack, so that a stack overflow can still be reported. One
    // buffer for the process, so one thread takes it; a thread that already
    // has an alternate stack (a sanitizer's) keeps that one, which its owner
    // frees when the thread ends.
    static char altStack[64 * 1024];
    static std::atomic<bool> altStackTaken{false};
    stack_t current{};
    const bool hasOwn = ::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
    if (!hasOwn && !altStackTaken.exchange(true)) {
        stack_t alt{};
        alt.ss_sp = altStack;
        alt.ss_size = sizeof altStack;
        ::sigaltstack(&alt, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) ::sigaction(sig, &action, nullptr);
}

void CrashReporter::SetUserId(const std::string& userId) {
    // Kept to one line of printable text, so a report cannot be forged by it.
    std::string clean;
    for (char c : userId.substr(0, sizeof g_userId - 1)) clean += (c >= 0x20 && c != 0x7f) ? c : '?';
    std::lock_guard lock(mutex_);
    userId_ = clean;
    std::memset(g_userId, 0, sizeof g_userId);
    std::memcpy(g_userId, clean.data(), clean.size());
}

void CrashReporter::SetScriptTraceWriter(ScriptTraceWriter writer) {
    g_scriptTrace.store(writer);
}

}  // namespace engine
