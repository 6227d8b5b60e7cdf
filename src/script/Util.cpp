/*
 * Static helpers for scripts, built on the engine, the standard library and POSIX calls. Path
 * helpers choose a folder or URL by platform, and calls into scripts go through the LuaManager
 * found in AppFacade. Failures surface differently by group: integer conversions and file reads
 * throw, directory helpers log, and the process and network helpers answer -1 or false.
 */
#include "script/Util.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/BuildConstants.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/system/Application.h"
#include "platform/system/FileRead.h"
#include "script/FileUtils.h"
#include "script/LuaManager.h"

extern char** environ;
namespace fs = std::filesystem;

namespace ScriptKit {

using engine::Application;
using engine::RuntimePlatform;

std::string Util::DataPath() {
    // Must come before GameName and ABOutputPath are read below.
    ZebFramework::ZebConst::Initialize();
    std::string game = ZebFramework::ZebConst::GameName;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(game.begin(), game.end(), game.begin(), [](unsigned char c) { return std::tolower(c); });
    if (Application::isMobilePlatform()) return Application::streamingAssetsPath() + "/";
    if (Application::platform() != RuntimePlatform::OSXEditor)
        return ZebFramework::ZebConst::ABOutputPath + "/";
    // The editor's folder lies beside the data folder: "/work/Game/Assets" with the game name
    // "Demo" gives "/work/Game/demo/".
    const std::string& data = Application::dataPath();
    auto slash = data.rfind('/');
    std::string parent = slash == std::string::npos ? std::string() : data.substr(0, slash + 1);
    return parent + game + "/";
}

std::string Util::AppContentPath() {
    switch (Application::platform()) {
        case RuntimePlatform::Android:
            return "jar:file://" + Application::dataPath() + "!/assets/";
        case RuntimePlatform::IPhonePlayer:
            return Application::dataPath() + "/Raw/";
        default:
            return Application::dataPath() + "/StreamingAssets/";
    }
}

std::string Util::GetRelativePath() {
    if (Application::isEditor()) {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        std::replace(cwd.begin(), cwd.end(), '\\', '/');
        return "file://" + cwd + "/Assets/StreamingAssets/";
    }
    if (Application::isMobilePlatform()) return "file:///" + DataPath();
    return "file://" + Application::streamingAssetsPath() + "/";
}

std::optional<std::vector<LuaValue>> Util::CallMethod(const std::string& module, const std::string& func,
                                                      const std::vector<LuaValue>& args) {
    // The module is just a prefix of the dotted name: "net" and "send" become "net.send".
    return CallMethodWithoutModule(module + "." + func, args);
}

std::optional<std::vector<LuaValue>> Util::CallMethodWithoutModule(const std::string& func,
                                                                   const std::vector<LuaValue>& args) {
    auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    if (!lua) return std::nullopt;
    return lua->CallFunction(func, args);
}

namespace {
template <class T>
T ToInteger(double o, const char* what) {
    // 2.5 becomes 2 and 3.5 becomes 4.
    double r = std::nearbyint(o);  // the default rounding mode: halves to even
    // The test is negated so that NaN, which fails every comparison, throws too. The upper bound
    // is exclusive because the largest 64-bit integer has no exact double: it becomes 2^63, which
    // must be refused. For 32 bits, 2147483647.4 rounds to 2147483647 and passes, while
    // 2147483647.5 rounds to 2147483648 and throws.
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
        throw std::runtime_error(std::string("Util.") + what + ": value was either too large or too small");
    return static_cast<T>(r);
}

// Words of a command line: blanks separate, quotes group, backslash escapes.
std::vector<std::string> SplitCommand(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all, so "" yields an empty argument while
    // repeated blanks yield nothing.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        // Within single quotes a backslash is plain text, and so is one that ends the command.
        if (c == '\\' && i + 1 < command.size() && quote != '\'') {
            word += command[++i];
            inWord = true;
        } else if (quote) {
            // Only the quote that opened the group closes it; the other kind is ordinary text
            // inside.
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // Stores the last word, which no blank follows; an unclosed quote simply runs to the end.
    if (inWord) words.push_back(std::move(word));
    return words;
}
}  // namespace

std::int32_t Util::Int(double o) {
    return ToInteger<std::int32_t>(o, "Int");
}
std::int64_t Util::Long(double o) {
    return ToInteger<std::int64_t>(o, "Long");
}

// Rounded as a double: a float result would show its own rounding to
// scripts (1.23 as 1.2300000190735).
double Util::Float(double o) {
    auto f = static_cast<float>(o);
    // Halves go to even here as well: 0.125 gives 12.5, then 12, and so 0.12.
    return std::nearbyint(static_cast<double>(f) * 100.0) / 100.0;
}

int Util::Random(int min, int max) {
    return engine::World::Instance().RandomRange(min, max);
}
float Util::Random(float min, float max) {
    return engine::World::Instance().RandomRange(min, max);
}

std::string Util::Uid(const std::string& uid) {
    // "npc_12_7" gives "7", and a text ending in "_" gives an empty string.
    auto at = uid.rfind('_');
    return at == std::string::npos ? uid : uid.substr(at + 1);
}

std::int64_t Util::GetTime() {
    using namespace std::chrono;
    // This is wall-clock time, so it can jump when the system clock is set; a difference of two
    // calls may even be negative.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

engine::GameObject* Util::Child(engine::Transform& go, const std::string& subnode) {
    engine::Transform* found = go.Find(subnode);
    return found ? found->gameObject() : nullptr;
}

engine::GameObject* Util::Peer(engine::Transform& go, const std::string& subnode) {
    engine::Transform* parent = go.parent();
    // A root transform has no parent, hence no peers.
    return parent ? Child(*parent, subnode) : nullptr;
}

std::string Util::md5(const std::string& source) {
    return ZebFramework::FileUtils::Md5Path(source, "");
}

std::string Util::md5file(const std::string& file) {
    std::string why;
    auto bytes = engine::ReadWholeFile(file, &why);
    if (!bytes) throw std::runtime_error("md5file() fail, error: " + why);
    return ZebFramework::FileUtils::Md5Path(*bytes, "");
}

void Util::ClearChild(engine::Transform* go) {
    if (!go) return;
    // Walks a copy of the list, so the loop stays valid even if Destroy changes the transform's
    // own children.
    for (engine::Transform* child : std::vector<engine::Transform*>(go->children()))
        engine::World::Instance().Destroy(child->gameObject());
}

std::string Util::GetFileText(const std::string& path) {
    std::string why;
    auto text = engine::ReadWholeFile(path, &why);
    if (!text) throw std::runtime_error("GetFileText: " + why);
    return *text;
}

void Util::Log(const std::string& str) {
    engine::Debug::Log(str);
}
void Util::LogWarning(const std::string& str) {
    engine::Debug::LogWarning(str);
}
void Util::LogError(const std::string& str) {
    engine::Debug::LogError(str);
}

int Util::ExecuteCommand(const std::string& command) {
    if (!executeCommandEnabled) {
        engine::Debug::LogWarning(
            "Util.ExecuteCommand is disabled (zeb run --allow-execute-command enables it)");
        return -1;
    }
    std::vector<std::string> words = SplitCommand(command);
    if (words.empty()) return -1;
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until the program is
    // started. The null pointer added below ends the list, as posix_spawnp requires.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself, so err is used here and not
    // errno.
    if (int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0) {
        engine::Debug::LogError("Util.ExecuteCommand: cannot run " + words[0] + ": " + std::strerror(err));
        return -1;
    }
    int status = 0;
    // Blocks the calling thread until the program ends, and collects it so that no zombie process
    // remains.
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A program ended by a signal has no exit code and also answers -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Util::CopyDirectory(const std::string& sourcePath, const std::string& destPath) {
    std::error_code ec;
    // A folder that already exists is no error; the copy is tried only when this step succeeds.
    fs::create_directories(destPath, ec);
    if (!ec)
        fs::copy(sourcePath, destPath, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
    if (ec)
        engine::Debug::LogError("Util.CopyDirectory " + sourcePath + " -> " + destPath + ": " + ec.message());
}

void Util::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    // A path that does not exist counts as success, so nothing is logged for it.
    fs::remove_all(path, ec);
    if (ec) engine::Debug::LogError("Util.DeleteDirectory " + path + ": " + ec.message());
}

bool Util::NetAvailable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    // Stops at the first match. ifa_addr is null for an interface without an address, so it is
    // tested first.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
             !(a->ifa_flags & IFF_LOOPBACK);
    // The list belongs to the caller of getifaddrs, so it is freed whether or not a match was
    // found.
    freeifaddrs(list);
    return up;
}

}  // namespace ScriptKit
