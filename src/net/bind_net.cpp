// Script exposure of the TCP client family: one registration function per
// class, short glue, names as the scripts know them.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "net/AsynchronousClient.h"
#include "net/HTTPRequest.h"
#include "net/NetworkManager.h"
#include "net/ScriptCallbackStack.h"
#include "net/SocketClient.h"
#include "net/bind_net.h"
#include "platform/lua/Binder.h"

// MySocket reads as nil or a table {Connected = bool, RemoteEndPoint = "ip:port"}.
template <>
struct engine::lua::Stack<ZebFramework::TcpSocketInfo> {
    // Builds a new table for each read, so a script gets a snapshot: a table it kept does not
    // follow later changes of the connection, and writing to the table does not touch the socket.
    static void Push(lua_State* L, const ZebFramework::TcpSocketInfo& s) {
        // The 2 reserves room for the two named entries, and the 0 says that there is no array
        // part.
        lua_createtable(L, 0, 2);
        lua_pushboolean(L, s.Connected);
        // With the value on top, the table sits at -2. lua_setfield pops the value, so the table
        // is on top again for the next entry and is the one value left at the end.
        lua_setfield(L, -2, "Connected");
        // Passing the length copies the whole text, whatever bytes it contains.
        lua_pushlstring(L, s.RemoteEndPoint.data(), s.RemoteEndPoint.size());
        lua_setfield(L, -2, "RemoteEndPoint");
    }
    // Sockets go from C++ to scripts and not back. The conversion throws for any argument, and Is
    // answers false to match, so no script value, not even a table read from MySocket, is accepted
    // as a socket.
    static ZebFramework::TcpSocketInfo Check(lua_State* L, int idx) {
        throw ArgError(Mismatch(L, idx, "no socket from scripts"));
    }
    static bool Is(lua_State*, int) { return false; }
    static std::string Name() { return "socket"; }
};

