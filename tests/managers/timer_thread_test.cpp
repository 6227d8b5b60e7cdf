// The timer list and the worker events with their main-thread delivery.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Controller.h"
#include "core/MultiThreadManager.h"
#include "core/bind_core.h"
#include "managers/FileDownloadTask.h"
#include "managers/ThreadManager.h"
#include "managers/TimerManager.h"
#include "managers/bind_managers.h"
#include "net/http/Httplib.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/lua/LuaState.h"
#include "script/LuaManager.h"
#include "support/ConsoleCapture.h"

namespace timer_thread_test {

using ScriptKit::ThreadManager;
using ScriptKit::TimerInfo;
using ScriptKit::TimerManager;
using zeb::test::ConsoleCapture;
using ZebFramework::MultiThreadManager;

// Drives the timer list and the thread manager through the engine's single World, which the
// fixtures reset before and after a test. Frames are run by hand: they advance the timers, and
// they bring results from the worker and from downloads to the main thread. The thread tests queue
// an event, pump frames until the observer or the console shows the outcome, and then compare what
// the callback and the observer recorded. Those records have no lock, so they depend on delivery
// happening on the main thread.
engine::World& world() {
    return engine::World::Instance();
}

// A tickable target that counts its updates. Several timers may share one counter, so the count is
// the sum over them.
class TickCounter : public engine::Behaviour, public ScriptKit::ITimerBehaviour {
  public:
    void TimerUpdate() override { ++updates; }
    int updates = 0;
};

class TimerManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world().Reset();
        // Ten frames make one second, so the tests can turn intervals into frame counts.
        world().SetClock({10});
        host = engine::GameObject::Create("GameManager");
        timers = host->AddComponent<TimerManager>();
        counter = host->AddComponent<TickCounter>();
    }
    void TearDown() override { world().Reset(); }
    // The list and the test share the same TimerInfo, so the test can set marks and read tick
    // after the timer was added.
    std::shared_ptr<TimerInfo> Listed(engine::Object* target) {
        auto info = std::make_shared<TimerInfo>("probe", target);
        timers->AddTimerEvent(info);
        return info;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world().Frame();
    }

    engine::GameObject* host = nullptr;
    TimerManager* timers = nullptr;
    TickCounter* counter = nullptr;
};

TEST_F(TimerManagerTest, TicksAtOnceThenEveryIntervalUntilStopped) {
    auto info = Listed(counter);
    auto untickable = Listed(host);  // a target without ITimerBehaviour
    world().Frame();                 // Start: StartTimer(1) runs the pass at once
    EXPECT_EQ(timers->Interval(), 1.0f);
    EXPECT_EQ(counter->updates, 1);
    Frames(10);
    // Ten frames are one second, which is one interval: 1 + 1 = 2.
    EXPECT_EQ(counter->updates, 2);

    timers->StartTimer(0.5f);  // replaces the one-second schedule
    // Starting runs a pass at once, before any frame: 2 + 1 = 3.
    EXPECT_EQ(counter->updates, 3);
    Frames(10);
    // Ten frames now hold two half-second intervals: 3 + 2 = 5. Had the old schedule stayed alive,
    // the count would be higher.
    EXPECT_EQ(counter->updates, 5);
    EXPECT_EQ(info->tick, 5);
    // A target that cannot tick is passed over and its own count does not move.
    EXPECT_EQ(untickable->tick, 0);

    timers->StopTimer();
    // Two seconds, time enough for four more passes if the timer were still running.
    Frames(20);
    EXPECT_EQ(counter->updates, 5);
}

