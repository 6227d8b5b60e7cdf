// Application, RuntimePlatform, Screen, SleepTimeout and PlayerPrefs for
// scripts.
#include "platform/lua/engine/BindEngine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Debug.h"
#include "platform/draw/Renderer.h"
#include "platform/lua/Binder.h"
#include "platform/system/AndroidActivity.h"
#include "platform/system/Application.h"
#include "platform/system/PlayerPrefs.h"
#include "platform/system/Screen.h"

namespace engine::lua {

namespace {

// Registers the RuntimePlatform values and the Application class. Scripts never hold an
// Application object: each entry is a static property or a static function, and the properties get
// a getter only, so assigning to them is not offered.
void BindApplication(Binder& b) {
    using P = RuntimePlatform;
    // Scripts see the quoted names, not the C++ enumerators, so changing a string here breaks
    // scripts even when the enumerator stays as it is.
    b.Enum<P>("", "RuntimePlatform",
              {{"OSXEditor", P::OSXEditor},
               {"OSXPlayer", P::OSXPlayer},
               {"WindowsPlayer", P::WindowsPlayer},
               {"WindowsEditor", P::WindowsEditor},
               {"IPhonePlayer", P::IPhonePlayer},
               {"Android", P::Android},
               {"LinuxPlayer", P::LinuxPlayer},
               {"LinuxEditor", P::LinuxEditor}},
              "Platform identifiers, with the engine's values");
    // productName needs a lambda because it is a member of the settings object; the lambda reads
    // it at each access and returns a copy. Quit takes an optional so that the exit code can be
    // left out: Quit() passes 0 on, Quit(3) passes 3.
    b.Class<Application>("", "Application", "Platform identity, folders, quitting")
        .StaticProperty("platform", &Application::platform, "A RuntimePlatform value")
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform, "Android or iOS")
        .StaticProperty("isEditor", &Application::isEditor,
                        "Whether the platform is an editor (zeb run --platform editor)")
        .StaticProperty("dataPath", &Application::dataPath, "The installed application's data")
        .StaticProperty("persistentDataPath", &Application::persistentDataPath, "Writable, survives updates")
        .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath, "Read-only shipped content")
        .StaticProperty("temporaryCachePath", &Application::temporaryCachePath,
                        "A folder for cached files the system may clear")
        .StaticProperty("identifier", &Application::identifier,
                        "The game's identifier (game.json, or made from the content folder)")
        .StaticProperty("version", &Application::version, "The game's version text (game.json)")
        .StaticProperty(
            "productName", [] { return Application::settings().productName; },
            "The game's display name (game.json)")
        .Static("GetLaunchOption", &Application::GetLaunchOption,
                "GetLaunchOption(name): a value the host was started with (zeb run --server, --kcp), or \"\"")
        .Static(
            "Quit", [](std::optional<int> exitCode) { Application::Quit(exitCode.value_or(0)); },
            "Ends the run after the current frame with this exit code (default 0)");
}

// Registers Screen and the named values of its sleepTimeout, the one property here that also has a
// setter.
void BindScreen(Binder& b) {
    b.Class<Screen>("", "Screen", "The device screen")
        .StaticProperty("width", &Screen::width, "Pixels")
        .StaticProperty("height", &Screen::height, "Pixels")
        .StaticProperty("dpi", &Screen::dpi, "Pixels per inch of the screen")
        .StaticProperty("safeArea", &Screen::safeArea,
                        "Pixels; the whole screen when the device has no cut-outs")
        .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::set_sleepTimeout,
                        "Seconds, or SleepTimeout.NeverSleep / SystemSetting")
        .Static(
            "Capture",
            [](const std::string& path) {
                // Receives the reason from the renderer and is read only on the failure path
                // below.
                std::string error;
                // A relative path lands in the game's data folder, as on a device.
                std::filesystem::path p(path);
                // With a data folder of /data/game, "shots/a.png" becomes /data/game/shots/a.png,
                // while an absolute path is used as given. No folder is created here.
                if (p.is_relative()) p = std::filesystem::path(Application::persistentDataPath()) / p;
                // A failed capture does not raise a script error: the reason is logged and the
                // script gets false, so a script that depends on the file has to check the result.
                if (Renderer::Capture(p.string(), &error)) return true;
                Debug::LogError("Screen.Capture: " + error);
                return false;
            },
            "Capture(path): draws the screen now and writes it as a PNG (a relative path: in the data "
            "folder); false (logged) when it cannot");
    // Both constants are negative, so they cannot be confused with a timeout in seconds.
    b.Class<SleepTimeout>("", "SleepTimeout", "Values of Screen.sleepTimeout")
        .Constant("NeverSleep", SleepTimeout::NeverSleep,
                  "Screen.sleepTimeout value that keeps the screen on (-1)")
        .Constant("SystemSetting", SleepTimeout::SystemSetting,
                  "Screen.sleepTimeout value that follows the device's setting (-2)");
}

// A setting, or the script's default (else the type's empty value).
template <class V, auto Get>
V ReadPref(std::string_view key, std::optional<V> fallback) {
    // Get is a template argument, so each instantiation is a plain function whose address can be
    // registered. With int, a missing fallback calls Get(key, 0) and a fallback of 3 calls
    // Get(key, 3); for a string the missing fallback is the empty text.
    return Get(key, fallback.value_or(V{}));
}

// Registers the settings store. Setters and key functions are bound directly; the three getters go
// through ReadPref because their default may be omitted.
void BindPlayerPrefs(Binder& b) {
    // Each value type has its own setter and getter, and a getter answers its default for a value
    // stored as another type. A key written with SetInt must therefore be read with GetInt.
    b.Class<PlayerPrefs>("", "PlayerPrefs", "Persistent settings; every write is durable at once")
        .Static("SetString", &PlayerPrefs::SetString, "(key, value): stores a text under the key")
        .Static("GetString", &ReadPref<std::string, &PlayerPrefs::GetString>,
                "The default (\"\") when absent or not a string")
        .Static("SetInt", &PlayerPrefs::SetInt, "(key, value): stores a whole number under the key")
        .Static("GetInt", &ReadPref<int, &PlayerPrefs::GetInt>, "The default (0) when absent or not an int")
        .Static("SetFloat", &PlayerPrefs::SetFloat, "(key, value): stores a number under the key")
        .Static("GetFloat", &ReadPref<float, &PlayerPrefs::GetFloat>,
                "The default (0) when absent or not a float")
        .Static("HasKey", &PlayerPrefs::HasKey, "(key): whether anything is stored under the key")
        .Static("DeleteKey", &PlayerPrefs::DeleteKey, "(key): removes the key and its value")
        .Static("DeleteAll", &PlayerPrefs::DeleteAll, "Removes every key of this game")
        .Static("Save", &PlayerPrefs::Save, "Nothing to do: writes are durable already");
}

}  // namespace

// Entry point for this group of bindings. AndroidActivity is registered without any members, so
// scripts can hold one and pass it on but cannot call anything on it.
void BindSystem(Binder& binder) {
    // Handed out by FileUtils.GetAndroidJavaObject, only to be passed back.
    binder.Class<AndroidActivity>("", "AndroidActivity",
                                  "The Android side's activity (a desktop stand-in here)");
    BindApplication(binder);
    BindScreen(binder);
    BindPlayerPrefs(binder);
}

}  // namespace engine::lua
