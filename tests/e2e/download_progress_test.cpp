// zeb run reports content downloads: with standard output not a terminal,
// plain lines (start, each file, the end) naming files, bytes, percent and
// rate, and no terminal control characters. The game downloads an update
// from zeb-server on 127.0.0.1.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>

#include "../platform/catalog/ContentSandbox.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using zeb::test::WriteFile;

void Build(const fs::path& src, const fs::path& out, const std::string& version) {
    const std::string command = std::string("\"") + ZEB_CLI_PATH + "\" content build \"" + src.string() +
                                "\" \"" + out.string() + "\" --version " + version +
                                " --remote http://127.0.0.1:9/ > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Standard output and error of the command (a pipe: not a terminal), and its exit code.
std::pair<int, std::string> Capture(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, text};
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// The same with standard output on a terminal (a pseudo-terminal).
std::pair<int, std::string> CaptureOnTerminal(const std::string& command) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return {-1, ""};
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(master);  // read fails (EIO) once the child has closed the terminal
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

class DownloadProgressE2E : public ::testing::Test {
  protected:
    fs::path root = zebtest::TempDir("e2e/download_progress");
    fs::path served = root / "served";

    void SetUp() override {
        const fs::path v2 = root / "v2";
        std::mt19937 random(11);
        std::string noise(2 << 20, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        WriteFile(v2 / "Assets/Lua/Main.lua", "print('v2')");
        WriteFile(v2 / "Assets/Res/Config/big.bytes", noise);
        Build(v2, served, "2.0.0");
    }

    // Version 1 of the game, which updates from the server at `port` and
    // downloads the big asset, then quits with 0 when it arrived.
    std::pair<int, std::string> RunGame(int port, bool terminal = false) {
        const fs::path v1 = root / "v1", game = root / "game";
        fs::remove_all(v1);
        fs::remove_all(game);
        WriteFile(v1 / "Assets/Lua/Main.lua", R"(
local V = ZebFramework.VersionUpdateManager
local vum = GameObject.Find("GameManager"):GetComponent("ZebFramework.VersionUpdateManager")
V.CustomRemoteUrl = "http://127.0.0.1:)" + std::to_string(port) +
                                                  R"(/"
V.CachedBundleVersion = "2.0.0"
vum:CheckCatalogAsync(function(updated)
    vum:StartDownloadAsync("Assets/Res/Config/big.bytes", function(result)
        print("DOWNLOAD=" .. result)
        Application.Quit(result == 1 and 0 or 5)
    end)
end)
)");
        Build(v1, game, "1.0.0");
        const std::string command = "'" + std::string(ZEB_CLI_PATH) + "' run '" + game.string() +
                                    "' --seconds 60 --data-dir '" + (root / "data").string() + "'";
        return terminal ? CaptureOnTerminal(command) : Capture(command);
    }
};

TEST_F(DownloadProgressE2E, PlainLinesWhenNotATerminal) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--http", "0", "--content", served.string()});
    const int port = server.WaitReady("http");
    ASSERT_GT(port, 0) << server.Output();
    auto [code, out] = RunGame(port);
    ASSERT_EQ(code, 0) << out;
    const std::string what = "download bundles of \"Assets/Res/Config/big.bytes\": ";
    EXPECT_NE(out.find(what + "0/1 files, 0 B of 2.0 MiB, 0%\n"), std::string::npos) << out;
    const std::regex done(what + "1/1 files, 2\\.0 MiB of 2\\.0 MiB, 100%, [0-9.]+ [KMG]?i?B/s, done\n");
    EXPECT_TRUE(std::regex_search(out, done)) << out;
    EXPECT_EQ(out.find(what + "1/1 files, 2.0 MiB of 2.0 MiB, 100%, "), out.rfind(what)) << "one end line";
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(out.find('\033'), std::string::npos);
}

// On a terminal: one line redrawn in place, ended once.
TEST_F(DownloadProgressE2E, OneLineInPlaceOnATerminal) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--http", "0", "--content", served.string()});
    const int port = server.WaitReady("http");
    ASSERT_GT(port, 0) << server.Output();
    auto [code, out] = RunGame(port, true);
    ASSERT_EQ(code, 0) << out;
    const std::string what = "download bundles of \"Assets/Res/Config/big.bytes\": ";
    EXPECT_NE(out.find("\r\033[K" + what + "0/1 files, 0 B of 2.0 MiB, 0%"), std::string::npos) << out;
    const std::regex end("\r\033\\[K" + what +
                         "1/1 files, 2\\.0 MiB of 2\\.0 MiB, 100%, [^\r\n]+, done\r?\n");
    EXPECT_TRUE(std::regex_search(out, end)) << out;
    // Every redraw is of the same line: no line ends between the first and the last.
    const std::size_t first = out.find(what), last = out.rfind(what);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.substr(first, last - first).find('\n'), std::string::npos) << out;
}

TEST_F(DownloadProgressE2E, AFailedDownloadSaysWhy) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH,
                                    {"--http", "0", "--content", served.string(), "--fault-drop", ".bundle"});
    const int port = server.WaitReady("http");
    ASSERT_GT(port, 0) << server.Output();
    auto [code, out] = RunGame(port);
    EXPECT_EQ(code, 5) << out;
    const std::regex failed(
        "download bundles of \"Assets/Res/Config/big.bytes\": 0/1 files, .*, failed: .+\n");
    EXPECT_TRUE(std::regex_search(out, failed)) << out;
}

}  // namespace
