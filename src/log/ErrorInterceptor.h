#pragma once
// The error interceptor of the log facade: a callable that receives the text
// of every error record on the main thread. The script binding fills it with
// a Lua function handle (the call, and a probe that tells whether the
// handle's Lua state is still alive); native code may use any callable.
#include <functional>
#include <string>
#include <utility>

namespace ZebFramework {

class ErrorInterceptor {
  public:
    using Callback = std::function<void(const std::string& text)>;
    using Liveness = std::function<bool()>;

    ErrorInterceptor() = default;
    // An empty callback makes an unset interceptor.
    explicit ErrorInterceptor(Callback call, Liveness alive = {})
        : call_(std::move(call)), alive_(std::move(alive)) {}

    // Set, and its target still alive (a closed Lua state is not called).
    bool IsLive() const { return call_ && (!alive_ || alive_()); }
    void operator()(const std::string& text) const {
        if (IsLive()) call_(text);
    }

  private:
    Callback call_;
    Liveness alive_;
};

}  // namespace ZebFramework
