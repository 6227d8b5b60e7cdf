#include "net/IoService.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace ZebFramework {
namespace {

constexpr std::size_t kMaxThreads = 4;

std::size_t Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// Never destroyed: sockets and timers of clients that outlive exit's
// stop still deregister from it.
struct Pool {
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(io)};
    std::vector<std::thread> threads;
    std::atomic<bool> stopped{false};

    Pool() {
        const std::size_t n = std::clamp<std::size_t>(Cores(), 1, kMaxThreads);
        for (std::size_t i = 0; i < n; ++i)
            threads.emplace_back([this] {
                while (!io.stopped()) {
                    try {
                        io.run();
                    } catch (const std::exception&) {
                        // A failing handler ends its own chain, quietly; the
                        // pool goes on for the others.
                    }
                }
            });
    }

    void Stop() {
        stopped = true;
        work.reset();
        io.stop();
        for (std::thread& t : threads) {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();  // exit called from a handler
            else if (t.joinable())
                t.join();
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
    return Instance().io;
}

bool IoService::Stopped() {
    Pool* p = pool.load();
    return p && p->stopped.load();
}

std::size_t IoService::Threads() {
    Pool* p = pool.load();
    return p ? p->threads.size() : 0;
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
