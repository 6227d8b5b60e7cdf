// The content threads are the process's, shared by every context's queue:
// each queue keeps its own order and context, and one context's end leaves
// the others alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/catalog/WorkQueue.h"
#include "platform/core/Context.h"
#include "support/Await.h"

namespace {

using namespace engine;
using namespace engine::content;
using zeb::test::Await;

// Jobs that hold a lane's thread until opened.
class Gates {
  public:
    // Opens every gate and waits for their jobs to end: they use this.
    ~Gates() {
        OpenAll();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ == open_.size(); });
    }
    // Submits a gate in `context` and waits until a thread holds it.
    // `after` runs as the gate's job ends.
    void Hold(Context& context, Lane lane, std::function<void()> after = {}) {
        std::size_t index;
        {
            std::lock_guard lock(mutex_);
            index = open_.size();
            open_.push_back(false);
        }
        Context::Scope scope(context);
        WorkQueue::Instance().Submit(
            [this, index, after] {
                {
                    std::unique_lock lock(mutex_);
                    ++held_;
                    changed_.notify_all();
                    changed_.wait(lock, [&] { return open_[index]; });
                }
                if (after) after();
                std::lock_guard lock(mutex_);
                ++ended_;
                changed_.notify_all();
            },
            0, lane);
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_ == index + 1; }));
    }
    // Every thread of the lane held by a gate of `context`.
    void HoldAll(Context& context, Lane lane) {
        for (std::size_t i = 0; i < WorkQueue::MaxThreads(lane); ++i) Hold(context, lane);
    }
    void Open(std::size_t index) {
        std::lock_guard lock(mutex_);
        open_[index] = true;
        changed_.notify_all();
    }
    void OpenAll() {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < open_.size(); ++i) open_[i] = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> open_;
    std::size_t held_ = 0, ended_ = 0;  // gates reached, and their jobs ended
};

// What ran, in order, and in which context.
struct Log {
    struct Entry {
        std::string label;
        Context* context;
        WorkQueue* queue;
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    std::function<void()> Job(std::string label) {
        return [this, label] {
            std::lock_guard lock(mutex);
            entries.push_back({label, &Context::Current(), &WorkQueue::Instance()});
        };
    }
    std::size_t Size() {
        std::lock_guard lock(mutex);
        return entries.size();
    }
};

void Submit(Context& context, std::function<void()> job, int priority = 0, Lane lane = Lane::Local) {
    Context::Scope scope(context);
    WorkQueue::Instance().Submit(std::move(job), priority, lane);
}

// One free thread runs the queued jobs of two clients: the clients take
// turns, each client's jobs go by priority then in order, each in its own
// context. Both lanes.
TEST(WorkQueueTest, ClientsTakeTurnsAndEachKeepsItsOrderAndContext) {
    for (Lane lane : {Lane::Local, Lane::Network}) {
        SCOPED_TRACE(lane == Lane::Local ? "local" : "network");
        Context holder, a, b;
        Log log;
        {
            Gates gates;
            gates.HoldAll(holder, lane);
            const int priorities[] = {0, 5, 1, 5, -2};
            for (int i = 0; i < 5; ++i) {
                const std::string at = "#" + std::to_string(i);
                Submit(a, log.Job("a" + std::to_string(priorities[i]) + at), priorities[i], lane);
                Submit(b, log.Job("b" + std::to_string(-priorities[i]) + at), -priorities[i], lane);
            }
            gates.Open(0);  // one thread free, the others still held
            ASSERT_TRUE(Await([&] { return log.Size() == 10; }));
        }
        std::vector<std::string> order;
        for (const auto& e : log.entries) {
            Context* expected = e.label[0] == 'a' ? &a : &b;
            EXPECT_EQ(e.context, expected) << e.label;
            EXPECT_EQ(e.queue, &expected->Get<WorkQueue>()) << e.label;
            order.push_back(e.label);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"a5#1", "b2#4", "a5#3", "b0#0", "a1#2", "b-1#2", "a0#0",
                                                   "b-5#1", "a-2#4", "b-5#3"}));
    }
}

// A client's Shutdown drops its queued jobs and waits for its running one;
// another client's running and queued jobs go on untouched, and the
// shut-down queue works again on its next Submit.
TEST(WorkQueueTest, ShutdownOfOneClientLeavesTheOthersJobsAlone) {
    Context a, b;
    WorkQueue& qa = a.Get<WorkQueue>();
    WorkQueue& qb = b.Get<WorkQueue>();
    Log log;
    Gates gates;
    // b holds every local thread but one, a the last one.
    const std::size_t threads = WorkQueue::MaxThreads(Lane::Local);
    for (std::size_t i = 0; i + 1 < threads; ++i) gates.Hold(b, Lane::Local);
    std::atomic<bool> aFinished{false};
    gates.Hold(a, Lane::Local, [&] { aFinished = true; });
    Submit(a, log.Job("a queued"));
    Submit(b, log.Job("b queued"));
    Submit(b, log.Job("b network"), 0, Lane::Network);
    ASSERT_TRUE(Await([&] { return log.Size() == 1; })) << "the network lane has threads of its own";

    auto shutdown = std::async(std::launch::async, [&] {
        qa.Shutdown();
        return aFinished.load();
    });
    ASSERT_TRUE(Await([&] { return qa.Cancelled(); }));
    EXPECT_FALSE(qb.Cancelled());
    Submit(a, log.Job("a during shutdown"));  // dropped like the queued ones
    gates.Open(threads - 1);
    ASSERT_EQ(shutdown.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(shutdown.get()) << "Shutdown returned before a's running job ended";
    EXPECT_GT(WorkQueue::Threads(Lane::Local), 0u) << "b still uses the shared threads";

    gates.OpenAll();
    ASSERT_TRUE(Await([&] { return log.Size() == 2; }));
    Submit(a, log.Job("a again"));
    ASSERT_TRUE(Await([&] { return log.Size() == 3; }));
    EXPECT_FALSE(qa.Cancelled());
    b.Shutdown();
    a.Shutdown();
    std::vector<std::string> ran;
    for (const auto& e : log.entries) ran.push_back(e.label);
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"a again", "b network", "b queued"}));
}

// A context destroyed with jobs queued: they never run, and what they hold
// is released with it. The shared threads serve the next client.
TEST(WorkQueueTest, DestroyedClientsQueuedJobsNeverRun) {
    Context holder;
    Log log;
    auto held = std::make_shared<int>(0);
    {
        Gates gates;
        gates.HoldAll(holder, Lane::Local);
        {
            auto doomed = std::make_unique<Context>();
            for (int i = 0; i < 3; ++i) Submit(*doomed, [&log, held] { log.Job("doomed")(); });
            EXPECT_EQ(held.use_count(), 4);
        }
        EXPECT_EQ(held.use_count(), 1);
        Submit(holder, log.Job("after"));
        gates.OpenAll();
        ASSERT_TRUE(Await([&] { return log.Size() >= 1; }));
    }
    holder.Shutdown();
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.entries[0].label, "after");
    EXPECT_EQ(log.entries[0].context, &holder);
}

}  // namespace
