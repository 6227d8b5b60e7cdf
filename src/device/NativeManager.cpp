/*
 * Links the game with the Android activity in both directions and relays application-state changes
 * to scripts. Most outward calls go through CallAndroid, which turns an exception into a logged
 * error and an empty optional. Incoming JSON enters at HandleNativeMessage, goes unchanged to
 * luaCallFunc and then, if its action maps to a state event, to the handlers in appStateReceived_.
 * One of these, added by Awake, passes the event on to appStateCallFunc.
 */
#include "device/NativeManager.h"

#include <nlohmann/json.hpp>

#include "device/NativeMessage.h"
#include "log/Log.h"
#include "platform/system/Application.h"

namespace ScriptKit {

using engine::AndroidActivity;
using ZebFramework::Log;

namespace {

bool OnAndroid() {
    return engine::Application::platform() == engine::RuntimePlatform::Android;
}

// The argument list as the error line shows it: texts as they are, byte
// arrays by their length.
std::string Describe(const std::vector<AndroidActivity::Argument>& args) {
    // A text "a" followed by three bytes gives "a, byte[3]", which keeps image data out of the
    // log.
    std::string out;
    for (auto& a : args) {
        if (!out.empty()) out += ", ";
        if (auto* text = std::get_if<std::string>(&a))
            out += *text;
        else
            out += "byte[" + std::to_string(std::get<AndroidActivity::Bytes>(a).size()) + "]";
    }
    return out;
}

}  // namespace

std::string NativeManager::ReachabilityHost() {
    std::string host = engine::Application::GetLaunchOption("reachabilityHost");
    return host.empty() ? kDefaultReachabilityHost : host;
}

std::string NativeManager::RegistrationMessage() {
    // ordered_json keeps the members in insertion order, where plain nlohmann::json would sort
    // them by key. The order of these assignments is therefore the order in the message.
    nlohmann::ordered_json message;
    message["action"] = "regVeltoBridge";
    message["gameObjectName"] = "GameManager";
    message["functionName"] = "HandleNativeMessage";
    message["host"] = ReachabilityHost();
    return message.dump();
}

void NativeManager::Awake() {
    std::string data = RegistrationMessage();
    Log::Instance().infoFormat("reg native manager, data:{0}", {data});
    CallNative(data);
    Log::Instance().infoFormat("deviceId:{0}", {DeviceId().value_or("")});
    Log::Instance().infoFormat("deviceInfo:{0}", {DeviceInfo().value_or("")});
    // A second Awake must not subscribe again, or appStateCallFunc would run twice for one event.
    if (!localHandlerSubscribed_) {
        AddAppStateReceived([this](const std::string& name) { AppStateLocalHandler(name); });
        localHandlerSubscribed_ = true;
    }
}

std::shared_ptr<AndroidActivity> NativeManager::GetAndroidJavaObject() {
    // An empty result is not remembered as an answer, so the activity is asked for again on the
    // next call.
    if (!m_AndroidJavaObject) m_AndroidJavaObject = AndroidActivity::currentActivity();
    return m_AndroidJavaObject;
}

std::optional<std::string> NativeManager::CallAndroid(const std::string& method,
                                                      const std::vector<AndroidActivity::Argument>& args) {
    try {
        // Fetching the activity is inside the try as well, so an exception from it is logged and
        // answered like one from the call itself.
        return GetAndroidJavaObject()->Call(method, args);
    } catch (const std::exception& e) {
        Log::Instance().errorFormat("call android error, methodName:{0}, args:{1}", e,
                                    {method, Describe(args)});
    }
    return std::nullopt;
}

void NativeManager::CallNative(const std::string& data) {
    if (OnAndroid()) CallAndroid("callNativeMethod", {data});
}

std::string NativeManager::CallNativeWithReturn(const std::string& data) {
    if (!OnAndroid()) return "";
    return CallAndroid("callNativeMethodWithReturn", {data}).value_or("");
}

std::optional<std::string> NativeManager::DeviceId() {
    if (!OnAndroid()) return std::nullopt;
    // A failed call leaves deviceId_ empty, so the next request asks again; after a success the
    // activity is not asked any more. DeviceInfo works the same way.
    if (!deviceId_) deviceId_ = CallAndroid("getDeviceId", {});
    return deviceId_;
}

std::optional<std::string> NativeManager::DeviceInfo() {
    if (!OnAndroid()) return std::nullopt;
    if (!deviceInfo_) deviceInfo_ = CallAndroid("getDeviceInfo", {});
    return deviceInfo_;
}

std::string NativeManager::DeviceSSID() {
    if (!OnAndroid()) return "";
    return CallAndroid("getDeviceSSID", {}).value_or("");
}

std::string NativeManager::NetworkName() {
    // Off Android the answer is "unknow", while a failed call on Android gives an empty string, so
    // callers can tell the two apart.
    if (!OnAndroid()) return "unknow";
    return CallAndroid("getNetworkName", {}).value_or("");
}

void NativeManager::ShareImgWithBytes(const Bytes& bytes, const std::string& data) {
    if (!OnAndroid()) return;
    try {
        GetAndroidJavaObject()->Call("shareImgWithBytes", {bytes, data});
    } catch (const std::exception& e) {
        // The line shows the accompanying text and leaves out the image bytes.
        Log::Instance().errorFormat("call android error, methodName:shareImgWithBytes, args:{1}", e,
                                    {"shareImgWithBytes", data});
    }
}

std::string NativeManager::GetIPv6(const std::string& host, int /*port*/) {
    std::string out = host;  // appended, not "host + literal" (GCC 12 -Wrestrict)
    out += "&&ipv4";
    return out;
}

void NativeManager::HandleNativeMessage(const std::string& data) {
    Log::Instance().infoFormat("NativeMgr接受到bridge传来的data {0}", {data});
    std::string error;
    // The text is checked before anything sees it, so neither the script nor the handlers receive
    // a message that failed to parse.
    auto message = ParseNativeMessage(data, error);
    if (!message) {
        Log::Instance().errorFormat("NativeMgr: dropped a bridge message ({0}): {1}", {error, data});
        return;
    }
    // The script gets the original text, including members that NativeMessage does not keep, and
    // gets it even when the action has no state event.
    if (luaCallFunc.IsCallable()) luaCallFunc.Call(data);
    auto event = AppStateEventOf(*message);
    if (!event || appStateReceived_.empty()) return;
    // With the copy, a handler added during the pass waits for the next event, and one removed
    // during the pass is still called this time. Ids grow from 1 and the map is sorted by id, so
    // handlers run in the order they were added.
    auto handlers = appStateReceived_;  // a handler may add or remove handlers
    for (auto& [id, handler] : handlers)
        if (handler) handler(*event);
}

std::uint64_t NativeManager::AddAppStateReceived(AppStateEventHandler handler) {
    std::uint64_t id = nextHandlerId_++;
    appStateReceived_.emplace(id, std::move(handler));
    return id;
}

void NativeManager::RemoveAppStateReceived(std::uint64_t id) {
    appStateReceived_.erase(id);
}

void NativeManager::AppStateLocalHandler(const std::string& eventName) {
    if (appStateCallFunc.IsCallable()) appStateCallFunc.Call(eventName);
}

}  // namespace ScriptKit
