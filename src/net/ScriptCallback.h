#pragma once
// A script function as the network clients keep it. The clients' logic does
// not know Lua: the script side (bind_net.cpp) wraps a Lua function handle
// into a call that throws std::exception carrying the script's error text,
// plus a test of whether its script state is still open. Tests hand plain
// callables. An unset callback is skipped by the callers that may skip it.
#include <functional>
#include <stdexcept>
#include <utility>

namespace ZebFramework {

template <class... A>
class ScriptCallback {
  public:
    using Call = std::function<void(A...)>;
    using Alive = std::function<bool()>;

    ScriptCallback() = default;
    ScriptCallback(Call call, Alive alive = {}) : call_(std::move(call)), alive_(std::move(alive)) {}

    bool IsSet() const { return static_cast<bool>(call_); }
    // Set, and its script state still open.
    bool IsValid() const { return call_ && (!alive_ || alive_()); }

    // Calls the function; throws when it is not valid or the script fails.
    void operator()(A... args) const {
        if (!IsValid())
            throw std::runtime_error(call_ ? "the script function's state is closed"
                                           : "no script function set");
        call_(std::forward<A>(args)...);
    }

  private:
    Call call_;
    Alive alive_;
};

}  // namespace ZebFramework
