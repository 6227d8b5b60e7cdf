#pragma once
// NativeManager: the manager registered as "NativeManager". Outward it calls
// the Android activity's bridge methods by name (off Android it calls nothing
// and answers fixed values); inward the Android side sends JSON messages to
// HandleNativeMessage on the managers' object, which hands every message to a
// script and turns lifecycle messages into application-state events.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Base.h"
#include "platform/lua/LuaFunction.h"
#include "platform/system/AndroidActivity.h"

namespace ScriptKit {

class NativeManager : public Manager {
  public:
    using AppStateEventHandler = std::function<void(const std::string&)>;
    using Bytes = engine::AndroidActivity::Bytes;

    // The public web host the Android side checks reachability against; the
    // launch option "reachabilityHost" replaces it.
    static constexpr const char* kDefaultReachabilityHost = "www.example.com";
    static std::string ReachabilityHost();
    // The registration message, members in the order the Android side reads.
    static std::string RegistrationMessage();

    // Registers with the Android side and reads the device's identity.
    void Awake() override;

    void CallNative(const std::string& data);
    std::string CallNativeWithReturn(const std::string& data);
    // Asked once, then kept; nothing off Android or when the call fails.
    std::optional<std::string> DeviceId();
    std::optional<std::string> DeviceInfo();
    std::string DeviceSSID();
    std::string NetworkName();
    void ShareImgWithBytes(const Bytes& bytes, const std::string& data);
    std::shared_ptr<engine::AndroidActivity> GetAndroidJavaObject();
    // The client always uses IPv4: host + "&&ipv4", the port ignored.
    static std::string GetIPv6(const std::string& host, int port);

    void RegLuaBridge(engine::lua::LuaFunction f) { luaCallFunc = std::move(f); }
    void SetAppStateCallFunc(engine::lua::LuaFunction f) { appStateCallFunc = std::move(f); }

    // The inbound entry the registration names.
    void HandleNativeMessage(const std::string& data);

    // The AppStateReceived event.
    std::uint64_t AddAppStateReceived(AppStateEventHandler handler);
    void RemoveAppStateReceived(std::uint64_t id);
    std::size_t AppStateReceivedCount() const { return appStateReceived_.size(); }

    engine::lua::LuaFunction luaCallFunc;
    engine::lua::LuaFunction appStateCallFunc;

  private:
    void AppStateLocalHandler(const std::string& eventName);
    // The activity's answer; nothing when the call failed (logged).
    std::optional<std::string> CallAndroid(const std::string& method,
                                           const std::vector<engine::AndroidActivity::Argument>& args);

    std::shared_ptr<engine::AndroidActivity> m_AndroidJavaObject;
    std::optional<std::string> deviceId_;
    std::optional<std::string> deviceInfo_;
    std::map<std::uint64_t, AppStateEventHandler> appStateReceived_;
    std::uint64_t nextHandlerId_ = 1;
    bool localHandlerSubscribed_ = false;
};

}  // namespace ScriptKit