TEST_F(TimerManagerTest, MarksDecideWhatThePassTicksAndKeeps) {
    auto paused = Listed(counter);
    // Sets the stop mark, which is separate from the removal mark used below.
    timers->StopTimerEvent(paused);
    timers->ResumeTimerEvent(paused);  // clears only the removal mark
    auto kept = Listed(counter);
    timers->RemoveTimerEvent(kept);
    // Resumed before a pass has run, so the entry is not dropped and still ticks.
    timers->ResumeTimerEvent(kept);
    auto removed = Listed(counter);
    timers->RemoveTimerEvent(removed);
    timers->AddTimerEvent(kept);  // already listed: no second entry

    // Runs a pass directly, so the outcome does not depend on frames or the schedule.
    timers->Run();
    EXPECT_EQ(paused->tick, 0);
    EXPECT_EQ(kept->tick, 1);
    EXPECT_EQ(removed->tick, 0);
    // Marked entries leave the list during the pass; the rest keep their order. A stopped entry
    // stays listed without ticking.
    EXPECT_EQ(timers->Objects(), (std::vector<std::shared_ptr<TimerInfo>>{paused, kept}));
    EXPECT_EQ(counter->updates, 1);

    timers->ResumeTimerEvent(removed);  // no longer listed: nothing happens
    timers->Run();
    EXPECT_EQ(timers->Objects().size(), 2u);
}

// Records notifications with the thread they arrived on.
class Observer : public IView {
  public:
    struct Seen {
        std::string name, body;
        std::thread::id thread;
    };
    // Stores the body as text, so an empty body is seen as "null" and nothing refers to the
    // message afterwards.
    void OnMessage(const IMessage& m) override {
        seen.push_back({m.Name(), m.Body().ToString(), std::this_thread::get_id()});
    }
    // Returns copies in order of arrival, which lets front() mean the first such notification.
    std::vector<Seen> Named(const std::string& name) const {
        std::vector<Seen> out;
        for (auto& s : seen)
            if (s.name == name) out.push_back(s);
        return out;
    }
    std::vector<Seen> seen;  // main thread only
};

class ThreadManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world().Reset();
        world().SetClock({60});
        auto* host = engine::GameObject::Create("GameManager");
        host->AddComponent<MultiThreadManager>();
        threads = host->AddComponent<ThreadManager>();
        world().Frame();  // Start: the worker runs
        Controller::Instance().RegisterViewCommand(&observer, {"UpdateDownload", "UpdateProgress"});
    }
    void TearDown() override {
        // The controller is a single instance that outlives the fixture, while the observer is one
        // of its members; left registered, it would be called after its destruction.
        static_cast<Controller&>(Controller::Instance()).ForgetView(&observer);
        world().Reset();
    }
    // A Lua state with the core and manager bindings and the thread manager
    // as the global `threads`.
    ScriptKit::LuaManager* ScriptHost() {
        // Set before the component is added, because its state is used right below with no frame
        // in between.
        ScriptKit::LuaManager::frameworkBindings = [](engine::lua::Binder& b) {
            ScriptKit::BindCore(b);
            ScriptKit::BindManagers(b);
        };
        auto* lua = engine::GameObject::Create("Host")->AddComponent<ScriptKit::LuaManager>();
        engine::lua::PushValue(lua->GetLuaState()->Raw(), threads);
        // Pops the pushed value, which leaves the stack as it was.
        lua_setglobal(lua->GetLuaState()->Raw(), "threads");
        return lua;
    }
    // Runs frames until the condition holds (the worker and downloads are
    // on other threads); false after a generous deadline.
    template <class Condition>
    bool PumpUntil(Condition condition) {
        // Measured on the real clock, not the world's, because the worker and the downloads run in
        // real time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested first, so one that already holds runs no frame.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world().Frame();
            std::this_thread::yield();
        }
        return true;
    }
    static ThreadEvent Event(std::string key, std::vector<std::string> params = {}) {
        ThreadEvent ev;
        ev.Key = std::move(key);
        for (auto& p : params) ev.evParams.emplace_back(std::move(p));
        return ev;
    }
    // The id is copied into the callback, which the manager keeps after this call returns. Entries
    // read "id:event", for example "cb:UpdateDownload".
    ThreadManager::Callback Record(std::string id) {
        return [this, id](const NotiData& d) {
            calls.push_back(id + ":" + d.evName);
            callThreads.push_back(std::this_thread::get_id());
        };
    }

    ThreadManager* threads = nullptr;
    Observer observer;
    std::vector<std::string> calls;
    std::vector<std::thread::id> callThreads;
};

