#include "platform/core/Context.h"

#include <cstdlib>

#include "platform/core/World.h"

namespace engine {

namespace {
thread_local Context* current = nullptr;
}

Context::~Context() {
    if (this == &Default()) {
        DestroyObjects();
        return;
    }
    Shutdown();
}

void Context::Shutdown() {
    Stepping scope(*this);  // the thread ending a context is the one stepping it
    if (World* world = Find<World>()) world->Reset();
    // Ends may make objects (a log line made during one): take them as they
    // are now, newest first; objects made meanwhile have no threads yet.
    std::vector<std::function<void()>> ends;
    {
        std::lock_guard lock(making_);
        for (auto it = owners_.rbegin(); it != owners_.rend(); ++it)
            if (it->end) ends.push_back(it->end);
    }
    for (auto& end : ends) end();
    DestroyObjects();
}

void Context::DestroyObjects() {
    // The reverse order of making: later objects may use earlier ones.
    Scope scope(*this);
    for (;;) {
        Owned last;
        {
            std::lock_guard lock(making_);
            if (owners_.empty()) return;
            last = std::move(owners_.back());
            owners_.pop_back();
        }
        last.owner.reset();  // outside the lock: a destructor may look others up
        slots_[last.slot].store(nullptr, std::memory_order_release);
    }
}

Context& Context::Default() {
    // Destroyed at exit like the function-local singletons it replaces.
    static Context context;
    return context;
}

Context& Context::Current() {
    return current ? *current : Default();
}

Context::Scope::Scope(Context& context) : previous_(current), previousStepped_(stepped_) {
    current = &context;
    if (stepped_ != &context) stepped_ = nullptr;
}

Context::Scope::~Scope() {
    current = previous_;
    stepped_ = previousStepped_;
}

Context::Stepping::Stepping(Context& context) : scope_(context), previous_(stepped_) {
    stepped_ = &context;
}

Context::Stepping::~Stepping() {
    stepped_ = previous_;
}

std::size_t Context::NewSlot() {
    std::size_t slot = nextSlot_.fetch_add(1);
    if (slot >= kSlots) std::abort();  // raise kSlots: a new kind of per-context object
    return slot;
}

// Called under making_.
void Context::Keep(std::size_t slot, void* object, std::shared_ptr<void> owner, std::function<void()> end) {
    owners_.push_back({slot, std::move(owner), std::move(end)});
    slots_[slot].store(object, std::memory_order_release);
}

}  // namespace engine
