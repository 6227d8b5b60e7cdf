// The log file on a disk that fills mid-record, then has room again. The
// disk is a file size limit (RLIMIT_FSIZE) on this process: writes past it
// fail with EFBIG, and the write that crosses it is cut short, as on a disk
// that runs out of space inside a record.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "LogTestSupport.h"
#include "log/RollingFileAppender.h"
#include "support/ConsoleCapture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ZebFramework::LogData;
using ZebFramework::RollingFileAppender;

// Sets the process's file size limit for the life of the object.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
        Set(bytes);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    void Set(rlim_t bytes) {
        rlimit r = saved_;
        r.rlim_cur = std::min(bytes, saved_.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
    }
    void Lift() { ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved_), 0); }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogFullDiskTest, RecordsWaitingForSpaceAllReachTheFileWholeAndInOrder) {
    const fs::path root = zeb::test::TestFolder() / "Log";
    zeb::test::ConsoleCapture console;
    auto appender = RollingFileAppender::Create(ZebFramework::TextEncoding::UTF8, false, root.string());
    ASSERT_TRUE(appender->IsFileOpen());
    const int total = 1000;  // about 90 KiB, well within the backlog bound
    const std::string padding(40, 'x');
    {
        FileSizeLimit limit(16 * 1024 + 37);  // not on a record boundary
        for (int i = 0; i < total; ++i) {
            appender->Log({"record " + std::to_string(i) + " " + padding, "INFO", std::nullopt});
            if (i % 100 == 0) {
                ASSERT_TRUE(appender->WaitUntilIdle(20s));  // many failed passes
            }
        }
        ASSERT_TRUE(appender->WaitUntilIdle(20s));
        EXPECT_EQ(console.Count(RollingFileAppender::FAILURE_LINE), 1u) << "one report for the episode";
        limit.Lift();  // room again
        appender->Log({"back", "INFO", std::nullopt});
        ASSERT_TRUE(appender->WaitUntilIdle(20s));
    }
    appender->Close();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    EXPECT_EQ(appender->LostRecords(), 0u);
    EXPECT_EQ(console.Count(std::string(RollingFileAppender::RECOVERED_LINE) + "0"), 1u);

    std::stringstream lines(ReadFile(root / "game.log"));
    const std::regex whole(
        R"((\xEF\xBB\xBF)?\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}#INFO#(record (\d+) x{40}|back))");
    int next = 0;
    bool back = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << "a torn or foreign line: " << line;
        if (m[3].matched) {
            EXPECT_EQ(std::stoi(m[3]), next) << "each record once, in order";
            ++next;
        } else {
            back = true;
        }
    }
    EXPECT_EQ(next, total) << "every record that waited for space was written";
    EXPECT_TRUE(back);
}

}  // namespace