TEST_F(ThreadManagerTest, ExtractReachesCallbackAndObserversOnTheMainThread) {
    ConsoleCapture console;
    threads->AddEvent(Event("UpdateExtract", {"a", "b"}), Record("first"));
    threads->AddEvent(Event("UpdateExtract"), Record("second"));  // the callback is per manager
    ASSERT_TRUE(PumpUntil([&] { return observer.Named("UpdateDownload").size() == 2; }));
    // The second AddEvent replaces the callback before the main thread has run a frame, so both
    // results go to "second".
    EXPECT_EQ(calls, (std::vector<std::string>{"second:UpdateDownload", "second:UpdateDownload"}));
    // The number after >> is how many parameters the event carried: 2 for the first event and 0
    // for the second.
    EXPECT_EQ(console.Count("Thread evParams: >>2", engine::LogType::Warning), 1u);
    EXPECT_EQ(console.Count("Thread evParams: >>0", engine::LogType::Warning), 1u);
    const auto main = std::this_thread::get_id();
    for (auto& s : observer.seen) {
        EXPECT_EQ(s.thread, main);
        EXPECT_EQ(s.body, "null");
    }
    for (auto id : callThreads) EXPECT_EQ(id, main);
}

TEST_F(ThreadManagerTest, BadEventsAreReportedAndTheWorkerGoesOn) {
    ConsoleCapture console;
    threads->AddEvent(Event("Unknown"), Record("cb"));
    threads->AddEvent(Event("UpdateDownload", {"http://127.0.0.1:1/x"}), Record("cb"));  // no target file
    threads->AddEvent(Event("UpdateExtract"), Record("cb"));
    // The good event was queued last, so seeing its notification means the worker got past the two
    // bad ones.
    ASSERT_TRUE(PumpUntil([&] { return !observer.seen.empty(); }));
    EXPECT_EQ(console.Count("UpdateDownload: evParams[1] missing", engine::LogType::Error), 1u);
    // Neither bad event may reach the callback.
    EXPECT_EQ(calls, (std::vector<std::string>{"cb:UpdateDownload"}));
}

