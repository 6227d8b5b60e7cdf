#pragma once
// Platform identity, the application's folders and quitting with a code.
// Values are settings of the host (command line, tests); defaults live under
// the user's data folder.
#include <map>
#include <string>

namespace engine {

// The engine's platform identifiers; the values are the engine's own.
enum class RuntimePlatform : int {
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
    LinuxEditor = 16,
};

struct ApplicationSettings {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string dataPath;             // the installed application's data
    std::string persistentDataPath;   // writable, survives updates
    std::string streamingAssetsPath;  // read-only shipped content
    std::string temporaryCachePath;
    std::string identifier = "com.zeb.sample";
    std::string version = "1.0.0";
    std::string productName = "Zeb";
    // Options the host was started with for the content ("server" ->
    // "127.0.0.1:7000"); scripts read them with Application.GetLaunchOption.
    std::map<std::string, std::string> launchOptions;
    // Whether LuaJIT compiles hot script code; off runs the interpreter
    // only, as on platforms that forbid generated code.
    bool scriptJit = true;
};

class Application {
  public:
    // Applies settings; empty folders get defaults derived from the others.
    static void Configure(ApplicationSettings settings);
    static const ApplicationSettings& settings();

    static RuntimePlatform platform() { return settings().platform; }
    static bool isMobilePlatform();
    static bool isEditor();
    static const std::string& dataPath() { return settings().dataPath; }
    static const std::string& persistentDataPath() { return settings().persistentDataPath; }
    static const std::string& streamingAssetsPath() { return settings().streamingAssetsPath; }
    static const std::string& temporaryCachePath() { return settings().temporaryCachePath; }
    static const std::string& identifier() { return settings().identifier; }
    static const std::string& version() { return settings().version; }
    // The launch option's value, or empty when it was not given.
    static std::string GetLaunchOption(const std::string& name);
    // Sets one launch option of the current context (a bot's index).
    static void SetLaunchOption(const std::string& name, const std::string& value);

    // Ends the run after the current frame with this exit code.
    static void Quit(int exitCode = 0);
    static bool isQuitRequested() { return S().quitRequested_; }
    static int exitCode() { return S().exitCode_; }
    static void ResetQuit() {
        S().quitRequested_ = false;
        S().exitCode_ = 0;
    }

    // The user's data folder: $XDG_DATA_HOME/zeb or ~/.local/share/zeb.
    static std::string DefaultDataRoot();

    // The identifier of a game that declares none: made from its content
    // folder, the same for the same folder however it is spelled, different
    // for two folders: "local.<folder name>_<16 hex digits of FNV-1a of the
    // canonical path>" (the name in lower case, other characters as '_').
    static std::string FolderIdentifier(const std::string& contentFolder);
    // The default persistent data folder of the game with this identifier:
    // DefaultDataRoot()/games/<identifier>, so games never share settings.
    // The identifier must be a plain name (no '/', not "." or "..").
    static std::string GameDataPath(const std::string& identifier);
    // The file a game declares itself in (name, identifier, version), at the
    // top of its content folder.
    static constexpr const char* kGameFileName = "game.json";

  private:
    // This context's quit request (platform/core/Context.h).
    struct State {
        bool quitRequested_ = false;
        int exitCode_ = 0;
    };
    static State& S();
};

// "android", "ios", "desktop", "editor" -> the platform id; false when unknown.
bool ParsePlatformName(const std::string& name, RuntimePlatform& out);

}  // namespace engine
