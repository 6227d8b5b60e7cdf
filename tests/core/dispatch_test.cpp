// The main-thread dispatcher: queued actions and background tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/MultiThreadManager.h"
#include "platform/core/Context.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "support/Await.h"
#include "support/ConsoleCapture.h"
#include "support/TestEnvironment.h"

namespace dispatch_test {

using zeb::test::ConsoleCapture;
using ZebFramework::MultiThreadManager;

class QuickTask : public ZebFramework::AsyncTask {
  public:
    // Nothing to interrupt: Run returns by itself.
    void Close() override {}
    // Stored so that the test can tell the task's thread from its own; it is read only after the
    // task's removal has been logged.
    void Run() override { ranOn = std::this_thread::get_id(); }
    std::thread::id ranOn;
};

// Lets an exception leave Run, to show what the dispatcher does with it on the task's thread.
class ThrowingTask : public ZebFramework::AsyncTask {
  public:
    void Close() override {}
    void Run() override { throw std::runtime_error("task blew up"); }
};

// Runs until closed; records the order of Close calls.
class BlockingTask : public ZebFramework::AsyncTask {
  public:
    // The list and its mutex are shared by several tasks and kept by reference, so both must
    // outlive every call of Close.
    BlockingTask(int id, std::vector<int>& closes, std::mutex& closesMutex)
        : id_(id), closes_(closes), closesMutex_(closesMutex) {}
    void Close() override {
        {
            // The inner block gives this lock back before mutex_ is taken, so the two are never
            // held together and no lock order has to be kept.
            std::lock_guard lock(closesMutex_);
            closes_.push_back(id_);
        }
        std::lock_guard lock(mutex_);
        // Set under the mutex that Run waits with; otherwise the change could fall between Run's
        // test of the flag and its sleep, and the wake-up would be lost.
        closed_ = true;
        cv_.notify_all();
    }
    void Run() override {
        std::unique_lock lock(mutex_);
        // The predicate also covers a Close that comes before Run has started: the flag is already
        // true and the wait returns at once.
        cv_.wait(lock, [this] { return closed_; });
    }

  private:
    int id_;
    std::vector<int>& closes_;
    std::mutex& closesMutex_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool closed_ = false;
};

// The queue and the task list are reached through static calls and can carry over from one test to
// the next, so SetUp drains both before a test begins.
class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zebtest::ConfigureSampleApplication("dispatch");
        world().Reset();
        // Tasks of earlier tests (the log writer among them) leave first, so
        // the counts below are this test's own.
        MultiThreadManager::CloseTasks();
        // Closing only asks the tasks to end. Each leaves the list when its own thread is done, so
        // the count has to be awaited.
        ASSERT_TRUE(zeb::test::Await([] { return MultiThreadManager::TaskCount() == 0; }));
        world().SetClock({60});
        manager = engine::GameObject::Create("GameManager")->AddComponent<MultiThreadManager>();
        world().Frame();  // runs whatever earlier tests left queued
    }
    void TearDown() override { world().Reset(); }
    static engine::World& world() { return engine::World::Instance(); }

    MultiThreadManager* manager = nullptr;
    // Needs no lock as long as only actions write to it and the test reads it between frames.
    std::vector<int> ran;  // written by actions, on the main thread
};

