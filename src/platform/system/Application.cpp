#include "platform/system/Application.h"

#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {
ApplicationSettings& Current() {
    static ApplicationSettings settings = [] {
        ApplicationSettings s;
        std::string root = Application::DefaultDataRoot();
        s.dataPath = root + "/app";
        s.persistentDataPath = root + "/persistent";
        s.streamingAssetsPath = s.dataPath + "/StreamingAssets";
        s.temporaryCachePath = root + "/cache";
        return s;
    }();
    return settings;
}
}  // namespace

std::string Application::DefaultDataRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zeb";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zeb";
    return (std::filesystem::temp_directory_path() / "zeb").string();
}

void Application::Configure(ApplicationSettings s) {
    std::string root = DefaultDataRoot();
    if (s.dataPath.empty()) s.dataPath = root + "/app";
    if (s.persistentDataPath.empty()) s.persistentDataPath = root + "/persistent";
    if (s.streamingAssetsPath.empty()) s.streamingAssetsPath = s.dataPath + "/StreamingAssets";
    if (s.temporaryCachePath.empty()) s.temporaryCachePath = s.persistentDataPath + "/cache";
    Current() = std::move(s);
}

const ApplicationSettings& Application::settings() {
    return Current();
}

bool Application::isMobilePlatform() {
    return platform() == RuntimePlatform::Android || platform() == RuntimePlatform::IPhonePlayer;
}

bool Application::isEditor() {
    auto p = platform();
    return p == RuntimePlatform::OSXEditor || p == RuntimePlatform::WindowsEditor ||
           p == RuntimePlatform::LinuxEditor;
}

std::string Application::GetLaunchOption(const std::string& name) {
    auto& options = settings().launchOptions;
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

void Application::Quit(int code) {
    exitCode_ = code;
    quitRequested_ = true;
}

bool ParsePlatformName(const std::string& name, RuntimePlatform& out) {
    if (name == "android")
        out = RuntimePlatform::Android;
    else if (name == "ios")
        out = RuntimePlatform::IPhonePlayer;
    else if (name == "desktop")
        out = RuntimePlatform::LinuxPlayer;
    else if (name == "editor")
        out = RuntimePlatform::OSXEditor;
    else
        return false;
    return true;
}

}  // namespace engine
