#include "net/IoService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/Cores.h"

namespace ZebFramework {
namespace {

constexpr std::size_t kMaxThreads = 4;

// One context per thread: a lane lives on one of them, so its socket's
// completions run on the thread that polled them, with no hand-over between
// threads (which costs a round trip a wake-up each way).
struct Shard {
    asio::io_context io{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(io)};
    std::thread thread;
};

// Never destroyed: sockets and timers of clients that outlive exit's
// stop still deregister from it.
struct Pool {
    std::vector<std::unique_ptr<Shard>> shards;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};

    Pool() {
        const std::size_t n = std::clamp<std::size_t>(engine::UsableCores(), 1, kMaxThreads);
        for (std::size_t i = 0; i < n; ++i) {
            auto shard = std::make_unique<Shard>();
            Shard* s = shard.get();
            s->thread = std::thread([s] {
                while (!s->io.stopped()) {
                    try {
                        s->io.run();
                    } catch (const std::exception&) {
                        // A failing handler ends its own chain, quietly; the
                        // thread goes on for the other lanes.
                    }
                }
            });
            shards.push_back(std::move(shard));
        }
    }

    asio::io_context& Next() { return shards[next++ % shards.size()]->io; }

    void Stop() {
        stopped = true;
        for (auto& s : shards) {
            s->work.reset();
            s->io.stop();
        }
        for (auto& s : shards) {
            if (s->thread.get_id() == std::this_thread::get_id())
                s->thread.detach();  // exit called from a handler
            else if (s->thread.joinable())
                s->thread.join();
        }
    }
};

std::atomic<Pool*> pool{nullptr};

Pool& Instance() {
    static Pool* made = [] {
        Pool* p = new Pool();
        pool = p;
        std::atexit([] { pool.load()->Stop(); });
        return p;
    }();
    return *made;
}

}  // namespace

asio::io_context& IoService::Io() {
    return Instance().Next();
}

bool IoService::Stopped() {
    Pool* p = pool.load();
    return p && p->stopped.load();
}

std::size_t IoService::Threads() {
    Pool* p = pool.load();
    return p ? p->shards.size() : 0;
}

IoLane::IoLane() : strand_(asio::make_strand(IoService::Io())), context_(&engine::Context::Current()) {}

IoLane::~IoLane() {
    Drain();
}

void IoLane::RunAndWait(const std::function<void()>& work) {
    if (InLane() || IoService::Stopped()) {
        work();
        return;
    }
    std::promise<void> done;
    Post([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

void IoLane::Drain() {
    std::unique_lock lock(pending_->mutex);
    // At exit the pool stops with handlers still queued: they never run.
    while (pending_->count > 0 && !IoService::Stopped())
        pending_->done.wait_for(lock, std::chrono::milliseconds(50));
}

void IoLane::Token::Add() {
    if (!p_) return;
    std::lock_guard lock(p_->mutex);
    ++p_->count;
}

IoLane::Token::~Token() {
    if (!p_) return;
    std::lock_guard lock(p_->mutex);
    if (--p_->count == 0) p_->done.notify_all();
}

}  // namespace ZebFramework
