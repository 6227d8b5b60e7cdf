#pragma once
// Routines that run across frames, as C++20 coroutines resumed by the frame
// loop:
//   co_await NextFrame{};        after Update of a later frame
//   co_await EndOfFrame{};       at the end of this frame
//   co_await Seconds{0.1f};      after that much scaled game time
//   co_await RealSeconds{0.1f};  after that much real time
//   co_await WaitUntil{pred};    once pred() holds
//   co_await op;                 once an AsyncOperation is done (at once if it is)
//   co_await OtherRoutine();     runs the child, resumes when it ends
// A routine is started on a Behaviour (Behaviour::StartCoroutine) and stops
// with it; an exception escaping a routine is reported and ends that routine.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

// Anything that completes over frames: content loads, downloads, requests.
class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

// An operation completed by its owner calling Complete().
class ManualOperation : public AsyncOperation {
  public:
    bool isDone() const override { return done_; }
    float progress() const override { return done_ ? 1.0f : progress_; }
    void SetProgress(float p) { progress_ = p; }
    void Complete() { done_ = true; }

  private:
    bool done_ = false;
    float progress_ = 0;
};

struct NextFrame {};
struct EndOfFrame {};
struct Seconds {
    float seconds;
};
struct RealSeconds {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> condition;
};

class RoutineTask;

namespace detail {
struct WaitNone {};
struct WaitFrame {
    int frameSet;
};
struct WaitEnd {};
struct WaitTime {
    double until;
    bool realtime;
    int frameSet;
};
struct WaitOp {
    AsyncOperationPtr op;
};
struct WaitChild {
    std::shared_ptr<RoutineTask> child;
};
struct WaitPred {
    std::function<bool()> condition;
};
using Wait = std::variant<WaitNone, WaitFrame, WaitEnd, WaitTime, WaitOp, WaitChild, WaitPred>;
}  // namespace detail

class Routine {
  public:
    struct promise_type {
        detail::Wait wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        template <class T>
        decltype(auto) await_transform(T&& awaitable);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

  private:
    Handle handle_;
};

// One running routine. Owned by the scheduler; Behaviours hand out weak handles.
class RoutineTask {
  public:
    RoutineTask(Routine::Handle handle, const Object* owner);
    ~RoutineTask();
    RoutineTask(const RoutineTask&) = delete;
    RoutineTask& operator=(const RoutineTask&) = delete;

    bool IsDone() const { return !handle_ || handle_.done() || stopped_; }
    void Stop();
    const Object* Owner() const { return ownerAlive() ? owner_ : nullptr; }
    bool BelongsTo(const Object* owner) const { return owner_ == owner; }

    // Resumes the coroutine once; reports an escaping exception. Returns
    // false when the routine has ended.
    bool Resume();
    const detail::Wait& CurrentWait() const { return handle_.promise().wait; }

  private:
    bool ownerAlive() const { return hasOwner_ ? !ownerLife_.expired() : true; }
    Routine::Handle handle_;
    const Object* owner_;
    bool hasOwner_;
    std::weak_ptr<detail::LifeToken> ownerLife_;
    bool stopped_ = false;
    friend class RoutineScheduler;
};

using RoutineHandle = std::weak_ptr<RoutineTask>;

// Resumes routines at the frame loop's two routine phases.
class RoutineScheduler {
  public:
    static RoutineScheduler& Instance();

    RoutineHandle Start(Routine routine, const Object* owner);
    // Starts a child task now (used when a routine awaits another routine).
    std::shared_ptr<RoutineTask> StartChild(Routine routine, const Object* owner);
    void StopAll(const Object* owner);
    // Phase "routines": waits for frames, time, operations, conditions.
    void TickUpdate();
    // Phase "end of frame".
    void TickEndOfFrame();
    std::size_t Count() const { return tasks_.size(); }
    void Clear();

    // The object whose routine is being resumed right now (owner of children).
    const Object* CurrentOwner() const { return currentOwner_; }

  private:
    void Tick(bool endOfFrame);
    std::vector<std::shared_ptr<RoutineTask>> tasks_;
    const Object* currentOwner_ = nullptr;
};

namespace detail {
int CurrentFrame();
double CurrentTime(bool realtime);

template <class W>
struct SimpleAwaiter {
    Routine::promise_type* promise;
    W wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) { promise->wait = std::move(wait); }
    void await_resume() { promise->wait = WaitNone{}; }
};

struct OpAwaiter {
    Routine::promise_type* promise;
    AsyncOperationPtr op;
    bool await_ready() const noexcept { return !op || op->isDone(); }
    void await_suspend(std::coroutine_handle<>) { promise->wait = WaitOp{op}; }
    void await_resume() { promise->wait = WaitNone{}; }
};

struct ChildAwaiter {
    Routine::promise_type* promise;
    std::shared_ptr<RoutineTask> child;
    bool await_ready() const noexcept { return !child || child->IsDone(); }
    void await_suspend(std::coroutine_handle<>) { promise->wait = WaitChild{child}; }
    void await_resume() { promise->wait = WaitNone{}; }
};
}  // namespace detail

template <class T>
decltype(auto) Routine::promise_type::await_transform(T&& awaitable) {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, NextFrame>) {
        return detail::SimpleAwaiter<detail::WaitFrame>{this, {detail::CurrentFrame()}};
    } else if constexpr (std::is_same_v<U, EndOfFrame>) {
        return detail::SimpleAwaiter<detail::WaitEnd>{this, {}};
    } else if constexpr (std::is_same_v<U, Seconds>) {
        return detail::SimpleAwaiter<detail::WaitTime>{
            this, {detail::CurrentTime(false) + awaitable.seconds, false, detail::CurrentFrame()}};
    } else if constexpr (std::is_same_v<U, RealSeconds>) {
        return detail::SimpleAwaiter<detail::WaitTime>{
            this, {detail::CurrentTime(true) + awaitable.seconds, true, detail::CurrentFrame()}};
    } else if constexpr (std::is_same_v<U, WaitUntil>) {
        return detail::SimpleAwaiter<detail::WaitPred>{this, {std::move(awaitable.condition)}};
    } else if constexpr (std::is_same_v<U, Routine>) {
        auto& scheduler = RoutineScheduler::Instance();
        return detail::ChildAwaiter{this,
                                    scheduler.StartChild(std::move(awaitable), scheduler.CurrentOwner())};
    } else if constexpr (std::is_convertible_v<U, AsyncOperationPtr>) {
        return detail::OpAwaiter{this, AsyncOperationPtr(awaitable)};
    } else {
        static_assert(sizeof(U) == 0, "cannot co_await this type in a Routine");
    }
}

}  // namespace engine
