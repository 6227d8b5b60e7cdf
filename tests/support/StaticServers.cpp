/*
 * Starts nginx and tinyproxy as child processes on local ports, and makes a short-lived CA with a
 * server certificate by running openssl. Each server constructor writes a configuration into a
 * fresh folder, starts the program and polls its port, with up to three attempts. Constructors
 * report failure through a problem text instead of throwing for a missing program or a failed
 * start, so a caller checks Ok() before using the object. Destructors stop the child first and
 * then delete its folder.
 */
#include "StaticServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <sstream>

#include "Await.h"

namespace fs = std::filesystem;

namespace zeb::test {

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kTinyProxy = "/usr/bin/tinyproxy";
constexpr const char* kOpenSsl = "/usr/bin/openssl";

// A file that cannot be opened reads as an empty string, so logs can be asked for before a server
// has written them.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the whole text has been handed to
// the system before a program is started to read it.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs a program with arguments (no shell), its output into `log`; true on exit 0.
bool RunProgram(const std::vector<std::string>& argv, const fs::path& log) {
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Append mode lets several runs share one log: the three openssl steps add to the same
        // file. When the log cannot be opened, the program still runs with the output streams it
        // inherited.
        FILE* out = std::fopen(log.c_str(), "ab");
        if (out) {
            ::dup2(::fileno(out), STDOUT_FILENO);
            ::dup2(::fileno(out), STDERR_FILENO);
        }
        // execv needs a mutable, null-terminated pointer array; the strings themselves stay owned
        // by argv. If execv returns, it has failed, and _exit ends the child without running the
        // exit handlers or flushing the stdio buffers copied from the test process.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR means waiting again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal counts as failure, and so does the 127 given when the program could not be
    // executed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Executable(const char* path) {
    return ::access(path, X_OK) == 0;
}

}  // namespace

fs::path ServerFolder(const std::string& name) {
    // The process id separates test programs running at once and the counter separates calls
    // within one: with process id 4242, the first two calls for "nginx" end in zeb-nginx-4242-0
    // and zeb-nginx-4242-1.
    static std::atomic<int> counter{0};
    const char* env = std::getenv("ZEB_TEST_TMP");
    fs::path root = env && *env ? fs::path(env) : fs::temp_directory_path();
    fs::path dir =
        root / ("zeb-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    // Process ids are reused, so a folder from an earlier run may have this name. An error in
    // removing it is ignored, while a failure to create the folder throws.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

int FreeLocalPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to choose one. getsockname
    // then tells which it was, and closing the socket frees it for the server. The result is 0
    // when binding or the query fails.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool AwaitListening(int port, ServerProcess& process) {
    // A child that has ended makes the condition true, which stops the polling at once instead of
    // using up the deadline. The second Running() check then turns that case into false. Each try
    // uses a new socket, because one whose connect failed is not reliably reusable.
    return Await([&] {
               if (!process.Running()) return true;
               int fd = ::socket(AF_INET, SOCK_STREAM, 0);
               sockaddr_in a{};
               a.sin_family = AF_INET;
               a.sin_port = htons(static_cast<std::uint16_t>(port));
               a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
               bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
               ::close(fd);
               return up;
           }) &&
           process.Running();
}

// Makes the files in dependency order: the CA key and certificate, then the server key and its
// request, then the certificate signed by that CA. The first failing step ends the chain. The list
// of names must not be empty, as its first entry becomes the subject of the server certificate.
PrivateCa::PrivateCa(const fs::path& folder, const std::vector<std::string>& names) : folder_(folder) {
    if (!Executable(kOpenSsl)) {
        problem_ = std::string(kOpenSsl) + " is not installed (scripts/bootstrap installs openssl)";
        return;
    }
    fs::create_directories(folder_);
    std::string san;
    for (const std::string& n : names) {
        const bool ip = n.find_first_not_of("0123456789.:") == std::string::npos;
        san += (san.empty() ? "" : ",") + std::string(ip ? "IP:" : "DNS:") + n;
    }
    // The extensions go into a file because the signing step reads them from there through
    // -extfile; it must exist before that step runs.
    Write(folder_ / "ext.cnf", "subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\n");
    const fs::path log = folder_ / "openssl.log";
    auto f = [&](const char* name) { return (folder_ / name).string(); };
    const std::string o = kOpenSsl;
    bool ok =
        RunProgram({o, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f("ca.key"), "-out",
                    f("ca.pem"), "-days", "2", "-subj", "/CN=Zeb Test Private CA"},
                   log) &&
        RunProgram({o, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f("server.key"), "-out",
                    f("server.csr"), "-subj", "/CN=" + names.front()},
                   log) &&
        RunProgram({o, "x509", "-req", "-in", f("server.csr"), "-CA", f("ca.pem"), "-CAkey", f("ca.key"),
                    "-CAcreateserial", "-out", f("server.pem"), "-days", "2", "-extfile", f("ext.cnf")},
                   log);
    if (!ok) problem_ = "openssl failed: " + Slurp(log);
}

Nginx::Nginx(const fs::path& root, const std::string& certFile, const std::string& keyFile)
    : tls_(!certFile.empty()) {
    if (!Executable(kNginx)) {
        problem_ = std::string(kNginx) + " is not installed (scripts/bootstrap installs nginx)";
        return;
    }
    // The port is free a moment before nginx binds it: another process may
    // take it in between, so a failed start is tried again on a new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        dir_ = ServerFolder("nginx");
        fs::create_directories(dir_ / "tmp");
        port_ = FreeLocalPort();
        const std::string d = dir_.string();
        std::ostringstream conf;
        // With no daemon and no master process, nginx stays the very process that was started, so
        // stopping the child stops the whole server. The pid file, logs and temporary folders all
        // lie in this server's own folder, so it needs no access to system-wide ones and does not
        // collide with another instance.
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\n"
             << "error_log " << d << "/error.log info;\nevents { worker_connections 64; }\nhttp {\n"
             << "  log_format zeb escape=none '$request $status range=$http_range if-range=$http_if_range "
                "bytes=$body_bytes_sent';\n"
             << "  access_log " << d << "/access.log zeb;\n"
             << "  client_body_temp_path " << d << "/tmp/body;\n  proxy_temp_path " << d << "/tmp/proxy;\n"
             << "  fastcgi_temp_path " << d << "/tmp/fcgi;\n  uwsgi_temp_path " << d << "/tmp/uwsgi;\n"
             << "  scgi_temp_path " << d << "/tmp/scgi;\n"
             << "  types { application/json json; application/octet-stream bundle hash; }\n"
             << "  server {\n    listen 127.0.0.1:" << port_ << (tls_ ? " ssl" : "") << ";\n";
        if (tls_)
            conf << "    ssl_certificate " << certFile << ";\n    ssl_certificate_key " << keyFile << ";\n";
        // nginx resolves a relative root against its prefix, which is set to the server's folder
        // below, so the path is made absolute here.
        conf << "    root " << fs::absolute(root).string() << ";\n  }\n}\n";
        Write(dir_ / "nginx.conf", conf.str());
        process_ = std::make_unique<ServerProcess>(
            kNginx, std::vector<std::string>{"-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"});
        if (AwaitListening(port_, *process_)) return;
        // The child of the failed attempt is stopped before the next one starts. It also leaves
        // process_ null after the last failure, which the destructor checks for.
        process_.reset();
    }
    // This shows the log of the last attempt only, since dir_ moves to a new folder each time.
    problem_ = "nginx did not start: " + Slurp(dir_ / "error.log");
}

