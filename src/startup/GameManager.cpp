/*
 * Brings the game up once its other managers exist: Init keeps the host object alive across
 * scenes, then initialises the resources, opens the Lua state and runs "Main". The result goes to
 * startUpOutcome, which the host reads, and a start stopped by a script error returns before
 * initialize is set. A separate path, reached through CheckExtractResource, fills the data folder
 * from the shipped content in a coroutine, one file per frame, and then joins the same resource
 * and script start.
 */
#include "startup/GameManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/ResourceManager.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/system/Application.h"
#include "platform/system/Screen.h"
#include "platform/system/WebRequest.h"
#include "script/LuaManager.h"
#include "script/Util.h"
#include "script/ZebLuaFileUtils.h"

namespace fs = std::filesystem;

namespace ScriptKit {

void GameManager::Init() {
    startUpOutcome = StartUpOutcome::Pending;
    engine::DontDestroyOnLoad(gameObject());
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
    OnResourceInited();
}

void GameManager::OnResourceInited() {
    if (auto* res = ResManager()) res->Initialize();
    OnInitialize();
}

void GameManager::OnInitialize() {
    // Start-up stops at a failing script: the error is reported here, once,
    // with its Lua traceback, and the host reads the outcome.
    if (auto* lua = LuaManager()) {
        try {
            lua->InitStart();
            lua->DoFile("Main");
        } catch (const engine::lua::MissingScriptError& e) {
            // Handled apart from other script errors, so absent content ends in a hint about the
            // folder and not in a Lua traceback.
            ReportMissingScript(e.name());
            startUpOutcome = StartUpOutcome::ContentMissing;
            return;
        } catch (const engine::lua::ScriptError& e) {
            if (engine::lua::LuaState* state = lua->GetLuaState())
                state->ReportError(e.what(), e.traceback());
            else
                engine::Debug::LogScriptError(e.what(), e.traceback());
            startUpOutcome = StartUpOutcome::ScriptFailed;
            return;
        }
    }
    initialize = true;
    startUpOutcome = StartUpOutcome::Started;
}

void GameManager::ReportMissingScript(const std::string& name) {
    const std::string key = ZebFramework::ZebLuaFileUtils::ScriptKey(name);
    const fs::path content = engine::Application::dataPath();
    std::string what = name == "vandu" ? "the runtime's bootstrap" : "the game's entry script";
    std::string todo =
        name == "vandu"
            ? "copy the runtime's vandu.lua (content/sample/Assets/Lua/vandu.lua) into Assets/Lua/"
            : "give the folder that holds Assets/, or write " + key;
    // A folder one level off is the usual slip: name the one with the game's entry script.
    std::error_code ec;
    const std::string entry = ZebFramework::ZebLuaFileUtils::ScriptKey("Main");
    auto isGame = [&](const fs::path& dir) { return fs::is_regular_file(dir / entry, ec); };
    std::string game;
    // For a content folder /g/Assets/Lua the first parent holds no entry script but the second,
    // /g, does, so /g becomes the suggestion. At a root, parent_path gives the root itself, which
    // the comparison with content rules out.
    if (!isGame(content)) {
        // Too deep (Assets/ or Assets/Lua/ given), then too shallow (the folder above the game).
        for (const fs::path& up : {content.parent_path(), content.parent_path().parent_path()})
            if (game.empty() && up != content && isGame(up)) game = up.string();
        // increment(ec) overwrites the error left by a probe, so a subfolder without the script
        // does not end the scan; a failure to list the folder does.
        for (fs::directory_iterator it(content, ec), end; game.empty() && !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && isGame(it->path())) game = it->path().string();
    }
    if (!game.empty()) todo = "the content folder is the one that holds Assets/ (did you mean " + game + "?)";
    engine::Debug::LogError("Start-up stopped: " + key + " (" + what + ") is not in the content at " +
                            content.string() + ": " + todo);
}

void GameManager::OnDestroy() {
    if (auto* lua = LuaManager()) lua->Close();
    engine::Debug::Log("~GameManager was destroyed");
}

void GameManager::CheckExtractResource() {
    std::string data = Util::DataPath();
    std::error_code ec;
    // DataPath has to end in a separator, as the names are appended directly.
    bool complete =
        fs::exists(data, ec) && fs::exists(data + "lua/", ec) && fs::exists(data + "files.txt", ec);
    StartCoroutine(complete ? OnUpdateResource() : OnExtractResource());
}

engine::Routine GameManager::OnUpdateResource() {
    OnResourceInited();
    co_return;
}

// Returns false when the source cannot be read or the target cannot be opened. Outside Android the
// old target is deleted before the read, so a failed read leaves no file there; on Android the old
// one stays.
bool GameManager::CopyShipped(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (engine::Application::platform() != engine::RuntimePlatform::Android) fs::remove(to, ec);
    std::string error;
    auto bytes = engine::ReadLocalUrl(from, &error);
    if (!bytes) {
        engine::Debug::LogWarning(error);
        return false;
    }
    fs::create_directories(fs::path(to).parent_path(), ec);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    return static_cast<bool>(out);
}

engine::Routine GameManager::OnExtractResource() {
    const std::string dataPath = Util::DataPath();
    const std::string resPath = Util::AppContentPath();
    std::error_code ec;
    // Extraction starts from an empty folder, so files dropped from the shipped list do not
    // linger.
    if (fs::exists(dataPath, ec)) fs::remove_all(dataPath, ec);
    fs::create_directories(dataPath, ec);

    const std::string infile = resPath + "files.txt";
    const std::string outfile = dataPath + "files.txt";
    fs::remove(outfile, ec);
    engine::Debug::Log(infile);
    engine::Debug::Log(outfile);
    CopyShipped(infile, outfile);
    co_await engine::EndOfFrame{};

    // Read from the copy, because the shipped list may sit behind a jar URL that a file stream
    // cannot open.
    std::ifstream list(outfile);
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line "lua/a.lua|x|12" gives "lua/a.lua"; without a bar, find returns npos and the
        // whole line is the name.
        std::string name = line.substr(0, line.find('|'));
        if (name.empty()) continue;
        std::string from = resPath + name;
        std::string to = dataPath + name;
        std::string message = "正在解包文件:>" + name;
        engine::Debug::Log("正在解包文件:>" + from);
        facade()->SendMessageCommand(NotiConst::UPDATE_MESSAGE, MessageBody(message));
        fs::create_directories(fs::path(to).parent_path(), ec);
        CopyShipped(from, to);
        co_await engine::EndOfFrame{};
    }
    facade()->SendMessageCommand(NotiConst::UPDATE_MESSAGE, MessageBody("解包完成!!!"));
    co_await engine::Seconds{0.1f};
    StartCoroutine(OnUpdateResource());
}

}  // namespace ScriptKit
