#pragma once
// Reloads changed Lua modules into the running state (`zeb run --watch`).
// It polls the modification stamps of the .lua files below the content's
// script folder and reloads every required module whose file changed: the
// module's table is updated in place (see ScriptReloader.lua and
// docs/hot-reload.md). Nothing of it reaches a state until the first
// reload. Main thread, between frames.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::lua {
class LuaState;
}

namespace ScriptKit {

class ScriptReloader {
  public:
    // Watches the scripts below folder (".../Assets/Lua"); the stamps seen
    // now are the baseline.
    explicit ScriptReloader(std::filesystem::path folder,
                            std::chrono::milliseconds interval = std::chrono::milliseconds(200));

    // A reloader for the running content: its plain folder's scripts.
    // Built content cannot change: a warning, and nothing.
    static std::unique_ptr<ScriptReloader> ForContent();

    // ReloadChanged, at most once per interval of real time.
    void Poll();
    // Reloads the modules of the host's state whose file changed since the
    // last look; answers how many reloaded.
    int ReloadChanged();
    // Reloads the module loaded under moduleName ("net.Client") from its
    // script. True when reloaded; a failure is logged and changes nothing.
    static bool Reload(engine::lua::LuaState& state, const std::string& moduleName);

  private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        std::uintmax_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    // Script files (relative, "/"-separated) whose stamp changed or that
    // appeared; the stamps are brought up to date.
    std::vector<std::string> Changed();

    std::filesystem::path folder_;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point nextPoll_;
    std::map<std::string, Stamp> stamps_;
};

}  // namespace ScriptKit
