// Script exposure of HTTPRequest and HTTPResponse.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/HTTPRequest.h"
#include "net/HTTPResponse.h"
#include "net/bind_http.h"
#include "net/bind_net.h"
#include "platform/lua/Binder.h"

namespace ZebFramework::http {

namespace {

using engine::lua::LuaFunction;

// Exposes the response through small accessors. StatusCode and Error can be written by scripts,
// and since Error takes an optional text, assigning nil clears it. ResponseBytes is given a getter
// but no setter, so a script can read the body but not replace it. The getter returns the bytes by
// value, so what a script does with them leaves the response unchanged.
void BindResponse(engine::lua::Binder& b) {
    b.Class<HTTPResponse>("ZebFramework", "HTTPResponse", "The outcome of one HTTP request")
        .New<>("No status (-1), no bytes, no error")
        .New<int, std::optional<std::string>>("New(statusCode, error)")
        .Property(
            "StatusCode", [](const HTTPResponse& r) { return r.statusCode; },
            [](HTTPResponse& r, int code) { r.statusCode = code; }, "HTTP status, or -1 without one")
        .Property(
            "ResponseBytes", [](const HTTPResponse& r) { return r.responseBytes; },
            "Body bytes (a byte string) of a direct-mode 200 response, else nil")
        .Property(
            "Error", [](const HTTPResponse& r) { return r.error; },
            [](HTTPResponse& r, std::optional<std::string> text) { r.error = std::move(text); },
            "Failure kind, error message, HEAD length or proxy-mode body; nil when absent")
        .Method("GetResponseText", &HTTPResponse::GetResponseText, "The bytes as UTF-8 text, or nil")
        .Method("SaveResponseToFile", &HTTPResponse::SaveResponseToFile,
                "Writes the bytes to a file under the streaming-assets folder");
}

// Exposes the request, mostly by binding its member functions directly. Lambdas stand in where the
// script's types differ from the C++ ones: an optional content type, or a network profile given as
// text. SetNet parses that text into a complete profile before handing it to the request's
// conditioner, and GetNet turns the current profile back into text.
void BindRequest(engine::lua::Binder& b) {
    b.Class<HTTPRequest>("ZebFramework", "HTTPRequest", "One HTTP request, run in the background")
        .New(
            [](std::string url, std::string method, int timeout, LuaFunction callback) {
                // The script function is wrapped by ScriptCompletion before it reaches the
                // request, so HTTPRequest deals with a plain C++ callback and needs no knowledge
                // of Lua. The request is made as a shared object, which lets the script and other
                // holders own it together.
                return std::make_shared<HTTPRequest>(std::move(url), std::move(method), timeout,
                                                     ScriptCompletion(std::move(callback)));
            },
            "New(url, method, timeoutMs, callback)")
        .Constant("ERR_EXCEPTION", HTTPRequest::ERR_EXCEPTION, "Status code when there is no HTTP status")
        .Method("SetPostData", &HTTPRequest::SetPostData, "Appends raw form text")
        .Method("AddPostData", &HTTPRequest::AddPostData, "Appends key=value, the value percent-encoded")
        .Method(
            "SetPostFileData",
            [](HTTPRequest& r, const std::vector<std::uint8_t>& bytes, const std::string& fileName,
               std::optional<std::string> contentType) {
                // A script may leave the content type out or pass nil; the request then gets an
                // empty string, because its parameter is not optional.
                r.SetPostFileData(bytes, fileName, contentType.value_or(""));
            },
            "Replaces the multipart body with one file part")
        .Method("SetProxy", &HTTPRequest::SetProxy, "Proxy host and port")
        .Property("ProxyTunnel", &HTTPRequest::ProxyTunnel, &HTTPRequest::set_ProxyTunnel,
                  "With a proxy set, https goes through it with CONNECT instead of the proxy mode")
        .Property(
            "ContentType", [](const HTTPRequest& r) { return r.ContentType(); },
            [](HTTPRequest& r, std::optional<std::string> type) { r.set_ContentType(std::move(type)); },
            "Content type of the body; \"multipart/form-data\" gains the boundary")
        .Property("Encoding", &HTTPRequest::Encoding, &HTTPRequest::set_Encoding,
                  "Encoding of the multipart header and trailer: utf-8, us-ascii or iso-8859-1")
        .Method(
            "SetNet",
            [](HTTPRequest& r, const std::string& profile) { r.Net().Set(NetProfile::Parse(profile)); },
            "Simulates a network on this request (before Start): latency, jitter, loss (as a "
            "retransmission), bandwidth; see docs/network-conditioner.md")
        .Method(
            "GetNet", [](HTTPRequest& r) { return r.Net().Profile().Text(); }, kGetNetDoc)
        .Method("Start", &HTTPRequest::Start, "Starts the request in the background")
        .Method("Run", &HTTPRequest::Run, "Runs the exchange on the calling thread")
        .Method("RunHttpsProxy", &HTTPRequest::RunHttpsProxy,
                "Runs the proxy-mode exchange on the calling thread")
        .Method("Close", &HTTPRequest::Close, "Aborts a running exchange");
}

}  // namespace

// The handle is moved into the returned closure, so it lives as long as the completion that holds
// it, and copies of the completion carry a handle of their own.
HTTPRequest::Callback ScriptCompletion(LuaFunction callback) {
    return [callback = std::move(callback)](std::shared_ptr<HTTPResponse> response) {
        // The test is made when the response arrives, not when the request is created: the script
        // state may have closed while the exchange was running. Any value the script function
        // returns is ignored.
        if (callback.IsCallable()) callback.Call(response);
    };
}

// Both classes are needed together, because the callback given to a request receives an
// HTTPResponse, and the script reads its outcome through the members registered by BindResponse.
void BindHttp(engine::lua::Binder& binder) {
    BindResponse(binder);
    BindRequest(binder);
}

}  // namespace ZebFramework::http
