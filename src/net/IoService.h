#pragma once
// IoService: the process's I/O, shared by every TCP connection and KCP UDP
// link: a small pool of threads (one per core this process may run on, at
// most four), each running an I/O context of its own, which the connections
// are spread over in turn. Started on first use, stopped at exit. A client
// costs no thread of its own however many connections a process holds.
//
// IoLane: one connection's share of it. Its handlers run one at a time in the
// order they were queued (a strand: asio sockets are not safe across
// threads), each with the context of the client that made the lane, so the
// log, the stats and the dispatcher a handler reaches are that client's. The
// lane counts the handlers still due, and Drain waits for the last of them:
// a closing connection drains its lane, so no pool thread ever runs a
// handler of a client that is gone.
#include <asio.hpp>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/Context.h"

namespace ZebFramework {

class IoService {
  public:
    // The pool's next context, in turn; starts the pool on first use.
    static asio::io_context& Io();
    // True once the process has begun to exit: nothing queued runs any more.
    static bool Stopped();
    // The pool's threads (0 before first use).
    static std::size_t Threads();
};

class IoLane {
  public:
    using Executor = asio::strand<asio::io_context::executor_type>;

    // Binds the lane to the caller's current context.
    IoLane();
    // Waits for the handlers still due (see Drain).
    ~IoLane();
    IoLane(const IoLane&) = delete;
    IoLane& operator=(const IoLane&) = delete;

    // For the lane's sockets and timers; their handlers go through Wrap.
    const Executor& executor() const { return strand_; }

    // `handler` as a completion handler of this lane: run on the strand, in
    // the lane's context, counted until it has run or been dropped.
    template <class H>
    auto Wrap(H handler) {
        return asio::bind_executor(strand_, [token = Token(pending_), context = context_,
                                             h = std::move(handler)](auto&&... args) mutable {
            engine::Context::Scope scope(*context);
            return h(std::forward<decltype(args)>(args)...);
        });
    }
    void Post(std::function<void()> work) { asio::post(Wrap(std::move(work))); }
    // Runs `work` on the lane and waits for it (at once on the lane itself,
    // or once the service has stopped). Never from another lane's handler.
    void RunAndWait(const std::function<void()>& work);
    // True on a pool thread running one of this lane's handlers.
    bool InLane() const { return strand_.running_in_this_thread(); }
    // Waits until no handler of this lane is due. Cancel the lane's sockets
    // and timers first (their cancelled handlers then run at once); never on
    // the lane itself.
    void Drain();

  private:
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t count = 0;
    };
    // Counts one copy of a handler while it exists.
    class Token {
      public:
        explicit Token(std::shared_ptr<Pending> p) : p_(std::move(p)) { Add(); }
        Token(const Token& other) : p_(other.p_) { Add(); }
        Token(Token&& other) noexcept = default;
        Token& operator=(const Token&) = delete;
        Token& operator=(Token&&) = delete;
        ~Token();

      private:
        void Add();
        std::shared_ptr<Pending> p_;
    };

    Executor strand_;
    engine::Context* context_;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace ZebFramework
