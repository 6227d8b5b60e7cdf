#pragma once
// Ref<T>: a weak reference to an engine object that reads as null once the
// object is destroyed. Every reference native code or a script keeps to an
// engine object it does not own is a Ref; nothing reaches a dead object.
// Main thread only, like the objects themselves.
#include <memory>
#include <type_traits>

#include "platform/core/Object.h"

namespace engine {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object) {
        if (object) life_ = static_cast<const Object*>(object)->LifeWatch();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    // The object, or nullptr once it is gone.
    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    void reset() { *this = Ref(); }

    // Two Refs are equal when they name the same live object; a dead
    // reference equals nothing but null.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<detail::LifeToken> life_;
};

}  // namespace engine
