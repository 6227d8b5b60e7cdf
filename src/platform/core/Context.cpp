#include "platform/core/Context.h"

#include <cstdlib>

namespace engine {

namespace {
thread_local Context* current = nullptr;
}

Context::~Context() {
    // The reverse order of making: later objects may use earlier ones.
    Scope scope(*this);
    while (!owners_.empty()) {
        auto [slot, owner] = std::move(owners_.back());
        owners_.pop_back();
        owner.reset();
        slots_[slot].store(nullptr, std::memory_order_release);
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

Context::Scope::Scope(Context& context) : previous_(current) {
    current = &context;
}

Context::Scope::~Scope() {
    current = previous_;
}

std::size_t Context::NewSlot() {
    std::size_t slot = nextSlot_.fetch_add(1);
    if (slot >= kSlots) std::abort();  // raise kSlots: a new kind of per-context object
    return slot;
}

// Called under making_.
void Context::Keep(std::size_t slot, void* object, std::shared_ptr<void> owner) {
    owners_.emplace_back(slot, std::move(owner));
    slots_[slot].store(object, std::memory_order_release);
}

}  // namespace engine
