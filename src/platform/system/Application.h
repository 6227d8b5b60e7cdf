#pragma once
// Platform identity, the application's folders and quitting with a code.
// Values are settings of the host (command line, tests); defaults live under
// the user's data folder.
#include <map>
#include <optional>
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

    // Ends the run after the current frame with this exit code.
    static void Quit(int exitCode = 0);
    static bool isQuitRequested() { return quitRequested_; }
    static int exitCode() { return exitCode_; }
    static void ResetQuit() {
        quitRequested_ = false;
        exitCode_ = 0;
    }

    // The user's data folder: $XDG_DATA_HOME/zeb or ~/.local/share/zeb.
    static std::string DefaultDataRoot();

    // A game's identity, from its content folder: the "identifier" of the
    // folder's game.json (letters, digits, '.', '_', '-'; at most 128, not
    // starting with '.'), else one made from the folder, the same for the
    // same folder however it is spelled ("local.<name>.<16 hex digits of the
    // canonical path's FNV-1a>"). Nothing, with `error` set, when game.json
    // is there but unreadable or its identifier is not one.
    static std::optional<std::string> GameIdentifier(const std::string& contentFolder, std::string* error);
    // Whether the text may be an identifier (and so a folder name).
    static bool IsValidIdentifier(const std::string& identifier);
    // The default persistent data folder of the game with this identifier:
    // DefaultDataRoot()/games/<identifier>, so games never share settings.
    static std::string GameDataPath(const std::string& identifier);
    // The file a game declares its identity in, at its content folder's root.
    static constexpr const char* kGameFileName = "game.json";

  private:
    static inline bool quitRequested_ = false;
    static inline int exitCode_ = 0;
};

// "android", "ios", "desktop", "editor" -> the platform id; false when unknown.
bool ParsePlatformName(const std::string& name, RuntimePlatform& out);

}  // namespace engine