TEST_F(DispatchTest, ActionsFromThreadsRunNextFrameInQueueOrderOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> threads;
    // Each thread is joined before the next one starts, which fixes the queue order as 1, 2, 3.
    // The index is captured by value, since the loop has moved on by the time the action runs.
    for (int i = 1; i <= 3; ++i)
        std::thread([&, i] {
            MultiThreadManager::RunOnMainThread([&, i] {
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }).join();
    // Queuing alone runs nothing, not even after the queuing thread has ended.
    EXPECT_TRUE(ran.empty());
    world().Frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(std::all_of(threads.begin(), threads.end(), [&](auto id) { return id == mainThread; }));
}

TEST_F(DispatchTest, ConcurrentProducersKeepTheOrderTheirCallsTookTheLock) {
    std::mutex order;
    int next = 0;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Held over both taking the number and queuing the action. Without it a thread
                // could take 5, be held up, and queue it after another thread's 6, and the sorted
                // check would fail for no fault of the dispatcher.
                std::lock_guard lock(order);
                int n = next++;
                MultiThreadManager::RunOnMainThread([this, n] { ran.push_back(n); });
            }
        });
    // All producers end before the frame, so their actions, 4 times 200, are waiting together for
    // a single pass.
    for (auto& p : producers) p.join();
    world().Frame();
    ASSERT_EQ(ran.size(), 800u);
    // The numbers are all different, so 800 of them in rising order means that none was lost,
    // repeated or swapped.
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
}

TEST_F(DispatchTest, AnActionQueuedByAnActionRunsOneFrameLater) {
    MultiThreadManager::RunOnMainThread([this] {
        ran.push_back(1);
        // Queued while the batch is running, so it belongs to the next one. An action that keeps
        // queuing itself therefore runs once a frame and cannot hold a frame up.
        MultiThreadManager::RunOnMainThread([this] { ran.push_back(2); });
    });
    world().Frame();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    world().Frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(DispatchTest, AThrowingActionDropsTheRestOfItsBatch) {
    ConsoleCapture console;
    MultiThreadManager::RunOnMainThread([this] { ran.push_back(1); });
    MultiThreadManager::RunOnMainThread([] { throw std::runtime_error("action failed"); });
    MultiThreadManager::RunOnMainThread([this] { ran.push_back(3); });
    world().Frame();
    // The first action ran, the second threw, and the third was dropped with the rest of the
    // batch.
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(console.Count("action failed", engine::LogType::Exception), 1u);

    // A later batch is not affected. Two frames follow, so a 3 that had merely been put off would
    // show up next to the 4.
    MultiThreadManager::RunOnMainThread([this] { ran.push_back(4); });
    world().Frame();
    world().Frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
}

TEST_F(DispatchTest, AFinishedTaskLeavesTheListAndIsReported) {
    ConsoleCapture console;
    auto task = std::make_shared<QuickTask>();
    MultiThreadManager::AddAsyncTask(task);
    // Checked without waiting: the line is logged before AddAsyncTask returns. The task's name is
    // its namespace and class joined by a dot.
    EXPECT_EQ(console.Count("AddTask:dispatch_test.QuickTask"), 1u);
    // The removal happens on another thread and has to be awaited. The logged count of 0 relies on
    // SetUp having emptied the list.
    ASSERT_TRUE(zeb::test::Await(
        [&] { return console.Count("RemoveTask:dispatch_test.QuickTask, TaskCount:0") == 1; }));
    EXPECT_EQ(MultiThreadManager::TaskCount(), 0u);
    EXPECT_NE(task->ranOn, std::this_thread::get_id());
}

TEST_F(DispatchTest, ATaskEndedByAnExceptionIsRemovedThenReported) {
    ConsoleCapture console;
    auto task = std::make_shared<ThrowingTask>();
    MultiThreadManager::AddAsyncTask(task);
    // Waits for the later of the two lines, so the removal line must already be in the copy taken
    // next.
    ASSERT_TRUE(
        zeb::test::Await([&] { return console.Count("task blew up", engine::LogType::Exception) == 1; }));
    auto lines = console.All();
    auto removed = std::find_if(lines.begin(), lines.end(), [](auto& l) {
        return l.text.starts_with("RemoveTask:dispatch_test.ThrowingTask");
    });
    auto reported = std::find_if(lines.begin(), lines.end(), [](auto& l) {
        return l.type == engine::LogType::Exception &&
               l.text.find("dispatch_test.ThrowingTask") != std::string::npos;
    });
    ASSERT_NE(removed, lines.end());
    ASSERT_NE(reported, lines.end());
    // Compares positions in the captured log: the task leaves the list first and its exception is
    // reported after that.
    EXPECT_LT(removed - lines.begin(), reported - lines.begin());
    auto listed = MultiThreadManager::Tasks();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), task), listed.end());
}

