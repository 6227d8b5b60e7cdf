/*
 * Holds the application's settings, folders and quit request, and derives an identifier for a game
 * from its folder. Getters and setters go through Current(), which picks the process's settings in
 * the default context and a private copy in another one. Quitting is only a request kept in the
 * context's state, for the run loop to read.
 */
#include "platform/system/Application.h"

#include "platform/core/Context.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {
// Built once, on first use, so the environment variables behind the data root are read at that
// moment for these defaults.
ApplicationSettings& DefaultSettings() {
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

// A client's context starts with the process's settings (what the command
// line configured) and may then change its own, such as its launch options.
ApplicationSettings& Current() {
    Context& context = Context::Current();
    if (&context == &Context::Default()) return DefaultSettings();
    // A null result marks the first access from this context. The process's settings are copied
    // just then, so later changes to them do not reach a context that already has its own.
    if (ApplicationSettings* own = context.Find<ApplicationSettings>()) return *own;
    ApplicationSettings& own = context.Get<ApplicationSettings>();
    own = DefaultSettings();
    return own;
}
}  // namespace

Application::State& Application::S() {
    return Context::Current().Get<Application::State>();
}

std::string Application::DefaultDataRoot() {
    // A variable that is set but empty counts as not set. Without either variable the root falls
    // back to the temporary folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zeb";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zeb";
    return (std::filesystem::temp_directory_path() / "zeb").string();
}

std::string Application::FolderIdentifier(const std::string& contentFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Making the path absolute and canonical first is what lets different spellings of one folder
    // reach the same hash. The weak form also accepts a folder that does not exist.
    fs::path folder = fs::weakly_canonical(fs::absolute(contentFolder, ec), ec);
    if (!folder.has_filename()) folder = folder.parent_path();  // "game/" is "game"
    // FNV-1a: small and stable across runs and machines.
    std::uint64_t hash = 14695981039346656037ull;
    // The bytes must be unsigned: a signed char above 127 would be sign-extended and change the
    // hash between platforms.
    for (unsigned char c : folder.generic_string()) hash = (hash ^ c) * 1099511628211ull;
    std::string name;
    for (unsigned char c : folder.filename().string())
        name += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    // The name must start with a letter: "My Game" became "my_game" and stays, while "2048"
    // becomes "game_2048".
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front()))) name = "game_" + name;
    // Cut after the prefix is added, so the limit covers both. The min matters because resize
    // would pad a shorter name with null characters. Long names that are cut to the same text
    // still differ by their hash.
    name.resize(std::min<std::size_t>(name.size(), 48));
    // 16 digits and the closing null; the format keeps leading zeros, so the length is fixed.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return "local." + name + "_" + hex;
}

std::string Application::GameDataPath(const std::string& identifier) {
    return DefaultDataRoot() + "/games/" + identifier;
}

// The order matters: the streaming and cache folders are built from the data and persistent
// folders, which must be filled first. With dataPath "/g" and no streaming folder, the latter
// becomes "/g/StreamingAssets".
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

void Application::SetLaunchOption(const std::string& name, const std::string& value) {
    Current().launchOptions[name] = value;
}

// Returns to the caller, whose code runs on. A second call before the end replaces the exit code.
void Application::Quit(int code) {
    S().exitCode_ = code;
    S().quitRequested_ = true;
}

// Names match exactly, in lower case. For an unknown name, out keeps its value, so a caller can
// preset a default.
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
