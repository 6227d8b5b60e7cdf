/*
 * Checks where a call to the log facade ends up: in the appender, on the console and in the error
 * interceptor. The fixture puts a capturing appender behind the facade, so a test logs and then
 * reads back the records and the console lines. Interceptor calls are queued for the main thread
 * and run inside Frame(), so those tests step a frame before they look at the result. The facade
 * is one instance for the whole process, and the fixture's TearDown resets the settings changed
 * here.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "support/ConsoleCapture.h"

namespace {

using engine::LogType;
using zeb::test::ConsoleCapture;
using ZebFramework::ErrorInterceptor;
using ZebFramework::ExceptionInfo;
using ZebFramework::Log;

class LogFacadeTest : public zeb::test::FacadeTest {
  protected:
    // The messages share the prefix "lvl-", so that one console count finds all five.
    void LogEveryLevel() {
        log().debug("lvl-debug");
        log().info("lvl-info");
        log().warn("lvl-warn");
        log().error("lvl-error");
        log().fatal("lvl-fatal");
    }
    std::vector<std::string> Tags() const {
        std::vector<std::string> tags;
        for (auto& r : capture->Records()) tags.push_back(r.Tag);
        return tags;
    }
};

TEST_F(LogFacadeTest, LevelFilterDecidesWhatIsWritten) {
    struct Case {
        int level;
        std::vector<std::string> tags;
    };
    // The filter works from a level upwards: -1 and 0 let everything through, and 2 drops DEBUG
    // and INFO. The same filter holds for the console, so its line count must equal the number of
    // tags.
    const std::vector<Case> cases = {
        {-1, {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"}},
        {0, {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"}},
        {2, {"WARN", "ERROR", "FATAL"}},
        {3, {"ERROR", "FATAL"}},
        {5, {"FATAL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("LogLevel " + std::to_string(c.level));
        // A new appender for each case, so that Tags() sees this case's records only. The
        // fixture's `previous` is left alone and still names the appender to restore.
        capture = std::make_shared<zeb::test::CaptureAppender>();
        log().SetLogAppender(capture);
        ConsoleCapture console;
        log().LogLevel = c.level;
        LogEveryLevel();
        EXPECT_EQ(Tags(), c.tags);
        EXPECT_EQ(console.Count("lvl-"), c.tags.size());
    }
}

TEST_F(LogFacadeTest, ConsoleSeverityFollowsTheLevel) {
    ConsoleCapture console;
    LogEveryLevel();
    EXPECT_EQ(console.Count("lvl-debug", LogType::Log), 1u);
    EXPECT_EQ(console.Count("lvl-info", LogType::Log), 1u);
    EXPECT_EQ(console.Count("lvl-warn", LogType::Warning), 1u);
    EXPECT_EQ(console.Count("lvl-error", LogType::Error), 1u);
    EXPECT_EQ(console.Count("lvl-fatal", LogType::Error), 1u);
}

TEST_F(LogFacadeTest, RecordIsStampedTextWithTagAndTrack) {
    // The track comes before the format arguments: {0} takes 3, and {1:0.00} writes 2.5 as 2.50.
    log().warnFormatWithTrack("{0} of {1:0.00}", "line one\nline two", {3, 2.5});
    // An empty argument gives a record that is the stamp alone, and its Track is unset rather than
    // an empty string.
    log().info(FormatArg{});
    auto records = capture->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(std::regex_match(records[0].Log, std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\]3 of 2\.50)")))
        << records[0].Log;
    EXPECT_EQ(records[0].Tag, "WARN");
    EXPECT_EQ(records[0].Track, "line one\nline two");
    EXPECT_EQ(records[0].ToString(), records[0].Log + "\nline one\nline two");
    EXPECT_TRUE(std::regex_match(records[1].Log, std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\])")))
        << records[1].Log;
    EXPECT_FALSE(records[1].Track.has_value());
}

TEST_F(LogFacadeTest, ExceptionFormsCarryTheChainAsTrack) {
    try {
        try {
            throw std::runtime_error("disk full");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("save failed"));
        }
    } catch (const std::exception& e) {
        log().error("saving", e);
        // The exception stands between the format and its arguments; it fills no placeholder and
        // becomes the Track only.
        log().fatalFormat("slot {0}", e, {7});
    }
    auto records = capture->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Track, "#1: save failed\n\n\n#2: disk full\n");
    EXPECT_TRUE(records[1].Log.ends_with("]slot 7"));
    EXPECT_EQ(records[1].Track, records[0].Track);
}

TEST_F(LogFacadeTest, BadFormatIsLoggedNotThrown) {
    // Index 3 is out of range with one argument. The record then carries the raw format text, so
    // the message can still be found in the log.
    EXPECT_NO_THROW(log().errorFormat("missing {3}", {1}));
    auto records = capture->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].Log.find("missing {3}"), std::string::npos);
}

TEST_F(LogFacadeTest, WithoutFileOutputOnlyTheEngineHookReachesTheAppender) {
    ConsoleCapture console;
    // This switch keeps the facade's own records from the appender, but not the one made from an
    // engine exception. Both lines still reach the console, so there are two console lines and one
    // record.
    log().LogToFile = false;
    log().error("console-only");
    engine::Debug::LogException("kaput", "at frame 1");
    auto records = capture->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].Log.ends_with("]uncatch error, msg:kaput, type:Exception")) << records[0].Log;
    EXPECT_EQ(records[0].Tag, "ERROR");
    EXPECT_EQ(records[0].Track, "at frame 1");
    EXPECT_EQ(console.Count("console-only", LogType::Error), 1u);
    EXPECT_EQ(console.Count("uncatch error, msg:kaput", LogType::Error), 1u);
}

TEST_F(LogFacadeTest, EngineHookTakesExceptionsAndAssertionsOnly) {
    // Level 5 would drop an ERROR from the facade, yet the assertion is recorded: the engine hook
    // does not go through the level filter.
    log().LogLevel = 5;
    engine::Debug::LogAssertion("check failed");
    engine::Debug::LogError("engine error");
    engine::Debug::LogWarning("engine warning");
    engine::Debug::Log("engine line");
    auto records = capture->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].Log.ends_with("]uncatch error, msg:check failed, type:Assert")) << records[0].Log;
    EXPECT_FALSE(records[0].Track.value_or("").empty());  // assertions capture the full trace
}

TEST_F(LogFacadeTest, OwnConsoleLinesAreNotFedBack) {
    log().error("once");
    log().fatal("twice");
    // The facade's console lines pass through the same engine log that the hook listens to. If
    // they were taken in again, there would be more than two records here.
    EXPECT_EQ(capture->Records().size(), 2u);
}

TEST_F(LogFacadeTest, StackTraceCaptureIsSetPerMessageType) {
    auto& stream = engine::LogStream::Instance();
    EXPECT_EQ(stream.GetStackTraceLogType(LogType::Assert), engine::StackTraceLogType::Full);
    EXPECT_EQ(stream.GetStackTraceLogType(LogType::Exception), engine::StackTraceLogType::Full);
    EXPECT_EQ(stream.GetStackTraceLogType(LogType::Log), engine::StackTraceLogType::None);
    EXPECT_EQ(stream.GetStackTraceLogType(LogType::Warning), engine::StackTraceLogType::None);
}

class InterceptorTest : public LogFacadeTest {
  protected:
    // The base SetUp runs a frame to clear out actions left by earlier tests. The interceptor is
    // set after it, so that `calls` starts empty.
    void SetUp() override {
        LogFacadeTest::SetUp();
        log().SetErrorLogCallFunc(
            ErrorInterceptor([this](const std::string& text) { calls.push_back(text); }));
    }
    std::vector<std::string> calls;  // main thread only
};

TEST_F(InterceptorTest, ErrorCallsItOnceOnTheNextPassWithTheConsoleText) {
    ConsoleCapture console;
    log().warn("just a warning");
    log().errorFormatWithTrack("failed {0}", "trace a\ntrace b", {42});
    // The call waits for a frame even though the error was logged on the main thread.
    EXPECT_TRUE(calls.empty());
    Frame();
    ASSERT_EQ(calls.size(), 1u);
    auto shown = console.Matching("failed 42", LogType::Error);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(calls[0], shown[0].text);
    EXPECT_TRUE(calls[0].ends_with("]failed 42\ntrace a\ntrace b"));
    // A second frame shows that the queued action was used up by the first.
    Frame();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(InterceptorTest, ErrorsFromOtherThreadsArriveOnTheMainThread) {
    // The join comes before the next error, which fixes the order of the two calls. The worker
    // only queues, so `calls` needs no lock.
    std::thread([] { Log::Instance().fatal("from a worker"); }).join();
    engine::Debug::LogException("worker crash");
    Frame();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].ends_with("]from a worker"));
    EXPECT_NE(calls[1].find("uncatch error, msg:worker crash, type:Exception"), std::string::npos);
}

TEST_F(InterceptorTest, TheHandleIsReadWhenTheActionRuns) {
    // "first" is logged under the old handle but goes to `later`, because the action looks up the
    // handle when it runs. In the same way, clearing the handle before the frame silences "third".
    log().error("first");
    std::vector<std::string> later;
    log().SetErrorLogCallFunc(ErrorInterceptor([&](const std::string& text) { later.push_back(text); }));
    log().error("second");
    Frame();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(later.size(), 2u);

    log().error("third");
    log().SetErrorLogCallFunc({});
    Frame();
    EXPECT_EQ(later.size(), 2u);
}

TEST_F(InterceptorTest, ADeadHandleQueuesNothing) {
    // The handle is dead while the error is logged and alive again before the frame. An action
    // queued regardless would therefore get through and show up in `calls`.
    bool alive = false;
    log().SetErrorLogCallFunc(ErrorInterceptor([this](const std::string& text) { calls.push_back(text); },
                                               [&alive] { return alive; }));
    log().error("nobody listens");
    alive = true;
    Frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(InterceptorTest, WithoutADispatcherNothingIsQueued) {
    engine::World::Instance().Reset();  // the MultiThreadManager goes
    ASSERT_FALSE(ZebFramework::MultiThreadManager::IsAvailable());
    log().error("no dispatcher");
    // A new dispatcher and a frame would deliver the error if it had been kept back for later.
    engine::World::Instance().SetClock({60});
    engine::GameObject::Create("GameManager")->AddComponent<ZebFramework::MultiThreadManager>();
    Frame();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
