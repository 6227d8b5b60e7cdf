/*
 * Runs the rolling file appender on real files in a scratch folder and checks the bytes on disk,
 * the console reports and the loss counter. Log hands a record to a background writer, so tests
 * wait with WaitUntilIdle or Await before they read; a FATAL record is the exception. Limits are
 * set on an appender before the records that are to meet them. Appenders from Make() are closed
 * and drained in TearDown, while tests that need another ending create their own. Tests that use
 * up descriptors or end the process do so in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "log/RollingFileAppender.h"
#include "platform/core/Context.h"
#include "support/Await.h"
#include "support/ConsoleCapture.h"
#include "support/Descriptors.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zeb::test::ConsoleCapture;
using ZebFramework::LogData;
using ZebFramework::RollingFileAppender;
using ZebFramework::TextEncoding;

// The UTF-8 byte order mark, three bytes long. A file has it after an appender's start but not
// after a roll, so substr(3) is right only for files that have not rolled.
const std::string kBom = "\xEF\xBB\xBF";

// Binary mode keeps the bytes as they are, for exact checks of the mark and the size. A missing
// file reads as empty text, so a test that must tell the two apart has to ask for existence as
// well.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The newline at the end of the file adds no empty line: "a\nb\n" gives two entries. Without
// tracks, the number of lines is the number of records.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The stamp is fixed text, as the facade would put it in front of a message. The appender adds its
// own time before it, which tests can only match by pattern.
LogData Record(const std::string& text, std::optional<std::string> track = std::nullopt) {
    return {"[13:05:07.089]" + text, "INFO", std::move(track)};
}

std::chrono::system_clock::time_point LocalTime(int hour, int minute, int second, int millis) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    // Months count from 0, so 2 is March.
    t.tm_mon = 2;
    t.tm_mday = 9;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // With -1, mktime works out by itself whether daylight saving time applies, so the hour given
    // is the hour shown in any time zone.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(millis);
}

class AppenderTest : public ::testing::Test {
  protected:
    void SetUp() override { folder = zeb::test::TestFolder(); }
    void TearDown() override {
        // A test may have closed its appender already, so Close has to bear a second call. The
        // wait makes sure that writing has ended before the fixture goes.
        for (auto& a : appenders) {
            a->Close();
            EXPECT_TRUE(a->WaitUntilIdle(20s));
        }
    }
    // An empty root stands for LogRoot(). The list keeps a second reference, so an appender lives
    // until TearDown even if the test drops its own.
    std::shared_ptr<RollingFileAppender> Make(bool cleanFiles = false, fs::path root = {}) {
        auto a = RollingFileAppender::Create(TextEncoding::UTF8, cleanFiles,
                                             (root.empty() ? LogRoot() : root).string());
        appenders.push_back(a);
        return a;
    }
    fs::path LogRoot() const { return folder / "Log"; }
    fs::path GameLog() const { return LogRoot() / "game.log"; }

    fs::path folder;
    std::vector<std::shared_ptr<RollingFileAppender>> appenders;
};

TEST(AppenderTimeTest, WritingTimeUsesTheTwelveHourClock) {
    struct Case {
        int hour;
        const char* shown;
    };
    // Midnight and noon both show as 12, and no mark tells morning from afternoon: 01 may be 1 or
    // 13 o'clock. The record's own stamp uses 24 hours and settles it, as the last check shows.
    for (const Case& c : {Case{13, "01"}, Case{0, "12"}, Case{12, "12"}, Case{23, "11"}, Case{9, "09"}}) {
        auto time = LocalTime(c.hour, 5, 7, 89);
        EXPECT_EQ(RollingFileAppender::FormatTime(time), std::string("2024-03-09 ") + c.shown + ":05:07,089");
    }
    EXPECT_EQ(ZebFramework::Log::FormatStamp(LocalTime(13, 5, 7, 89)), "[13:05:07.089]");
}

TEST(AppenderTimeTest, RecordIsItsLineThenItsTrackUnchanged) {
    auto time = LocalTime(13, 5, 7, 89);
    EXPECT_EQ(RollingFileAppender::FormatRecord(time, Record("hello")),
              "2024-03-09 01:05:07,089#INFO#[13:05:07.089]hello\n");
    // The track keeps its indent and its tab; only the closing newline is added.
    EXPECT_EQ(RollingFileAppender::FormatRecord(time, Record("boom", "  at A\n\tat B")),
              "2024-03-09 01:05:07,089#INFO#[13:05:07.089]boom\n  at A\n\tat B\n");
}

TEST_F(AppenderTest, RecordsFromSeveralThreadsAreWrittenInCallOrder) {
    auto appender = Make();
    constexpr int kThreads = 4, kEach = 250;
    // Held while a number is taken and its record logged. Otherwise a thread could take 5, be
    // overtaken by the one with 6, and the file would rightly hold them the other way round.
    std::mutex order;
    int next = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                std::lock_guard lock(order);  // the Log calls happen in the order of n
                int n = next++;
                appender->Log(Record("rec " + std::to_string(n),
                                     n % 100 == 0 ? std::optional<std::string>(
                                                        "trace of " + std::to_string(n) + "\n  second line")
                                                  : std::nullopt));
            }
        });
    for (auto& t : threads) t.join();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));

    std::string text = ReadFile(GameLog());
    ASSERT_EQ(text.substr(0, 3), kBom);
    auto lines = Lines(text.substr(3));
    // The hour group admits 01 to 12 only, and the second group is the record's number.
    const std::regex header(
        R"(\d{4}-\d\d-\d\d (0[1-9]|1[0-2]):\d\d:\d\d,\d{3}#INFO#\[13:05:07\.089\]rec (\d+))");
    int expected = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, header)) << lines[i];
        ASSERT_EQ(std::stoi(m[2]), expected);
        // Every hundredth record has a track of two lines, which must follow it directly even with
        // four threads logging. The length is checked first, so that the two steps of i stay
        // inside the vector.
        if (expected % 100 == 0) {
            ASSERT_LT(i + 2, lines.size());
            EXPECT_EQ(lines[++i], "trace of " + std::to_string(expected));
            EXPECT_EQ(lines[++i], "  second line");
        }
        ++expected;
    }
    EXPECT_EQ(expected, kThreads * kEach);
}

TEST_F(AppenderTest, EveryStartTruncatesTheFile) {
    fs::create_directories(LogRoot());
    WriteFile(GameLog(), "yesterday's log\n");
    auto first = Make();
    ASSERT_TRUE(first->WaitUntilIdle(20s));
    // The mark is written at the start, before there is any record.
    EXPECT_EQ(ReadFile(GameLog()), kBom);
    first->Log(Record("today"));
    // The first appender must be done with the path before a second one starts on it.
    first->Close();
    ASSERT_TRUE(first->WaitUntilIdle(20s));
    EXPECT_NE(ReadFile(GameLog()).find("today"), std::string::npos);

    auto second = Make();
    ASSERT_TRUE(second->WaitUntilIdle(20s));
    EXPECT_EQ(ReadFile(GameLog()), kBom);
}

TEST_F(AppenderTest, CleanFilesEmptiesOtherLogFilesOnlyWhenGameLogExists) {
    struct Case {
        bool gameLogPresent;
        bool cleanFiles;
        bool othersEmptied;
    };
    // The second case is the telling one: cleaning is asked for, but without a game.log in the
    // folder the other files are left alone.
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "game.log present " << c.gameLogPresent << ", cleanFiles " << c.cleanFiles);
        fs::remove_all(LogRoot());
        fs::create_directories(LogRoot());
        if (c.gameLogPresent) WriteFile(GameLog(), "old");
        // The names mark how far the cleaning goes: crash.log.bak is emptied although it does not
        // end in .log, while game.log.1 is kept.
        for (const char* name : {"old.log", "crash.log.bak", "notes.txt", "game.log.1"})
            WriteFile(LogRoot() / name, "keep me");
        auto appender = Make(c.cleanFiles);
        ASSERT_TRUE(appender->WaitUntilIdle(20s));
        const std::string emptied = c.othersEmptied ? "" : "keep me";
        EXPECT_EQ(ReadFile(LogRoot() / "old.log"), emptied);
        EXPECT_EQ(ReadFile(LogRoot() / "crash.log.bak"), emptied);
        EXPECT_EQ(ReadFile(LogRoot() / "notes.txt"), "keep me");
        EXPECT_EQ(ReadFile(LogRoot() / "game.log.1"), "keep me");
        // Emptied, not deleted; ReadFile alone would give the same empty text for both.
        EXPECT_TRUE(fs::exists(LogRoot() / "old.log"));
        // The next round removes the folder, so this appender has to be finished with it.
        appender->Close();
        ASSERT_TRUE(appender->WaitUntilIdle(20s));
    }
}

TEST_F(AppenderTest, UnwritableFolderReportsOnceKeepsRunningAndCountsTheLossAtTheClose) {
    // A regular file in the place of a parent folder makes creating the path fail for any user,
    // root included, which file permissions would not do.
    WriteFile(folder / "blocker", "a file where the folder should be");
    ConsoleCapture console;
    auto appender = Make(false, folder / "blocker" / "Log");
    EXPECT_FALSE(appender->IsFileOpen());
    appender->Log(Record("lost one"));
    // Waiting here splits the records over separate failed passes, so the single report below
    // covers more than one failure.
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    appender->Log(Record("lost two"));
    appender->Log(Record("lost three"));
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    EXPECT_EQ(console.Count(RollingFileAppender::FAILURE_LINE), 1u);
    appender->Close();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    EXPECT_EQ(console.Count(std::string(RollingFileAppender::CLOSED_LOSING_LINE) + "3"), 1u);
    EXPECT_EQ(appender->LostRecords(), 3u);
}

// A full disk (the file is /dev/full for a while): one report for the whole
// episode, the backlog kept within its bound, and when writing works again
// the count of what the bound dropped; the kept backlog reaches the file.
TEST_F(AppenderTest, AFullDiskIsReportedOnceAndTheLossIsCountedWhenWritingWorksAgain) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ConsoleCapture console;
    auto appender = Make();
    appender->maxFileSize = 0;  // reopen the path before every record
    // Every record reopens and truncates the file: a small bound keeps that
    // cheap on a busy disk, and the bound is what is under test.
    const std::size_t bound = 500;
    appender->maxBacklog = bound;
    fs::remove(GameLog());
    // The next reopen follows the link to a device on which every write fails for lack of space.
    fs::create_symlink("/dev/full", GameLog());
    const std::size_t total = 2 * bound;
    for (std::size_t i = 0; i < total; ++i) {
        appender->Log(Record("record " + std::to_string(i)));
        if (i % 100 == 0) {
            ASSERT_TRUE(appender->WaitUntilIdle(20s));  // many failed passes
        }
    }
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    EXPECT_EQ(console.Count(RollingFileAppender::FAILURE_LINE), 1u);
    // 1000 records against a bound of 500 leave 500 lost.
    EXPECT_EQ(appender->LostRecords(), total - bound);

    fs::remove(GameLog());  // space again
    appender->Log(Record("back"));
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    const std::string lost = std::to_string(total - bound);
    EXPECT_EQ(console.Count(std::string(RollingFileAppender::RECOVERED_LINE) + lost), 1u);
    // With a size limit of 0 the file is started anew before each record, so only the last one
    // written, "back", can be looked for.
    EXPECT_NE(ReadFile(GameLog()).find("back"), std::string::npos);
    appender->Close();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    // The loss was already reported on recovery, so the close must not report it again.
    EXPECT_EQ(console.Count(RollingFileAppender::CLOSED_LOSING_LINE), 0u);
    EXPECT_EQ(console.Count(RollingFileAppender::FAILURE_LINE), 1u);
}

TEST_F(AppenderTest, WriteErrorsAreReportedNotThrown) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_directories(LogRoot());
    // The link is in place before the appender exists, so the file is on the full device from the
    // start and no earlier write has succeeded.
    fs::create_symlink("/dev/full", GameLog());
    ConsoleCapture console;
    auto appender = Make();
    appender->Log(Record("nowhere to go"));
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    EXPECT_EQ(console.Count(RollingFileAppender::FAILURE_LINE), 1u);
}

TEST_F(AppenderTest, CloseWritesWhatCameBeforeAndDropsWhatComesAfter) {
    ConsoleCapture console;
    auto appender = Make();
    // There is no wait before Close, so some of these records may still be queued when it is
    // called; it has to write them all the same.
    for (int i = 0; i < 50; ++i) appender->Log(Record("before " + std::to_string(i)));
    appender->Close();
    appender->Log(Record("after"));
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    std::string text = ReadFile(GameLog());
    EXPECT_NE(text.find("before 49"), std::string::npos);
    EXPECT_EQ(text.find("after"), std::string::npos);
    EXPECT_FALSE(appender->IsFileOpen());
    // Being idle does not yet mean being off the task list, so the removal and its console line
    // are both polled for.
    EXPECT_TRUE(zeb::test::Await([&] {
        auto tasks = ZebFramework::MultiThreadManager::Tasks();
        return std::find(tasks.begin(), tasks.end(), appender) == tasks.end();
    }));
    EXPECT_TRUE(
        zeb::test::Await([&] { return console.Count("RemoveTask:ZebFramework.RollingFileAppender") > 0; }));
}

TEST_F(AppenderTest, ProducersThatLogWhileItClosesAreSafe) {
    auto appender = Make();
    std::atomic<bool> go{true};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            // Appended: "p" + std::to_string(t) trips GCC 12's false -Wrestrict at -O3.
            const std::string prefix = std::string("p").append(std::to_string(t)).append(" ");
            for (int i = 0; go && i < 20000; ++i) appender->Log(Record(prefix + std::to_string(i)));
        });
    // More than 3 bytes means that records have followed the mark. Close then falls in the middle
    // of the writing, with the producers still running.
    ASSERT_TRUE(zeb::test::Await([&] { return fs::file_size(GameLog()) > 3; }));
    appender->Close();
    go = false;
    for (auto& p : producers) p.join();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    const std::regex line(R"(.*#INFO#\[13:05:07\.089\]p\d \d+)");
    // How many records got in before the close depends on timing, so only the wholeness of each
    // line is checked, not their number.
    for (auto& l : Lines(ReadFile(GameLog()).substr(3))) ASSERT_TRUE(std::regex_match(l, line)) << l;
}

// Reads the count that Linux gives in /proc; 8 is the length of "Threads:", and stoi skips the
// blanks after it. Without such a line both calls return -1 and their difference is 0.
int ThreadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// Many clients, one writer thread: each client's records reach its own file
// in order (on the timer, with nobody waiting), and a client's end writes
// its tail before its file closes.
TEST_F(AppenderTest, OneWriterThreadServesEveryClientsFileAndAClientsEndWritesItsTail) {
    constexpr int kClients = 8, kRecords = 300;
    const int threadsBefore = ThreadsOfThisProcess();
    std::vector<std::unique_ptr<engine::Context>> clients;
    std::vector<std::shared_ptr<RollingFileAppender>> files;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<engine::Context>());
        // The client's context is the current one only while its appender is created, which ties
        // the appender to that client.
        engine::Context::Scope in(*clients.back());
        files.push_back(RollingFileAppender::Create(TextEncoding::UTF8, false,
                                                    (folder / ("client" + std::to_string(c))).string()));
    }
    // The writer may have started in an earlier test; one for all in any case.
    EXPECT_LE(ThreadsOfThisProcess() - threadsBefore, 1);
    auto path = [&](int c) { return folder / ("client" + std::to_string(c)) / "game.log"; };
    auto text = [](int c, int k) { return "c" + std::to_string(c) + " r" + std::to_string(k); };
    for (int k = 0; k < kRecords; ++k)
        for (int c = 0; c < kClients; ++c) files[c]->Log(Record(text(c, k)));
    // No WaitUntilIdle here, as it could hurry the writer along. The newline in the searched text
    // makes sure that the last record is there in full.
    EXPECT_TRUE(zeb::test::Await(
        [&] { return ReadFile(path(0)).find(text(0, kRecords - 1) + "\n") != std::string::npos; }));
    for (int k = kRecords; k < 2 * kRecords; ++k)
        for (int c = 0; c < kClients; ++c) files[c]->Log(Record(text(c, k)));
    // The test gives up its own references first, so that finishing the files is left to the end
    // of the contexts.
    files.clear();
    clients.clear();  // each context's end closes its file after its last record
    for (int c = 0; c < kClients; ++c) {
        const std::vector<std::string> lines = Lines(ReadFile(path(c)).substr(3));
        ASSERT_EQ(lines.size(), std::size_t{2 * kRecords}) << c;
        for (int k = 0; k < 2 * kRecords; ++k)
            ASSERT_TRUE(lines[k].ends_with("]" + text(c, k))) << c << ": " << lines[k];
    }
}

// More files than the writer keeps open: the least recently written close
// and reopen in append mode at their next write, so each file still holds
// every record whole and in order, a small file still rolls, and a file
// written alone stays open from pass to pass.
TEST_F(AppenderTest, MoreFilesThanTheWriterKeepsOpenLoseNothingAndStillRoll) {
    // The bound is shared by all appenders in the process. The destructor puts it back even when a
    // failed ASSERT leaves the test early, and it must be read before the new value is set below.
    struct Restore {
        std::size_t bound = RollingFileAppender::maxOpenFiles;
        ~Restore() { RollingFileAppender::maxOpenFiles = bound; }
    } restore;
    constexpr std::size_t kBound = 3;
    RollingFileAppender::maxOpenFiles = kBound;
    constexpr int kFiles = 10, kRounds = 60, kRolling = kFiles - 1;
    auto root = [&](int c) { return folder / ("client" + std::to_string(c)); };
    auto text = [](int c, int k) { return "c" + std::to_string(c) + " r" + std::to_string(k); };
    std::vector<std::shared_ptr<RollingFileAppender>> files;
    for (int c = 0; c < kFiles; ++c) {
        files.push_back(Make(false, root(c)));
        EXPECT_FALSE(files.back()->HoldsDescriptor()) << "a file's start holds no descriptor";
        EXPECT_TRUE(files.back()->IsFileOpen());
    }
    EXPECT_EQ(zeb::test::DescriptorsOn(folder.string()), 0);
    // A record takes about 50 bytes here, so 60 rounds come to some 3000 bytes and this file rolls
    // at least once.
    files[kRolling]->maxFileSize = 1500;  // a few records' worth
    auto held = [&] {
        return std::count_if(files.begin(), files.end(), [](const auto& f) { return f->HoldsDescriptor(); });
    };
    for (int k = 0; k < kRounds; ++k) {
        for (int c = 0; c < kFiles; ++c) files[c]->Log(Record(text(c, k)));
        // Looks after rounds 4, 9 and so on up to 59, each time with the writer idle, so no file
        // is counted halfway through a pass. The descriptors of the process are counted too, as a
        // check on what the appenders say of themselves.
        if (k % 5 == 4) {
            for (auto& f : files) ASSERT_TRUE(f->WaitUntilIdle(20s));
            EXPECT_LE(held(), static_cast<long>(kBound)) << "round " << k;
            EXPECT_LE(zeb::test::DescriptorsOn(folder.string()), static_cast<int>(kBound)) << "round " << k;
        }
    }
    // The least recently written closes first: 1 here, though 0 opened before it.
    int extra[kFiles] = {};
    // After 0, 1 and 2 the three places are taken. The second write to 0 leaves 1 as the oldest,
    // so 3 takes its place and 0, 2 and 3 stay open. Without the wait after each record, several
    // could share a pass and blur this order.
    for (int c : {0, 1, 2, 0, 3}) {
        files[c]->Log(Record("extra " + std::to_string(extra[c]++)));
        ASSERT_TRUE(files[c]->WaitUntilIdle(20s));  // one pass each
    }
    EXPECT_TRUE(files[0]->HoldsDescriptor());
    EXPECT_FALSE(files[1]->HoldsDescriptor());
    EXPECT_TRUE(files[2]->HoldsDescriptor());
    EXPECT_TRUE(files[3]->HoldsDescriptor());
    for (auto& f : files) {
        f->Close();
        ASSERT_TRUE(f->WaitUntilIdle(20s));
        EXPECT_FALSE(f->HoldsDescriptor());
    }
    EXPECT_EQ(zeb::test::DescriptorsOn(folder.string()), 0);

    for (int c = 0; c < kFiles; ++c) {
        SCOPED_TRACE(c);
        const std::string all = ReadFile(root(c) / "game.log");
        const bool rolled = c == kRolling;
        // For the other files the mark also proves that reopening did not start them anew.
        ASSERT_EQ(all.substr(0, 3) == kBom, !rolled) << "a rolled file is started without the mark";
        const std::vector<std::string> lines = Lines(rolled ? all : all.substr(3));
        const int expected = kRounds + extra[c];
        if (rolled) {
            EXPECT_LT(lines.size(), std::size_t{kRounds});
            // The size is checked before a record is written, so the file may pass the limit by
            // one record, which is less than 100 bytes.
            EXPECT_LE(all.size(), 1500u + 100u);
        } else {
            ASSERT_EQ(lines.size(), std::size_t(expected));
        }
        // The records the file holds are the last ones, each whole, in order.
        const int first = expected - static_cast<int>(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int k = first + static_cast<int>(i);
            const std::string want = k < kRounds ? text(c, k) : "extra " + std::to_string(k - kRounds);
            ASSERT_TRUE(lines[i].ends_with("]" + want)) << lines[i] << " instead of " << want;
        }
    }
}

// A process out of descriptors: the writer closes its least recently
// written file to reopen the one it must write.
TEST_F(AppenderTest, AProcessOutOfDescriptorsStillGetsItsRecordsWritten) {
    // In this style the child runs the program afresh instead of going on from a bare fork, which
    // would carry over the calling thread but not the writer thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto root = [&](int c) { return folder / ("client" + std::to_string(c)); };
    // Files 0 to 2 are written once before the descriptors run out, while file 3 has yet to get
    // its first record. _Exit skips the exit handlers, so what the files hold was written by the
    // passes and not by a last flush.
    EXPECT_EXIT(
        {
            std::vector<std::shared_ptr<RollingFileAppender>> files;
            for (int c = 0; c < 4; ++c)
                files.push_back(RollingFileAppender::Create(TextEncoding::UTF8, false, root(c).string()));
            for (int c = 0; c < 3; ++c) files[c]->Log(Record("before"));
            for (auto& f : files) f->WaitUntilIdle(20s);
            zeb::test::UseUpDescriptors();
            for (auto& f : files) f->Log(Record("after"));
            for (auto& f : files) f->WaitUntilIdle(20s);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const std::vector<std::string> lines = Lines(ReadFile(root(c) / "game.log").substr(3));
        ASSERT_EQ(lines.size(), c < 3 ? 2u : 1u);
        EXPECT_TRUE(lines.back().ends_with("]after")) << lines.back();
    }
}

// Nothing is lost when the process ends: a FATAL record is in the file when
// Log returns, and what is still queued at a normal exit is written then.
TEST_F(AppenderTest, AFatalRecordIsWrittenBeforeLogReturns) {
    auto appender = Make();
    for (int i = 0; i < 100; ++i) appender->Log(Record("before " + std::to_string(i)));
    appender->Log({"[13:05:07.089]the end", "FATAL", std::nullopt});
    // Read with no wait at all. The hundred records queued before the FATAL one must be there too,
    // since order is kept.
    const std::string text = ReadFile(GameLog());
    EXPECT_NE(text.find("before 99"), std::string::npos);
    EXPECT_NE(text.find("#FATAL#[13:05:07.089]the end\n"), std::string::npos);
}

TEST_F(AppenderTest, RecordsQueuedAtANormalExitReachTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path root = LogRoot();
    // std::exit does not destroy local objects, so the appender is neither closed nor released
    // here. The queue can only be written by what runs at exit.
    EXPECT_EXIT(
        {
            auto appender = RollingFileAppender::Create(TextEncoding::UTF8, false, root.string());
            // A slow writer: the file is started anew before every record, so
            // it ends holding the last record written alone.
            appender->maxFileSize = 0;
            for (int i = 0; i < 400; ++i) appender->Log(Record("queued " + std::to_string(i)));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The file was started anew before its last record, so there is no mark to cut off.
    const std::vector<std::string> lines = Lines(ReadFile(GameLog()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("#INFO#[13:05:07.089]queued 399")) << lines[0];
}

TEST_F(AppenderTest, FileStartsAnewOnceItReachesTheSizeLimit) {
    auto appender = Make();
    // A record takes about 66 bytes, so a hundred of them make some 6600 and the file rolls
    // several times. The first record must be gone and the last one present.
    appender->maxFileSize = 2000;
    for (int i = 0; i < 100; ++i) appender->Log(Record("rec " + std::to_string(i) + " padding padding"));
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    std::string text = ReadFile(GameLog());
    EXPECT_LE(text.size(), 2000u + 100u);
    EXPECT_NE(text.substr(0, 3), kBom);  // a rolled file is UTF-8 without the mark
    EXPECT_NE(text.find("rec 99 "), std::string::npos);
    EXPECT_EQ(text.find("rec 0 "), std::string::npos);
}

// The file rolls before a record once it holds maxFileSize bytes or more:
// a file exactly at the limit rolls, one a byte under it does not.
TEST_F(AppenderTest, RollsExactlyWhenTheLengthReachesTheLimit) {
    auto probe = Make(false, folder / "probe");
    probe->Log(Record("rec 0"));
    ASSERT_TRUE(probe->WaitUntilIdle(20s));
    // The length of one line, measured instead of assumed; "rec 0" is as long as "rec 1" to "rec
    // 3", so it holds for them too.
    const std::size_t line = fs::file_size(folder / "probe" / "game.log") - kBom.size();
    for (std::size_t slack : {0u, 1u}) {
        fs::path root = folder / ("limit+" + std::to_string(slack));
        auto appender = Make(false, root);
        // With lines of 49 bytes, the file holds 3 + 2 * 49 = 101 bytes before the third record. A
        // limit of 101 is reached, so the file rolls and keeps one line; a limit of 102 is not, so
        // all three stay.
        appender->maxFileSize = static_cast<std::int64_t>(kBom.size() + 2 * line + slack);
        for (int i = 1; i <= 3; ++i) appender->Log(Record("rec " + std::to_string(i)));
        ASSERT_TRUE(appender->WaitUntilIdle(20s));
        std::vector<std::string> lines = Lines(ReadFile(root / "game.log"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.size(), slack == 0 ? 1u : 3u) << "limit + " << slack;
        EXPECT_NE(lines.back().find("rec 3"), std::string::npos);
    }
}

class FacadeFileTest : public zeb::test::FacadeTest {};

TEST_F(FacadeFileTest, FacadeRecordsReachTheFile) {
    auto folder = zeb::test::TestFolder();
    auto appender = RollingFileAppender::Create(TextEncoding::UTF8, false, (folder / "Log").string());
    // Takes the place of the fixture's capturing appender. TearDown puts the earlier one back but
    // does not close this one, so the test does that itself.
    log().SetLogAppender(appender);
    log().info("hello file");
    std::thread([] {
        ZebFramework::Log::Instance().errorFormatWithTrack("bad {0}", "  at worker", {1});
    }).join();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
    auto lines = Lines(ReadFile(folder / "Log" / "game.log").substr(3));
    // Two records and the one track line. The join above puts the worker's record after "hello
    // file".
    ASSERT_EQ(lines.size(), 3u);
    // The 23 characters in front are the appender's own date and time; the stamp in brackets comes
    // from the facade.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(.{23}#INFO#\[\d\d:\d\d:\d\d\.\d{3}\]hello file)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(.{23}#ERROR#\[\d\d:\d\d:\d\d\.\d{3}\]bad 1)")))
        << lines[1];
    EXPECT_EQ(lines[2], "  at worker");
    appender->Close();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
}

TEST_F(FacadeFileTest, AnUnwritableFileLeavesConsoleAndInterceptorWorking) {
    auto folder = zeb::test::TestFolder();
    WriteFile(folder / "blocker", "");
    auto appender =
        RollingFileAppender::Create(TextEncoding::UTF8, false, (folder / "blocker" / "Log").string());
    log().SetLogAppender(appender);
    std::vector<std::string> intercepted;
    log().SetErrorLogCallFunc(
        ZebFramework::ErrorInterceptor([&](const std::string& text) { intercepted.push_back(text); }));
    ConsoleCapture console;
    log().error("still seen");
    // The interceptor's call is queued and runs here; the console line was written during the
    // error call itself.
    Frame();
    EXPECT_EQ(console.Count("still seen", engine::LogType::Error), 1u);
    EXPECT_EQ(intercepted.size(), 1u);
    appender->Close();
    ASSERT_TRUE(appender->WaitUntilIdle(20s));
}

}  // namespace