namespace ZebFramework {

using engine::lua::Binder;
using engine::lua::LuaFunction;

namespace detail {

// Loads a small Lua chunk, calls it once with the script function and keeps the closure it
// returns. That closure runs the function under xpcall, whose handler takes the traceback while
// the failing call is still on the stack. A success answers nil and drops the function's own
// results; a failure is reported and answers the message as text. The Check in
// ScriptCallbackStack.h turns that text into a C++ exception, so a Lua error does not cross the
// clients' code.
engine::lua::LuaFunction GuardScriptFunction(lua_State* L, int idx) {
    // The error is an uncaught script error (reported once, with its Lua
    // traceback); the client then logs what it does about it.
    static const char kGuard[] =
        "local f = ... local report, traceback = Runtime.ReportError, debug.traceback "
        "local function onError(e) return { message = tostring(e), traceback = traceback('', 2) } end "
        "return function(...) local ok, e = xpcall(f, onError, ...) if ok then return nil end "
        "report(e.message, e.traceback) return e.message end";
    // A relative index would point elsewhere once the chunk is pushed, so it is made absolute
    // first: with 3 values on the stack, -1 becomes 3. Pseudo-indices, which are at or below
    // LUA_REGISTRYINDEX, do not depend on the stack height and stay as they are.
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + 1 + idx;
    // The size leaves out the closing zero byte of the array. The "=" makes Lua show the chunk
    // name as written in messages. On failure Lua leaves an error message on the stack, which is
    // popped before the throw.
    if (luaL_loadbuffer(L, kGuard, sizeof kGuard - 1, "=network callback") != 0) {
        lua_pop(L, 1);
        throw std::runtime_error("the network callback guard does not compile");
    }
    // The function is the chunk's one argument, received there as `...`. The call removes both
    // chunk and argument and leaves the closure.
    lua_pushvalue(L, idx);
    // The chunk looks up Runtime.ReportError and debug.traceback during this call, so the Runtime
    // table must exist before the first callback is wrapped. The call is unprotected, so a failed
    // lookup is raised as a Lua error to whoever called in.
    lua_call(L, 1, 1);
    // The handle is taken while the closure is still on the stack. The pop then brings the stack
    // back to the height it had on entry.
    LuaFunction guarded = LuaFunction::FromStack(L, -1);
    lua_pop(L, 1);
    return guarded;
}

// Returns the accepted value so that it can stand inside a store() call: a bad value throws before
// anything is stored. The smallest accepted value is 1. The name goes into the message to tell the
// script which setting was refused.
std::int64_t PositiveLimit(const char* name, std::int64_t value) {
    if (value <= 0) throw std::invalid_argument(std::string(name) + " must be a positive number of bytes");
    return value;
}

}  // namespace detail

namespace {

constexpr const char* kSetNetDoc =
    "Simulates a network on this connection, both ways, at once: \"latency=80ms,jitter=20ms,loss=3%,"
    "bandwidth=256kbit\" (any subset; \"off\" for none); a stream shows loss as a retransmission delay";

// The quoted names are what scripts write, so they are part of the script interface, including the
// spelling GOSS_RequstConnect. Correcting a string here would break scripts that use it.
void BindSocketState(Binder& b) {
    b.Enum<ESocketState>("ZebFramework", "ESocketState",
                         {{"GOSS_None", ESocketState::GOSS_None},
                          {"GOSS_Connecting", ESocketState::GOSS_Connecting},
                          {"GOSS_Connected", ESocketState::GOSS_Connected},
                          {"GOSS_Closed", ESocketState::GOSS_Closed},
                          {"GOSS_RequstConnect", ESocketState::GOSS_RequstConnect}},
                         "State of a TCP client");
}

// The request's texts are plain strings without a null state, so nil is turned into an empty
// string both in the constructor and in the property setters. A script that assigns nil therefore
// reads back "" and not nil.
void BindRequest(Binder& b) {
    b.Class<RPCRequest>("ZebFramework", "RPCRequest", "One JSON-RPC request")
        .New(
            [](std::uint32_t id, std::optional<std::string> method, std::optional<std::string> params) {
                // New(7, nil, nil), for example, makes a request with Id 7 and two empty texts.
                return std::make_shared<RPCRequest>(id, method.value_or(""), params.value_or(""));
            },
            "New(id, method, jsonParams)")
        .Field("Id", &RPCRequest::Id, "Chosen by the script; the reply carries it back")
        .Property(
            "Method", [](const RPCRequest& r) { return r.Method; },
            [](RPCRequest& r, std::optional<std::string> m) { r.Method = m.value_or(""); },
            "\"Service.Method\"")
        .Property(
            "JsonParams", [](const RPCRequest& r) { return r.JsonParams; },
            [](RPCRequest& r, std::optional<std::string> p) { r.JsonParams = p.value_or(""); },
            "JSON text: the content of the \"params\" array");
}

// The members are optional strings bound directly, so a missing JSON member reads as nil, unlike
// the empty texts of an RPCRequest. The id is text as well, and ResponseMsg::IdAsInt32 does the
// conversion: " 12 " gives 12, and "1.5" gives nothing. A script can fill in such a record and
// queue it with AddResponseMsg.
void BindResponseMsg(Binder& b) {
    b.Class<ResponseMsg>("ZebFramework", "ResponseMsg", "One decoded reply or server push")
        .New<>("An empty reply record")
        .Field("id", &ResponseMsg::id, "The reply's id as text (a decimal 32-bit integer)")
        .Field("error", &ResponseMsg::error, "The JSON member \"error\" as text; never read")
        .Field("result", &ResponseMsg::result, "The JSON member \"result\" as text, handed to the script");
}

// Exposes the TCP client itself, for scripts that use it without a SocketClient around it.
// CallMethod is registered twice: the form with a third argument accepts a function and drops it,
// so both forms queue the same request and the reply goes to the function given to
// SetOnSocketCallFunc. SetNet affects this client alone. The static properties are shared by all
// TCP clients, and the two size limits are checked by detail::PositiveLimit before they are
// stored.
void BindAsynchronousClient(Binder& b) {
    using C = AsynchronousClient;
    b.Class<C>("ZebFramework", "AsynchronousClient", "One TCP connection carrying JSON-RPC")
        .New<>("A TCP client with no connection")
        .Method("StartConnection", &C::StartConnection,
                "Connects to a host name or IP address and port; a failed connect is reported as a loss")
        .Method(
            "CallMethod", [](C& c, const RPCRequest& r) { return c.CallMethod(r); }, "Queues a request")
        .Method(
            "CallMethod", [](C& c, const RPCRequest& r, LuaFunction) { return c.CallMethod(r); },
            "Queues a request (the reply callback is never called)")
        .Method("Tick", &C::Tick, "Reports a loss or delivers the queued replies")
        .Method("CloseConnection", &C::CloseConnection,
                "Closes the connection and waits for the send worker to stop; the client is spent afterwards")
        .Method("HandleCloseConnection", &C::HandleCloseConnection, "The requested close")
        .Method("SetOnSocketCallFunc", &C::SetOnSocketCallFunc, "function(id, result) for every reply")
        .Method("SetSocketUnaskedCloseCallFunc", &C::SetSocketUnaskedCloseCallFunc, "function() on a loss")
        .Method("SetExceptionCallFunc", &C::SetExceptionCallFunc, "Stored, never called")
        .Method("SetOnPushCallFunc", &C::SetOnPushCallFunc, "Stored, never called: pushes come as replies")
        .Method(
            "AddResponseMsg", [](C& c, const ResponseMsg& m) { c.AddResponseMsg(m); },
            "Queues a reply for the next Tick to deliver")
        .Method("RemoveResponseMsg", &C::RemoveResponseMsg, "Removes the first queued reply equal to it")
        .Static(
            "ReadGzip", [](const std::string& s, const std::string& e) { return C::ReadGzip(s, e); },
            "Base64, gunzip, then the named encoding")
        .Method("IsClosed", &C::IsClosed, "Whether the connection was closed")
        .Property(
            "MySocket", [](const C& c) { return c.MySocket(); }, "nil, or {Connected, RemoteEndPoint}")
        .Property("SocketState", &C::SocketState, &C::SetSocketState,
                  "The connection state; scripts may also set it")
        .Method("WorkerThreadSendDone", &C::WorkerThreadSendDone, "Signals that the send worker finished")
        .Method("WorkerThreadReceiveDone", &C::WorkerThreadReceiveDone,
                "Signals that the receive worker finished")
        .Method("StopWorkerThread", &C::StopWorkerThread, "Stops both workers and waits for them")
        .Method(
            "SetNet", [](C& c, const std::string& profile) { c.Net().Set(NetProfile::Parse(profile)); },
            kSetNetDoc)
        .Method(
            "GetNet", [](const C& c) { return c.Net().Profile().Text(); }, kGetNetDoc)
        .StaticProperty(
            "responseHeaderLen", [] { return C::responseHeaderLen.load(); },
            [](std::int32_t n) { C::responseHeaderLen.store(n); }, "Characters of each frame's length header")
        .StaticProperty(
            "maxFrameLength", [] { return C::maxFrameLength.load(); },
            [](std::int64_t n) { C::maxFrameLength.store(detail::PositiveLimit("maxFrameLength", n)); },
            "The largest body a frame header may announce (16 MiB); beyond it the connection closes")
        .StaticProperty(
            "maxInflatedSize", [] { return C::maxInflatedSize.load(); },
            [](std::int64_t n) { C::maxInflatedSize.store(detail::PositiveLimit("maxInflatedSize", n)); },
            "The largest JSON text a body may inflate to (64 MiB); beyond it the connection closes")
        .StaticProperty(
            "beforeBuffStr", [] { return C::GetBeforeBuffStr(); },
            [](std::optional<std::string> s) { C::SetBeforeBuffStr(std::move(s)); },
            "Undecoded remainder of the connection that received last");
}

// Exposes the wrapper that outlives its connections. SetNet goes through SocketClient::SetNet and
// not through the inner client, because the wrapper must remember the profile for a rebuild.
// GetNet reads that remembered profile, so a profile set directly on the inner client does not
// show up here.
void BindSocketClient(Binder& b) {
    using S = SocketClient;
    // New throws when no NetworkManager is registered, so binding the class can happen earlier
    // than making the first object. Assigning the client property only swaps the pointer: the
    // previous client is not closed, and the new one receives neither the stored functions nor the
    // profile. RebindLuaFunctions hands over the functions afterwards.
    b.Class<S>("ZebFramework", "SocketClient", "A script's TCP server connection, rebuilt on demand")
        .New([] { return S::New(); }, "New(): registers with the NetworkManager")
        .Method("SendConnect", &S::SendConnect,
                "(host, port): starts connecting to that IP address; false when it cannot start")
        .Method("SendMessage", &S::SendMessage, "Sends the request; false without a client")
        .Method("Update", &S::Update,
                "Delivers the replies received so far; the network manager calls it each frame")
        .Method("CloseSocket", &S::CloseSocket, "Closes the connection and drops the client")
        .Method("OnDestroy", &S::OnDestroy, "Closes the connection without logging and drops the client")
        .Method("RebuildSocket", &S::RebuildSocket,
                "(host, port): a new client with the stored functions, then SendConnect")
        .Method("RebindLuaFunctions", &S::RebindLuaFunctions,
                "Hands the stored functions to the current client")
        .Method("SetOnSocketCallFunc", &S::SetOnSocketCallFunc,
                "f(reply) gets every reply and pushed message; kept across RebuildSocket")
        .Method("SetExceptionCallFunc", &S::SetExceptionCallFunc,
                "Stores f and hands it to each new client, which never calls it")
        .Method("SetSocketUnaskedCloseCallFunc", &S::SetSocketUnaskedCloseCallFunc,
                "f() is told when the connection is lost without a close being asked for; kept across "
                "RebuildSocket")
        .Method("RegPushCallback", &S::RegPushCallback,
                "(params, f): stores f as the push function (pushes arrive through the reply function); "
                "params is ignored")
        .Method(
            "SetNet", [](S& s, const std::string& profile) { s.SetNet(NetProfile::Parse(profile)); },
            "Like AsynchronousClient.SetNet; kept for rebuilt connections too")
        .Method(
            "GetNet", [](const S& s) { return s.Net().Text(); }, kGetNetDoc)
        .Property(
            "client", [](const S& s) { return s.client; },
            [](S& s, std::shared_ptr<AsynchronousClient> c) { s.client = std::move(c); },
            "The current TCP client; nil after CloseSocket until RebuildSocket")
        .Property(
            "networkMgr", [](const S& s) { return s.networkMgr.get(); },
            "The network manager that updates it");
}

// Registers the manager with its TCP and HTTP members; the KCP members are added by
// BindNetworkManagerKcp.
void BindNetworkManager(Binder& b) {
    using M = ScriptKit::NetworkManager;
    // CreateHTTPRequest takes the callback before the timeout, whereas HTTPRequest.New takes the
    // timeout before the callback, so arguments cannot be carried over from one to the other
    // unchanged. Assigning nil to the socket property clears it, since the setter moves an empty
    // pointer into the member.
    b.Class<M>("ScriptKit", "NetworkManager", "Ticks the socket and KCP clients each frame")
        .Method("SetSocketClient", &M::SetSocketClient,
                "Registers the TCP client updated each frame (nil clears it)")
        .Method("CreateHTTPRequest", &M::CreateHTTPRequest,
                "CreateHTTPRequest(url, method, callback, timeoutMs): a request to Start")
        .Property(
            "socket", [](const M& m) { return m.socket; },
            [](M& m, std::shared_ptr<SocketClient> s) { m.socket = std::move(s); },
            "The registered TCP client, nil for none");
}

}  // namespace

// Goes from the basic types to those that use them: the TCP client takes requests and reply
// records and has a state property, SocketClient exposes a TCP client, and the manager exposes a
// SocketClient. A new class belongs after the ones its members mention.
void BindNet(Binder& binder) {
    BindSocketState(binder);
    BindRequest(binder);
    BindResponseMsg(binder);
    BindAsynchronousClient(binder);
    BindSocketClient(binder);
    BindNetworkManager(binder);
}

}  // namespace ZebFramework
