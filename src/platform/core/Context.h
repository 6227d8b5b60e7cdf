#pragma once
// Context: the objects that are one per client rather than one per process
// (the world, its clock, input, the engine log stream; above the engine, the
// framework's facade, log and dispatcher). Each accessor such as
// World::Instance() returns its object in the current context: the one set
// on this thread while a world is stepped (Context::Scope), else the
// process's default context, which a single-client run uses alone.
//
// An object is made the first time its context is asked for it and lives as
// long as the context; objects go in the reverse order of their making. The
// engine knows none of the types stored above it: Get<T> makes a slot per
// type on demand.
//
// A context's world is stepped by one thread at a time; the threads a client
// starts (I/O, workers) carry its context with Bound, so making an object is
// locked and finding one is a lock-free load.
//
// Ending a context (Shutdown, which the destructor calls) goes in an order no
// caller has to know: the world's objects go first (their OnDestroy closes
// the client's sockets and tasks), then every object with an
// OnContextEnd() member ends the threads it runs (the dispatcher waits for
// its task threads, the log writer among them), last made first, while all
// objects still exist; only then are the objects destroyed.
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

class Context {
  public:
    Context() = default;
    ~Context();  // Shutdown(), except for the default context (see Default)
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // This thread's context, else the default one.
    static Context& Current();
    // Destroyed at exit with its objects only: the world and the threads of a
    // single-client run are ended by that run, and at exit detached threads
    // die with the process.
    static Context& Default();

    // Ends the context's threads and destroys its objects in the order above,
    // in this context (on the calling thread). Objects asked for afterwards
    // are made anew.
    void Shutdown();

    // Makes `context` this thread's current one until the scope ends.
    class Scope {
      public:
        explicit Scope(Context& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Context* previous_;
        Context* previousStepped_;
    };

    // A Scope whose thread steps the context's world until it ends. What is
    // bound to a thread rather than to a context (a script state's calls)
    // belongs to the context under it, so the next frame may step the world
    // on another thread; one thread at a time steps it. A Scope of another
    // context inside (work bound to another client) is no stepping of it.
    class Stepping {
      public:
        explicit Stepping(Context& context);
        ~Stepping();
        Stepping(const Stepping&) = delete;
        Stepping& operator=(const Stepping&) = delete;

      private:
        Scope scope_;
        Context* previous_;
    };
    // The context this thread steps, else null (single-client runs step the
    // default context without saying so; I/O threads step nothing).
    static Context* Stepped() { return stepped_; }

    // This context's T, made on first use.
    template <class T>
    T& Get() {
        const std::size_t slot = SlotOf<T>();
        if (void* found = slots_[slot].load(std::memory_order_acquire)) return *static_cast<T*>(found);
        std::lock_guard lock(making_);
        if (void* found = slots_[slot].load(std::memory_order_acquire)) return *static_cast<T*>(found);
        std::shared_ptr<T> made(new T());  // a private constructor may befriend Context
        std::function<void()> end;
        if constexpr (requires(T & t) { t.OnContextEnd(); })
            end = [object = made.get()] { object->OnContextEnd(); };
        Keep(slot, made.get(), made, std::move(end));
        return *made;
    }
    // Like Get, but nothing when this context has not made a T yet.
    template <class T>
    T* Find() {
        return static_cast<T*>(slots_[SlotOf<T>()].load(std::memory_order_acquire));
    }
    // The current context's T, where the default context's is never
    // destroyed (detached threads may use it until the process ends).
    template <class T>
    static T& Lasting() {
        Context& context = Current();
        if (&context != &Default()) return context.Get<T>();
        static T* kept = new T();
        return *kept;
    }

    // Wraps `work` so that it runs with the caller's current context, on
    // whatever thread calls it (a client's I/O and worker threads).
    template <class F>
    static auto Bound(F work) {
        Context* context = &Current();
        return [context, work = std::move(work)](auto&&... args) mutable {
            Scope scope(*context);
            return work(std::forward<decltype(args)>(args)...);
        };
    }

  private:
    static constexpr std::size_t kSlots = 64;  // kinds of per-context object
    template <class T>
    static std::size_t SlotOf() {
        static const std::size_t slot = NewSlot();
        return slot;
    }
    static std::size_t NewSlot();
    void DestroyObjects();
    struct Owned {
        std::size_t slot;
        std::shared_ptr<void> owner;
        std::function<void()> end;  // OnContextEnd, when the type has one
    };
    void Keep(std::size_t slot, void* object, std::shared_ptr<void> owner, std::function<void()> end);

    static inline std::atomic<std::size_t> nextSlot_{0};
    static inline thread_local Context* stepped_ = nullptr;
    std::array<std::atomic<void*>, kSlots> slots_{};
    std::recursive_mutex making_;  // a constructor may make another object
    std::vector<Owned> owners_;    // in the order made
};

// A static value that is one per context, used like the variable it
// replaces (Tag tells the values of one type apart):
//   static inline engine::ContextValue<bool, struct ReadyTag> ready{false};
template <class T, class Tag>
class ContextValue {
  public:
    ContextValue() = default;
    explicit ContextValue(T initial) : initial_(std::move(initial)) {}
    operator T() const { return Ref(); }
    ContextValue& operator=(T value) {
        Ref() = value;
        return *this;
    }

  private:
    struct Holder {
        T value;
        bool set = false;
    };
    T& Ref() const {
        Holder& h = Context::Current().Get<Holder>();
        if (!h.set) {
            h.value = initial_;
            h.set = true;
        }
        return h.value;
    }
    T initial_{};
};

}  // namespace engine