TEST_F(ThreadManagerTest, ScriptsQueueEventsAndReceiveATable) {
    auto* lua = ScriptHost();
    lua_State* L = lua->GetLuaState()->Raw();
    lua->GetLuaState()->DoString(R"(
        got = {}
        threads:AddEvent("UpdateExtract", {"x"}, function(data) got[#got + 1] = data.evName .. ":" .. tostring(data.evParam) end)
    )");
    ASSERT_TRUE(PumpUntil([&] { return !observer.seen.empty(); }));
    // Concatenating tostring(data.evParam) shows that the missing parameter arrives as nil. The
    // callback must have run by the time the observer was notified.
    lua->GetLuaState()->DoString(R"(assert(#got == 1 and got[1] == "UpdateDownload:nil", tostring(got[1])))");
    // Calling into Lua from the delivery must leave nothing on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

// Threads made while it lives cannot get their stack (so std::thread
// throws, as when a process has run out of address space or threads).
class NoNewThreads {
  public:
    NoNewThreads() {
        // Keeps the current default, which applies to the whole process, so that the destructor
        // can put it back.
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        // 1 << 46 bytes is 64 TiB, more stack than a thread can be given, so creating one with the
        // default attributes fails.
        pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
        pthread_setattr_default_np(&huge);
        // The default holds its own copy, so the local attributes can be released at once.
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }

  private:
    pthread_attr_t saved_;
};

// The worker starts with the first event; when it cannot, the script gets
// the reason as a Lua error (no C++ exception crosses its frames), and a
// later event starts it.
TEST_F(ThreadManagerTest, AWorkerThatCannotStartIsTheScriptsErrorAndALaterEventStartsIt) {
    auto* lua = ScriptHost();
    {
        // Lives just for this block; the later event needs a thread that can be created again.
        NoNewThreads none;
        lua->GetLuaState()->DoString(R"(
            local ok, why = pcall(threads.AddEvent, threads, "UpdateExtract", {}, function() end)
            assert(not ok and tostring(why):find("cannot start its worker thread", 1, true), tostring(why))
        )");
    }
    // The refused event must not stay queued, or the later start would deliver it too and calls
    // would have two entries.
    EXPECT_EQ(threads->PendingEvents(), 0u);
    threads->AddEvent(Event("UpdateExtract"), Record("later"));
    ASSERT_TRUE(PumpUntil([&] { return !observer.seen.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"later:UpdateDownload"}));
}

// Adds a local HTTP server on its own thread that serves one generated file, plus a clean target
// folder. The payload is filled before the server starts and not changed afterwards, so the server
// thread can read it without a lock.
class DownloadTest : public ThreadManagerTest {
  protected:
    void SetUp() override {
        ThreadManagerTest::SetUp();
        // 65536 bytes of repeating alphabet, so lost or shifted data shows up in the comparison;
        // the last index 65535 % 26 = 15 gives 'p'.
        for (int i = 0; i < 64 * 1024; ++i) payload += static_cast<char>('a' + i % 26);
        server.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(payload, "application/octet-stream");
        });
        // The port is fixed before the serving thread starts, so Url() is usable as soon as SetUp
        // ends.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        const char* tmp = std::getenv("ZEB_TEST_TMP");
        dir = std::filesystem::path(tmp ? tmp : std::filesystem::temp_directory_path().string()) /
              "timer_thread_download";
        // Removes leftovers of an earlier run, which could otherwise pass for a finished download
        // or break the checks for absent files.
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        // listen_after_bind returns once the server is stopped, so joining first would wait
        // forever.
        server.stop();
        serverThread.join();
        ThreadManagerTest::TearDown();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    static std::string Read(const std::filesystem::path& file) {
        // Binary mode keeps the bytes unchanged for the comparison with the payload.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    std::string payload;
    std::filesystem::path dir;
};

TEST_F(DownloadTest, DeliversProgressThenTheCompletedFile) {
    // Neither dir nor "sub" exists yet, so the download has to create the folders itself.
    const auto target = (dir / "sub" / "pack.bin").string();
    threads->AddEvent(Event("UpdateDownload", {Url("/file"), target}), Record("cb"));
    ASSERT_TRUE(PumpUntil([&] { return !observer.Named("UpdateDownload").empty(); }));
    EXPECT_EQ(Read(target), payload);
    // The partial file under the ".download" name must be gone once the target is complete.
    EXPECT_FALSE(std::filesystem::exists(target + ".download"));
    EXPECT_EQ(observer.Named("UpdateDownload").front().body, target);

    auto progress = observer.Named("UpdateProgress");
    ASSERT_FALSE(progress.empty());
    // The whole body has to match, for example "1.50 kb/s" with exactly two decimals.
    for (auto& p : progress) EXPECT_TRUE(std::regex_match(p.body, std::regex(R"(\d+\.\d\d kb/s)"))) << p.body;
    // The last call is the completion, so no progress report may come after it.
    EXPECT_EQ(calls.back(), "cb:UpdateDownload");
}

TEST_F(DownloadTest, AFailedDownloadIsReportedAndLeavesNoFile) {
    ConsoleCapture console;
    const auto target = (dir / "missing.bin").string();
    // The server has no handler for this path and answers with 404.
    threads->AddEvent(Event("UpdateDownload", {Url("/missing"), target}), Record("cb"));
    ASSERT_TRUE(PumpUntil(
        [&] { return console.Count("UpdateDownload failed: " + target, engine::LogType::Error) == 1; }));
    // The error line may be logged while the task is still finishing, so the file checks wait
    // until no task is left.
    ASSERT_TRUE(PumpUntil([] { return MultiThreadManager::TaskCount() == 0; }));
    // One more frame gives a wrongly queued completion the chance to arrive before the observer is
    // checked.
    world().Frame();
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target + ".download"));
    EXPECT_TRUE(observer.Named("UpdateDownload").empty());
}

TEST(FileDownloadSpeed, FormatsKilobytesPerSecondWithTwoDecimals) {
    // Bytes, then seconds: 2048 / 1024 / 2 = 1.00, and below 1536 / 1024 / 1 = 1.50.
    EXPECT_EQ(ScriptKit::FileDownloadTask::SpeedText(2048, 2), "1.00 kb/s");
    EXPECT_EQ(ScriptKit::FileDownloadTask::SpeedText(1536, 1), "1.50 kb/s");
}

}  // namespace timer_thread_test