// The server goes first because it keeps writing into the folder. dir_ is empty when the program
// was not installed, and the error code keeps a failed removal from throwing out of the
// destructor.
Nginx::~Nginx() {
    if (process_) process_->Stop();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// Over TLS, a client that checks host names needs a host here that the certificate lists.
std::string Nginx::Url(const std::string& host) const {
    return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + "/";
}

std::string Nginx::AccessLog() const {
    return Slurp(dir_ / "access.log");
}

TinyProxy::TinyProxy() {
    if (!Executable(kTinyProxy)) {
        problem_ = std::string(kTinyProxy) + " is not installed (scripts/bootstrap installs tinyproxy)";
        return;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        dir_ = ServerFolder("tinyproxy");
        port_ = FreeLocalPort();
        std::ostringstream conf;
        conf << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nLogFile \""
             << (dir_ / "tinyproxy.log").string()
             << "\"\nLogLevel Connect\nMaxClients 16\nAllow 127.0.0.1\nDisableViaHeader Yes\n";
        // Started as root, tinyproxy switches to the user and group named here; without root
        // rights it could not switch, so the lines are left out.
        if (::geteuid() == 0) conf << "User nobody\nGroup nogroup\n";
        Write(dir_ / "tinyproxy.conf", conf.str());
        // The log file is written by the user tinyproxy turns into.
        Write(dir_ / "tinyproxy.log", "");
        fs::permissions(dir_ / "tinyproxy.log", fs::perms::all, fs::perm_options::add);
        // The -d option keeps tinyproxy in the foreground, so the child that was started is the
        // server itself and can be watched and stopped.
        process_ = std::make_unique<ServerProcess>(
            kTinyProxy, std::vector<std::string>{"-d", "-c", (dir_ / "tinyproxy.conf").string()});
        if (AwaitListening(port_, *process_)) return;
        process_.reset();
    }
    problem_ = "tinyproxy did not start: " + Log();
}

TinyProxy::~TinyProxy() {
    if (process_) process_->Stop();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string TinyProxy::Log() const {
    return Slurp(dir_ / "tinyproxy.log");
}

}  // namespace zeb::test
