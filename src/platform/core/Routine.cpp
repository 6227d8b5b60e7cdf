/*
 * Drives suspended coroutines from a list of tasks. StartChild runs a routine to its first
 * suspension and lists it only if it is still going. A co_await leaves a Wait in the promise, and
 * Tick tests that Wait and resumes the tasks whose condition holds. Stopping only raises a flag
 * and a dead owner has the same effect, so ended tasks are dropped by the sweep that closes a
 * pass.
 */
#include "platform/core/Routine.h"

#include "platform/core/Context.h"

#include <algorithm>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/Time.h"

namespace engine {

namespace detail {
int CurrentFrame() {
    return Time::frameCount();
}
double CurrentTime(bool realtime) {
    return realtime ? Time::realtimeSinceStartup() : Time::timeAsDouble();
}
}  // namespace detail

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

RoutineTask::RoutineTask(Routine::Handle handle, const Object* owner)
    : handle_(handle), owner_(owner), hasOwner_(owner != nullptr) {
    if (owner) ownerLife_ = owner->LifeWatch();
}

RoutineTask::~RoutineTask() {
    // The final suspend keeps a finished coroutine's frame allocated, so it has to be destroyed
    // here whether or not the routine ran to its end.
    if (handle_) handle_.destroy();
}

void RoutineTask::Stop() {
    // Only a flag: a routine may stop itself while it is running, when its frame must not be
    // destroyed.
    stopped_ = true;
}

bool RoutineTask::Resume() {
    if (IsDone() || !ownerAlive()) return false;
    handle_.resume();
    if (auto error = handle_.promise().error) {
        handle_.promise().error = nullptr;
        stopped_ = true;
        try {
            std::rethrow_exception(error);
        } catch (...) {
            Debug::LogCurrentException("a routine");
        }
        return false;
    }
    return !handle_.done();
}

RoutineScheduler& RoutineScheduler::Instance() {
    return Context::Current().Get<RoutineScheduler>();
}

std::shared_ptr<RoutineTask> RoutineScheduler::StartChild(Routine routine, const Object* owner) {
    if (!routine) return nullptr;
    auto task = std::make_shared<RoutineTask>(routine.Release(), owner);
    // A child can start inside its parent's resume, so the previous owner is put back for whatever
    // the parent starts next.
    const Object* previous = currentOwner_;
    currentOwner_ = owner;
    bool running = task->Resume();
    currentOwner_ = previous;
    if (running) tasks_.push_back(task);
    return task;
}

RoutineHandle RoutineScheduler::Start(Routine routine, const Object* owner) {
    return StartChild(std::move(routine), owner);
}

void RoutineScheduler::StopAll(const Object* owner) {
    for (auto& t : tasks_)
        if (t->BelongsTo(owner)) t->Stop();
}

void RoutineScheduler::Clear() {
    tasks_.clear();
}

void RoutineScheduler::TickUpdate() {
    Tick(false);
}
void RoutineScheduler::TickEndOfFrame() {
    Tick(true);
}

void RoutineScheduler::Tick(bool endOfFrame) {
    const int frame = Time::frameCount();
    // Routines started while ticking wait for the next pass; only the tasks
    // present now are looked at.
    const std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The copied pointer keeps the task alive and reachable while its code runs, since
        // starting a routine may grow tasks_ and move its elements.
        std::shared_ptr<RoutineTask> task = tasks_[i];
        if (task->IsDone() || !task->ownerAlive()) continue;
        const detail::Wait& wait = task->CurrentWait();
        bool ready = std::visit(
            [&](const auto& w) -> bool {
                using W = std::decay_t<decltype(w)>;
                if constexpr (std::is_same_v<W, detail::WaitEnd>) {
                    return endOfFrame;
                } else if (endOfFrame) {
                    return false;
                } else if constexpr (std::is_same_v<W, detail::WaitNone>) {
                    return true;
                } else if constexpr (std::is_same_v<W, detail::WaitFrame>) {
                    // A wait set in frame 7 is ready from frame 8 on, even if this pass comes
                    // later in frame 7.
                    return frame > w.frameSet;
                } else if constexpr (std::is_same_v<W, detail::WaitTime>) {
                    // Frame deltas are floats: a wait of 0.1 s over five 20 ms frames must
                    // not miss by a rounding error.
                    return frame > w.frameSet && detail::CurrentTime(w.realtime) + 1e-5 >= w.until;
                } else if constexpr (std::is_same_v<W, detail::WaitOp>) {
                    return !w.op || w.op->isDone();
                } else if constexpr (std::is_same_v<W, detail::WaitChild>) {
                    // A child that finishes in the end-of-frame pass is noticed here in a later
                    // update pass, as only WaitEnd can be ready at end of frame.
                    return !w.child || w.child->IsDone();
                } else {
                    return !w.condition || w.condition();
                }
            },
            wait);
        if (!ready) continue;
        currentOwner_ = task->Owner();
        task->Resume();
        currentOwner_ = nullptr;
    }
    // Erasing after the loop keeps the indexes below count valid while routines run.
    std::erase_if(tasks_,
                  [](const std::shared_ptr<RoutineTask>& t) { return t->IsDone() || !t->ownerAlive(); });
}

}  // namespace engine
