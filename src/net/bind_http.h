#pragma once
// Script exposure of the HTTP client (src/net/bind_http.cpp).
#include "net/HTTPRequest.h"
#include "platform/lua/LuaFunction.h"

namespace engine::lua {
class Binder;
}

namespace ZebFramework::http {

// Registers ZebFramework.HTTPRequest and ZebFramework.HTTPResponse.
void BindHttp(engine::lua::Binder& binder);

// A completion that calls the script function with the response as its one
// argument while the handle is set and its state open; otherwise the
// response is dropped. The handle is released on the main thread.
HTTPRequest::Callback ScriptCompletion(engine::lua::LuaFunction callback);

}  // namespace ZebFramework::http
