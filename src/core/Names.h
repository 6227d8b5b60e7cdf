/*
 * Gives the registry keys and notification names one spelling each, so that code that registers or
 * sends and code that looks up or listens agree on the text.
 */
#pragma once
// The registry keys of the managers and the notification names.
namespace ScriptKit {

// Facade takes its keys as std::string, so the text is what matches, not the member name or the
// pointer. Changing a value breaks lookups that spell the key out themselves.
struct ManagerName {
    static constexpr const char* MultiThread = "MultiThreadManager";
    static constexpr const char* Scene = "SceneManager";
    static constexpr const char* Resource = "ResourceManager";
    static constexpr const char* Update = "UpdateManager";
    static constexpr const char* Native = "NativeManager";
    static constexpr const char* VersionUpdate = "VersionUpdateManager";
    static constexpr const char* Lua = "LuaManager";
    static constexpr const char* Panel = "PanelManager";
    static constexpr const char* Sound = "SoundManager";
    static constexpr const char* Timer = "TimeManager";  // the key is "TimeManager", not "TimerManager"
    static constexpr const char* Network = "NetworkManager";
    static constexpr const char* Thread = "ThreadManager";
    static constexpr const char* ObjectPool = "ObjectPoolManager";
    static constexpr const char* Game = "GameManager";
};

}  // namespace ScriptKit

// Declared outside ScriptKit, unlike ManagerName, so it is used without that qualifier.
struct NotiConst {
    static constexpr const char* START_UP = "StartUp";
    static constexpr const char* DISPATCH_MESSAGE = "DispatchMessage";
    static constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
    static constexpr const char* UPDATE_EXTRACT = "UpdateExtract";
    static constexpr const char* UPDATE_DOWNLOAD = "UpdateDownload";
    static constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
};