TEST_F(DispatchTest, DestroyingTheManagerClosesTheTasksInListOrder) {
    std::vector<int> closes;
    std::mutex closesMutex;
    auto first = std::make_shared<BlockingTask>(1, closes, closesMutex);
    auto second = std::make_shared<BlockingTask>(2, closes, closesMutex);
    MultiThreadManager::AddAsyncTask(first);
    MultiThreadManager::AddAsyncTask(second);
    ASSERT_TRUE(MultiThreadManager::IsAvailable());
    // Both Close calls have been made when this returns, so their order can be read at once,
    // without waiting.
    engine::DestroyImmediate(manager);
    EXPECT_FALSE(MultiThreadManager::IsAvailable());
    {
        std::lock_guard lock(closesMutex);
        EXPECT_EQ(closes, (std::vector<int>{1, 2}));
    }
    // Closing only wakes the tasks; their threads leave the list a little later. The search is for
    // these two tasks, so others in the list do not matter.
    ASSERT_TRUE(zeb::test::Await([&] {
        auto listed = MultiThreadManager::Tasks();
        return std::find(listed.begin(), listed.end(), first) == listed.end() &&
               std::find(listed.begin(), listed.end(), second) == listed.end();
    }));
}

// What a client's task writes to while it runs: an object of the client's
// context, which says when it goes.
struct Journal {
    // The context creates the journal without arguments, so both pointers are filled in
    // afterwards. They must be set before the first Note, and before the destructor, which writes
    // too.
    std::vector<std::string>* events = nullptr;
    std::mutex* mutex = nullptr;
    void Note(const std::string& e) {
        std::lock_guard lock(*mutex);
        events->push_back(e);
    }
    ~Journal() { Note("journal destroyed"); }
};

// Runs until closed, then writes to its context's journal once more.
class ClientTask : public ZebFramework::AsyncTask {
  public:
    void Close() override {
        std::lock_guard lock(mutex_);
        closed_ = true;
        cv_.notify_all();
    }
    void Run() override {
        {
            // The block ends the lock before the journal is written, so the task's own mutex is
            // not held while it takes the journal's.
            std::unique_lock lock(mutex_);
            started_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return closed_; });
        }
        // Runs on the task's thread and must find the context in which the task was added, not the
        // default one; the journal with its pointers set exists only there.
        engine::Context::Current().Get<Journal>().Note("task ended");
    }
    bool Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool closed_ = false, started_ = false;
};

TEST(ContextEnd, DestroyingAContextClosesAndAwaitsItsTasksBeforeItsObjectsGo) {
    // Declared outside the block because the journal writes to them from its destructor, while the
    // context is going.
    std::vector<std::string> events;
    std::mutex mutex;
    auto task = std::make_shared<ClientTask>();
    {
        engine::Context client;
        // Makes the client's context the current one, so the task is listed there. Declared after
        // the context, it is destroyed first, and the default context is current again when the
        // client goes.
        engine::Context::Scope in(client);
        Journal& journal = client.Get<Journal>();
        journal.events = &events;
        journal.mutex = &mutex;
        MultiThreadManager::AddAsyncTask(task);
        // Makes sure Run is already waiting or about to, so that the end of the block meets a
        // running task and not one that has yet to start.
        ASSERT_TRUE(zeb::test::Await([&] { return task->Started(); }));
        EXPECT_EQ(MultiThreadManager::TaskCount(), 1u);
    }
    // The task's thread ended (its last write landed) before the journal went.
    EXPECT_EQ(events, (std::vector<std::string>{"task ended", "journal destroyed"}));
    EXPECT_EQ(task.use_count(), 1);                  // the ended thread let go of it
    EXPECT_EQ(MultiThreadManager::TaskCount(), 0u);  // the default context's list is untouched
}

}  // namespace dispatch_test
