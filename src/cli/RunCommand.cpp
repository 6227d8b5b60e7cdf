/*
 * Registers two subcommands, one that plays a game's content and one that documents the script
 * API. The command-line parser fills a shared options struct, and the subcommand's callback passes
 * it to Run or WriteScriptApi and stores the result as the exit code. Run refuses bad values
 * first, sets up the engine's process-wide state, loads the "Main" scene and steps the world frame
 * by frame until a limit, a quit or a failure. The teardown then follows a fixed order, because
 * quit callbacks, the log writer and the content workers depend on one another. WriteScriptApi
 * needs no game: it reads the class list from a Lua state of its own.
 */
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/DownloadProgressView.h"
#include "cli/GameSettings.h"
#include "cli/RunSupport.h"
#include "core/Facade.h"
#include "core/MultiThreadManager.h"
#include "core/Names.h"
#include "device/NativeMessage.h"
#include "log/Log.h"
#include "net/NetConditioner.h"
#include "platform/catalog/WorkQueue.h"
#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/draw/Renderer.h"
#include "platform/draw/Window.h"
#include "platform/lua/Binder.h"
#include "platform/services/WebCam.h"
#include "platform/system/AndroidActivity.h"
#include "platform/system/Application.h"
#include "platform/system/DeviceServices.h"
#include "platform/system/FileRead.h"
#include "platform/system/HttpTrust.h"
#include "platform/system/Input.h"
#include "platform/system/NetworkSettings.h"
#include "platform/system/PlayerPrefs.h"
#include "platform/system/Screen.h"
#include "script/LuaManager.h"
#include "script/ScriptReloader.h"
#include "script/Util.h"
#include "startup/Bindings.h"
#include "startup/Boot.h"
#include "startup/GameManager.h"

namespace fs = std::filesystem;

namespace zeb::cli {

namespace {

struct RunOptions {
    // Empty selects DefaultContentFolder().
    std::string content;
    // Negative means no limit, for this and for seconds.
    int frames = -1;
    double seconds = -1;
    // Above zero it is a fixed step of 1/fps seconds per frame; zero leaves the run in real time.
    float fps = 0;
    std::string platform = "desktop";
    std::string dataDir;
    // Negative leaves the random source unseeded by this command.
    long long seed = -1;
    std::vector<std::string> execFiles;
    std::string logLevel;
    bool allowExecuteCommand = false;
    std::string server;
    std::string kcp;
    std::string net;
    bool watch = false;
    bool failFast = false;
    std::string screen = "1280x720";
    std::string inputFile;
    std::string safeArea;
    std::string snapshot;
    std::vector<std::string> snapshotEvery;  // N DIR
    bool window = false;
    std::string caFile;
    std::string proxy;
    bool proxyTunnel = false;
    std::vector<std::string> nativeMessages;
    std::vector<std::string> cameraFiles;
    std::string dialogAnswer;
    bool debugDraw = false;
};

// "WIDTHxHEIGHT", each 1..16384 pixels.
bool ParseScreenSize(const std::string& text, int& width, int& height) {
    // stoi stops at the first character it cannot use, so the used lengths are compared with the
    // whole parts: "1280x720" passes, while "1280x720p" reads 720 from 3 of 4 characters and
    // fails. Empty or overflowing numbers throw and end as false. The outputs may already be
    // written when the result is false.
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        std::size_t usedW = 0, usedH = 0;
        std::string w = text.substr(0, x), h = text.substr(x + 1);
        width = std::stoi(w, &usedW);
        height = std::stoi(h, &usedH);
        return usedW == w.size() && usedH == h.size() && width > 0 && height > 0 && width <= 16384 &&
               height <= 16384;
    } catch (const std::exception&) {
        return false;
    }
}

// Why a --snapshot path cannot take the picture, before the run starts;
// nothing when it can. A file already there is replaced only when it is a
// PNG itself (an earlier snapshot), never another file given by mistake.
std::optional<std::string> SnapshotPathProblem(const fs::path& path) {
    std::error_code ec;
    std::string ext = path.extension().string();
    // Lets .PNG pass as well. The unsigned char parameter matters because tolower is undefined for
    // negative values, which a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Tested before the extension, so that a folder without one gets the advice about naming a
    // file instead of the one about .png.
    if (fs::is_directory(path, ec))
        return "it is a folder; give a file such as " + (path / "shot.png").string();
    if (ext != ".png") return "a snapshot is a PNG file: give a name ending in .png";
    // A bare "shot.png" has an empty parent path; making it absolute first turns that into the
    // working directory.
    fs::path parent = fs::absolute(path, ec).parent_path();
    if (!fs::is_directory(parent, ec)) return "no folder " + parent.string();
    if (fs::exists(path, ec)) {
        if (!fs::is_regular_file(path, ec)) return "it is not a regular file";
        // Starts as zeros, so a file shorter than eight bytes, or one that cannot be opened, fails
        // the comparison and is not replaced.
        char head[8] = {};
        std::ifstream(path, std::ios::binary).read(head, sizeof head);
        if (std::string_view(head, sizeof head) != std::string_view("\x89PNG\r\n\x1a\n", 8))
            return "the file there is not a PNG; not replacing it (remove it or choose another name)";
    }
    return std::nullopt;
}

// The N of --snapshot-every: a whole number of frames, 1 or more.
std::optional<int> ParseFrameStep(const std::string& text) {
    // "10" gives 10; "10x" uses 2 of 3 characters and "0" is below 1, so both fall through to the
    // empty result, as do numbers too large for an int.
    try {
        std::size_t used = 0;
        int n = std::stoi(text, &used);
        if (used == text.size() && n >= 1) return n;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Queues the recorded input events of a file; false after saying why.
bool QueueInputFile(const std::string& file) {
    // The whole file is parsed before the first event is queued, so a file that fails to parse
    // queues nothing.
    std::string why;
    auto text = engine::ReadWholeFile(file, &why);
    std::vector<engine::InputEvent> events;
    if (!text || !engine::ParseInputEvents(*text, events, &why)) {
        std::cerr << "zeb run: --input " << file << ": " << why << "\n";
        return false;
    }
    engine::Input::Install();
    for (auto& e : events) engine::Input::Enqueue(std::move(e));
    return true;
}

}  // namespace

// "debug".."fatal", or the level's number (-1: everything).
std::optional<int> ParseLogLevel(const std::string& text) {
    // The position in the list is the level: "warn" gives 2, the same as the text "2". The order
    // of the names must therefore stay as it is.
    const char* names[] = {"debug", "info", "warn", "error", "fatal"};
    for (int i = 0; i < 5; ++i)
        if (text == names[i]) return i;
    try {
        std::size_t used = 0;
        int level = std::stoi(text, &used);
        if (used == text.size() && level >= -1 && level <= 4) return level;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The log facade may only be made once the dispatcher is registered (its
// file writer is a task of the dispatcher), so the level is applied the
// moment start-up announces that registration, before any other manager.
engine::LogStream::HandlerId ApplyLogLevelAtStartUp(int level) {
    // Returns the subscription's id, which Run needs to unsubscribe at the end. The level is
    // captured by value because the handler outlives this call.
    return engine::LogStream::Instance().Subscribe(
        [level](const std::string& m, const std::string&, engine::LogType) {
            // Matches the announcement by its exact text. If the wording of that log message
            // changes, the level is silently no longer applied.
            if (m == std::string("Manager registered: ") + ScriptKit::ManagerName::MultiThread)
                ZebFramework::Log::Instance().LogLevel = level;
        });
}

// The console shows warnings, errors and the game's own output; the
// engine's and the framework's detail lines only from "info" down.
engine::LogType ConsoleMinimum(std::optional<int> level) {
    // No level behaves like the warning level. Anything below it opens the console to plain log
    // lines, and anything above it, fatal included, shows errors.
    if (!level || *level == ZebFramework::Log::WARNING) return engine::LogType::Warning;
    return *level < ZebFramework::Log::WARNING ? engine::LogType::Log : engine::LogType::Error;
}

namespace {

// Runs the files in the host's state, in order. False (after logging the
// error) when one fails or cannot be read.
bool RunExecFiles(const std::vector<std::string>& files) {
    // Run calls this once, after the game has initialised. A missing Lua manager and a closed
    // state are both reported as a failure instead of being dereferenced.
    auto* host = AppFacade::Instance().GetManager<ScriptKit::LuaManager>(ScriptKit::ManagerName::Lua);
    engine::lua::LuaState* lua = host ? host->GetLuaState() : nullptr;
    if (!lua || !lua->IsOpen()) {
        engine::Debug::LogError("zeb run: no Lua state to run --exec files in");
        return false;
    }
    InstallCrashTestHook(*lua);
    for (const std::string& file : files) {
        std::string why;
        auto text = engine::ReadWholeFile(file, &why);
        if (!text) {
            engine::Debug::LogError("zeb run: --exec file: " + why);
            return false;
        }
        try {
            // The leading "@" is Lua's mark for a chunk that comes from a file, so errors and
            // tracebacks show the path instead of a piece of the source.
            lua->DoString(*text, "@" + file);
        } catch (const engine::lua::ScriptError& e) {
            engine::Debug::LogScriptError(e.what(), e.traceback());
            return false;
        }
    }
    return true;
}

// The exit code of a start-up that ended without running "Main": 2 when
// the content lacks a start script, 1 when a script or a native step
// failed; 0 while it is under way or done.
// "host:port" with a host and a port of 1..65535, nothing that could make
// it a URL or more than one value.
bool IsHostAndPort(const std::string& text) {
    // Splits at the last colon. The size test allows at most five port characters:
    // "localhost:8080" has its colon at 9 and 14 characters, and 15 < 14 is false, so it passes. A
    // six-digit port is refused here, which also means that stol below cannot overflow.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || colon + 6 < text.size())
        return false;
    if (text.find_first_of("/@ \t\r\n") != std::string::npos) return false;
    const std::string port = text.substr(colon + 1);
    // stol alone would accept a sign, so "host:+80" has to be stopped here.
    if (port.find_first_not_of("0123456789") != std::string::npos) return false;
    const long number = std::stol(port);
    return number >= 1 && number <= 65535;
}

// Run asks this after a frame for as long as start-up has not reached Started, and ends the run on
// a non-zero answer. A pending start-up turns into a failure as soon as the tally holds an error.
int StartUpFailure(const ErrorTally& errors) {
    using ScriptKit::StartUpOutcome;
    switch (ScriptKit::GameManager::startUpOutcome) {
        case StartUpOutcome::ContentMissing:
            return 2;
        case StartUpOutcome::ScriptFailed:
            return 1;
        case StartUpOutcome::Started:
            return 0;
        case StartUpOutcome::Pending:
            return errors.count() > 0 ? 1 : 0;  // an earlier step failed: "Main" never comes
    }
    // Reached only if the outcome holds a value outside the listed cases.
    return 0;
}

// /proc/self/exe is Linux's link to the running program. When it cannot be read the result is
// empty, and DefaultContentFolder then skips its search.
std::string ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// Returns 2 for refused options, unusable content or a picture that cannot be written, and 1 for a
// failed script, an uncaught error or a run that ended before "Main". Otherwise it is the code the
// game quit with. The many early returns all come before the world is set up, so they need no
// teardown.
int Run(const RunOptions& o) {
    engine::ApplicationSettings settings;
    if (!engine::ParsePlatformName(o.platform, settings.platform)) {
        std::cerr << "zeb run: unknown platform \"" << o.platform << "\" (android, ios, desktop, editor)\n";
        return 2;
    }
    std::error_code ec;
    fs::path content = fs::absolute(o.content.empty() ? DefaultContentFolder() : o.content, ec);
    if (!fs::is_directory(content, ec)) {
        std::cerr << "zeb run: no content folder at " << content.string() << "\n";
        return 2;
    }
    // Each game its own identity (game.json's, else its folder's) and, by
    // default, its own data folder.
    settings.identifier = engine::Application::FolderIdentifier(content.string());
    if (auto error = ApplyGameSettings(content, settings)) {
        std::cerr << "zeb run: " << *error << "\n";
        return 2;
    }
    settings.dataPath = content.string();
    settings.streamingAssetsPath = (content / "StreamingAssets").string();
    // Uses the identifier, so it has to come after ApplyGameSettings, which may replace the one
    // derived from the folder.
    settings.persistentDataPath = o.dataDir.empty() ? engine::Application::GameDataPath(settings.identifier)
                                                    : fs::absolute(o.dataDir, ec).string();
    if (!o.server.empty()) settings.launchOptions["server"] = o.server;
    if (!o.kcp.empty()) settings.launchOptions["kcp"] = o.kcp;
    engine::Application::Configure(settings);
    ZebFramework::NetConditioner::SetDefaultProfile(
        ZebFramework::NetProfile::Parse(o.net));  // checked by the option
    // Reads the path back from Application, so Configure must have run.
    fs::create_directories(engine::Application::persistentDataPath(), ec);
    // Android on the host: a recording activity answers the bridge.
    if (settings.platform == engine::RuntimePlatform::Android)
        engine::AndroidActivity::SetCurrentActivity(engine::RecordingActivity::ForHostRun());
    // Only validates the messages here, so that a malformed one stops the run early; they are
    // posted in the frame loop once the game has initialised.
    for (const std::string& message : o.nativeMessages) {
        std::string why;
        if (!ScriptKit::ParseNativeMessage(message, why)) {
            // Long JSON is cut to 80 characters to keep the error readable.
            std::cerr << "zeb run: --native-message " << message.substr(0, 80) << ": " << why << "\n";
            return 2;
        }
    }
    if (!o.cameraFiles.empty()) {
        // All the files become the frames of one feed, in the order given.
        engine::CameraFeed feed{{"host camera", false}, {}, false, 0};
        for (const std::string& file : o.cameraFiles) {
            if (!fs::is_regular_file(file, ec)) {
                std::cerr << "zeb run: --camera " << file << ": no such file\n";
                return 2;
            }
            feed.frames.push_back(fs::absolute(file, ec).string());
        }
        engine::WebCam::SetFeeds({feed});
    }
    // Keeps "no answer given" apart from an answer, which an empty string alone would not.
    engine::DeviceServices::SetDialogAnswer(
        o.dialogAnswer.empty() ? std::nullopt : std::optional<std::string>(o.dialogAnswer));
    engine::PlayerPrefs::Open(engine::PlayerPrefs::DefaultPath());

    std::optional<int> logLevel;
    // The assignment inside the condition is deliberate: logLevel stays empty when the option is
    // absent, and an empty result for a given option is the error.
    if (!o.logLevel.empty() && !(logLevel = ParseLogLevel(o.logLevel))) {
        std::cerr << "zeb run: unknown log level \"" << o.logLevel
                  << "\" (debug, info, warn, error, fatal or -1..4)\n";
        return 2;
    }
    int screenWidth = 0, screenHeight = 0;
    if (!ParseScreenSize(o.screen, screenWidth, screenHeight)) {
        std::cerr << "zeb run: --screen wants WIDTHxHEIGHT in pixels (1..16384), got \"" << o.screen
                  << "\"\n";
        return 2;
    }
    engine::Screen::SetResolution(screenWidth, screenHeight);
    // Has to follow SetResolution: a device profile also sets the screen size, and the --screen
    // value would otherwise overwrite it.
    if (std::string why; !o.safeArea.empty() && !engine::Screen::ApplySafeAreaOption(o.safeArea, why)) {
        std::cerr << "zeb run: --safe-area: " << why << "\n";
        return 2;
    }
    // Drawing holds the frame in memory: keep it under 256 MiB.
    bool draws = o.window || !o.snapshot.empty() || !o.snapshotEvery.empty();
    // The limit is on the area, not on each side: 8192 * 8192 is 67,108,864 pixels, so 16384x4096
    // is just allowed and 16384x4097 is not. A run that does not draw may use the full
    // 16384x16384.
    if (draws && static_cast<long long>(screenWidth) * screenHeight > 8192LL * 8192) {
        std::cerr << "zeb run: --screen " << o.screen
                  << " is too large to draw (--snapshot, --window: at most 8192x8192 pixels)\n";
        return 2;
    }
    int snapshotStep = 0;
    fs::path snapshotDir;
    if (!o.snapshotEvery.empty()) {
        // The option is declared with expected(2), so both elements are there whenever the list is
        // not empty.
        const std::string& n = o.snapshotEvery[0];
        snapshotDir = o.snapshotEvery[1];
        if (auto step = ParseFrameStep(n)) {
            snapshotStep = *step;
        } else {
            std::cerr
                << "zeb run: --snapshot-every N DIR: N is how many frames apart, a whole number from 1, "
                   "got \""
                << n << "\"\n";
            return 2;
        }
        if (fs::exists(snapshotDir, ec) && !fs::is_directory(snapshotDir, ec)) {
            std::cerr << "zeb run: --snapshot-every " << n << " " << snapshotDir.string()
                      << ": that is a file, not a folder\n";
            return 2;
        }
        fs::create_directories(snapshotDir, ec);
        // The folder itself is tested, not the result of create_directories, which is also false
        // for a folder that already existed.
        if (!fs::is_directory(snapshotDir, ec)) {
            std::cerr << "zeb run: --snapshot-every " << n << " " << snapshotDir.string()
                      << ": cannot make the folder" << (ec ? ": " + ec.message() : std::string()) << "\n";
            return 2;
        }
    }
    if (!o.snapshot.empty()) {
        if (auto why = SnapshotPathProblem(o.snapshot)) {
            std::cerr << "zeb run: --snapshot " << o.snapshot << ": " << *why << "\n";
            return 2;
        }
    }
    // QueueInputFile has already printed the reason.
    if (!o.inputFile.empty() && !QueueInputFile(o.inputFile)) return 2;
    if (!o.caFile.empty()) {
        if (std::string why = engine::CaFileProblem(o.caFile); !why.empty()) {
            std::cerr << "zeb run: --ca-file " << o.caFile << ": " << why << "\n";
            return 2;
        }
    }
    if (!o.proxy.empty() && !IsHostAndPort(o.proxy)) {
        std::cerr << "zeb run: --proxy " << o.proxy << ": give HOST:PORT (a port from 1 to 65535)\n";
        return 2;
    }
    // Stored as an absolute path, so later readers do not depend on the working directory.
    engine::NetworkSettings::caFile = o.caFile.empty() ? std::string() : fs::absolute(o.caFile, ec).string();
    engine::NetworkSettings::proxy = o.proxy;
    engine::NetworkSettings::proxyTunnel = o.proxyTunnel;
    engine::DebugDraw::set_enabled(o.debugDraw);
    std::unique_ptr<engine::DesktopWindow> window;
    if (o.window) {
        std::string error;
        window = engine::DesktopWindow::Open("zeb - " + content.filename().string(), screenWidth,
                                             screenHeight, &error);
        if (!window) {
            std::cerr << "zeb run: --window: " << error
                      << "; without a screen, run under xvfb-run or write pictures with --snapshot\n";
            return 2;
        }
    }
    // From here to the end of the function there is no early return: failures set exitCode and
    // leave the loop, so the teardown below runs for them too. 0 stands for no hook.
    engine::LogStream::HandlerId levelHook = logLevel ? ApplyLogLevelAtStartUp(*logLevel) : 0;
    engine::LogStream::Instance().SetConsoleMinimum(ConsoleMinimum(logLevel));
    // Made before the framework is installed, since start-up errors have to count: StartUpFailure,
    // --fail-fast and the final exit code all read this tally.
    ErrorTally errors;
    ScriptKit::Util::executeCommandEnabled = o.allowExecuteCommand;

    engine::World& world = engine::World::Instance();
    // Only the low 32 bits are kept: 4294967297 seeds like 1.
    if (o.seed >= 0) world.Seed(static_cast<std::uint32_t>(o.seed));
    world.SetClock({o.fps});
    ScriptKit::InstallFramework();
    // The scene is registered under its name first, because LoadScene looks for it by that name.
    world.scenes().AddBuildScene("Main", ScriptKit::BuildStartScene);
    world.scenes().LoadScene("Main");

    engine::Debug::Log("zeb run: content " + content.string() + ", platform " + o.platform);
    auto reloader = o.watch ? ScriptKit::ScriptReloader::ForContent() : nullptr;
    engine::Debug::Log("zeb run: data folder " + engine::Application::persistentDataPath() + ", log file " +
                       (fs::path(engine::Application::persistentDataPath()) / "Log" / "game.log").string());
    // The outcome is static state, so it is reset before the loop starts to read it.
    ScriptKit::GameManager::startUpOutcome = ScriptKit::StartUpOutcome::Pending;
    // Tells the view whether standard output is a terminal. The view is uninstalled after the
    // world is gone.
    auto downloads = DownloadProgressView::Install(std::cout, ::isatty(STDOUT_FILENO) == 1);
    // Both flags are cleared at the first delivery, so the messages and the files go out once per
    // run.
    bool execPending = !o.execFiles.empty();
    bool nativePending = !o.nativeMessages.empty();
    int exitCode = 0;
    // Origin of the deadlines that pace a window with a fixed step. At 30 fps, frame 0 is held
    // until about 33 ms and frame 29 until 1 s after this point. Because each deadline is counted
    // from here and not from the previous frame, small oversleeps do not add up.
    const auto started = std::chrono::steady_clock::now();
    // A real-time run counts its frames from the start of the game: built
    // content loads in the background meanwhile, and "--frames 3" would
    // otherwise end the run before "Main" (a fixed step waits for it).
    constexpr int kMaxStartUpFrames = 30000;
    // With --frames 3 in real time, if "Main" starts during the 41st frame, those 41 go to
    // startUpFrames and the next three to counted. With a fixed clock, start-up frames are counted
    // as well, so the run is three frames in all.
    int counted = 0, startUpFrames = 0;
    // Set by the two limit tests alone, so quitting or closing the window during start-up does not
    // produce the "ended before the game started" error.
    bool endedByLimit = false;
    // This index counts start-up frames too. It names the snapshots and paces the window, while
    // the --frames limit uses counted.
    for (int frame = 0;; ++frame) {
        // Taken before the frame runs, so the frame in which start-up finishes still counts as a
        // start-up frame.
        const bool starting = ScriptKit::GameManager::startUpOutcome == ScriptKit::StartUpOutcome::Pending;
        if (o.frames >= 0 && counted >= o.frames &&
            (world.IsFixedClock() || !starting || startUpFrames >= kMaxStartUpFrames)) {
            endedByLimit = true;
            break;
        }
        // Measured in game time and tested between frames, so a frame that has begun is completed.
        if (o.seconds >= 0 && engine::Time::timeAsDouble() >= o.seconds) {
            endedByLimit = true;
            break;
        }
        if (world.IsFixedClock() || !starting)
            ++counted;
        else
            ++startUpFrames;
        // Closing the window quits like Application.Quit(0).
        if (window && !window->Pump()) break;
        world.Frame();
        // Straight after a frame its layout pass is current.
        if (window) {
            engine::Renderer::Shared().Render(engine::Renderer::Layout::Current);
            window->Present(engine::Renderer::Shared());
            // A fixed step is shown at its own pace, not as fast as it computes.
            if (o.fps > 0)
                std::this_thread::sleep_until(started +
                                              std::chrono::duration<double>((frame + 1) / double(o.fps)));
        }
        // Frame 0 is included: a step of 10 writes frame_000000.png, frame_000010.png and so on.
        if (snapshotStep > 0 && frame % snapshotStep == 0) {
            // Large enough for any int: 6 characters, at most 10 digits, 4 for the extension and
            // the terminator make 21.
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", frame);
            std::string error;
            if (!engine::Renderer::Capture((snapshotDir / name).string(), &error,
                                           engine::Renderer::Layout::Current)) {
                std::cerr << "zeb run: " << error << "\n";
                // A picture that cannot be written ends the run instead of leaving a gap in the
                // series.
                exitCode = 2;
                break;
            }
        }
        // Comes before the start-up check, so a game that quits during start-up ends with its own
        // quit code and not as a failed start.
        if (engine::Application::isQuitRequested()) break;
        // A start-up that failed ends the run, with or without --frames.
        if (ScriptKit::GameManager::startUpOutcome != ScriptKit::StartUpOutcome::Started &&
            (exitCode = StartUpFailure(errors)) != 0)
            break;
        // Modules are swapped between frames, not in the middle of one.
        if (reloader) reloader->Poll();
        // Inbound bridge messages, once the game's scripts could register for them.
        if (nativePending && ScriptKit::GameManager::initialize) {
            // The messages are posted ahead of the --exec files, which run later in the same pass
            // of the loop.
            nativePending = false;
            for (const std::string& message : o.nativeMessages)
                world.PostMessage(ScriptKit::ManagerName::Game, "HandleNativeMessage", message);
        }
        if (execPending && ScriptKit::GameManager::initialize) {
            execPending = false;
            // The failure is already logged; the code set here ends the loop at the test below.
            if (!RunExecFiles(o.execFiles)) exitCode = 1;
        }
        if (o.failFast && errors.count() > 0) {
            engine::Debug::LogError("zeb run: stopped at the first uncaught error (--fail-fast)");
            exitCode = 1;
        }
        // Quit is tested a second time because an --exec file may have asked for it after the
        // first test.
        if (exitCode != 0 || engine::Application::isQuitRequested()) break;
        // Real-time runs yield the core between frames.
        if (!world.IsFixedClock()) ::usleep(1000);
    }
    // Ended by --frames or --seconds before "Main" ran: the game never ran.
    if (exitCode == 0 && endedByLimit &&
        ScriptKit::GameManager::startUpOutcome == ScriptKit::StartUpOutcome::Pending) {
        std::cerr << "zeb run: the run ended before the game started (\"Main\" did not run"
                  << (o.execFiles.empty() ? "" : ", nor --exec") << "); give more --frames or --seconds\n";
        exitCode = 1;
    }
    // Taken while the world still exists, since the reset below destroys the scene.
    if (!o.snapshot.empty()) {
        std::string error;
        if (!engine::Renderer::Capture(o.snapshot, &error)) {
            std::cerr << "zeb run: " << error << "\n";
            // An earlier failure keeps its own code.
            if (exitCode == 0) exitCode = 2;
        }
    }
    // Has to precede Reset, which destroys the objects that are to be told about the quit.
    world.SendApplicationQuit();
    world.Reset();  // destroys "GameManager": the dispatcher closes its tasks
    // The log writer is such a task: let it write the log's tail.
    ZebFramework::MultiThreadManager::WaitForTasks(std::chrono::seconds(2));
    downloads->Uninstall();
    // The content workers end here, before the libraries' exit handlers run:
    // a worker outliving them keeps per-thread state that nobody frees.
    engine::content::WorkQueue::Instance().Shutdown();
    // Closed after the quit callbacks and the reset, so that code running in them still finds the
    // preferences open.
    engine::PlayerPrefs::Close();
    if (levelHook) engine::LogStream::Instance().Unsubscribe(levelHook);
    // The run's own failure outranks the code the game quit with.
    if (exitCode != 0) return exitCode;
    // Quit(3) gives 3 even if errors were counted; Quit(0), or no quit code, gives 1 when the
    // tally is not empty.
    int quitCode = engine::Application::exitCode();
    // Errors in callbacks let the game run on, but the run did fail.
    return quitCode == 0 && errors.count() > 0 ? 1 : quitCode;
}

// A search term takes precedence and the other two are then ignored. A folder and a file given
// together are both written.
struct DocsOptions {
    std::string file;
    std::string search;
    std::string lualsDir;
};

// Everything a script can reach, from a state of its own: the reference as
// markdown, the matching entries of a search, or the editor definitions.
int WriteScriptApi(const DocsOptions& o) {
    // The surface has to be registered before Classes() is read, since the list comes from this
    // state's binder.
    engine::lua::LuaState state;
    ScriptKit::RegisterScriptSurface(state.binder());
    std::vector<engine::lua::ClassDoc> classes = state.binder().Classes();
    if (!o.search.empty()) {
        // The result is the number of matches; none is reported as exit code 1, so shell scripts
        // can test for it.
        if (engine::lua::WriteSearchResults(std::cout, classes, o.search) > 0) return 0;
        std::cerr << "zeb docs: nothing matches \"" << o.search << "\"\n";
        return 1;
    }
    // Takes the writer as a callable so that both outputs share one error check. A file that could
    // not be opened is also caught at the flush.
    auto writeTo = [](const fs::path& file, auto&& write) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        write(out);
        if (out.flush()) return true;
        std::cerr << "zeb docs: cannot write " << file.string() << "\n";
        return false;
    };
    if (!o.lualsDir.empty()) {
        std::error_code ec;
        fs::create_directories(o.lualsDir, ec);
        if (ec) {
            std::cerr << "zeb docs: cannot create " << o.lualsDir << ": " << ec.message() << "\n";
            return 1;
        }
        // Made absolute because its folder is printed below as the value to put into .luarc.json,
        // where a relative path would depend on the editor's working directory.
        const fs::path written = fs::absolute(fs::path(o.lualsDir) / kLuaLsFile, ec).lexically_normal();
        if (!writeTo(written, [&](std::ostream& out) { engine::lua::WriteLuaLsDefinitions(out, classes); }))
            return 1;
        // Editors find the file through a game's .luarc.json, not by its place.
        std::cout << "Wrote " << written.string() << "; an editor uses it when \"workspace.library\" in the "
                  << "game's .luarc.json lists " << written.parent_path().string() << "\n";
        // With a file given as well, goes on to write the markdown reference.
        if (o.file.empty()) return 0;
    }
    if (o.file.empty()) {
        // The list may be moved here because it is not used again on this path.
        engine::lua::WriteApiReference(std::cout, std::move(classes));
        return 0;
    }
    return writeTo(o.file, [&](std::ostream& out) { engine::lua::WriteApiReference(out, classes); }) ? 0 : 1;
}

}  // namespace

// The parsed profile is dropped, as only whether the text is accepted matters here; Run parses it
// again to set the default profile.
CLI::Validator NetProfileCheck() {
    return ParserCheck([](const std::string& text) { ZebFramework::NetProfile::Parse(text); }, "PROFILE");
}

// Climbs from the program's folder: for /src/build/bin/zeb it tries /src/build/bin, /src/build and
// then /src, and returns the first that holds content/sample. The root itself is not tried.
// Without a match, or when the program's folder is unknown, the source tree fixed at build time is
// used.
std::string DefaultContentFolder() {
    std::error_code ec;
    for (fs::path dir = ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::is_directory(dir / "content" / "sample", ec)) return (dir / "content" / "sample").string();
    return std::string(ZEB_SOURCE_DIR) + "/content/sample";
}

// Binds each option to a field of a shared struct. The callbacks capture the pointer, which keeps
// the fields alive until the parser writes them; exitCode is a reference and must outlive the
// parsing.
void AddRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    auto* run = app.add_subcommand("run", "Run content headless: start-up, \"Main\", then frames");
    run->add_option("content", options->content, "Content folder (default: the sample game)");
    run->add_option("--frames", options->frames, "Stop after N frames");
    run->add_option("--seconds", options->seconds, "Stop after S seconds of game time");
    run->add_option("--fps", options->fps, "Fixed step of 1/F seconds per frame (default: real time)");
    run->add_option("--platform", options->platform, "android, ios, desktop or editor")
        ->check(CLI::IsMember({"android", "ios", "desktop", "editor"}));
    run->add_option("--data-dir", options->dataDir,
                    "Persistent data folder (default: one per game under ~/.local/share/zeb/games)");
    run->add_option("--seed", options->seed, "Seed of the engine's random source");
    run->add_option("--server", options->server, "HOST:PORT of a game server (TCP) for the content to use");
    run->add_option("--kcp", options->kcp, "HOST:PORT of a game server (KCP) for the content to use");
    run->add_option("--net", options->net,
                    "Simulate a network on every connection: latency=80ms,jitter=20ms,loss=3%,dup=1%,"
                    "reorder=2%,bandwidth=256kbit (docs/network-conditioner.md)")
        ->check(NetProfileCheck());
    // A vector option would otherwise take several values in a row. With expected(1), "--exec
    // a.lua game" leaves "game" for the content argument, and TakeAll gathers repeated uses.
    run->add_option("--exec", options->execFiles,
                    "After \"Main\", run this Lua file from the file system in the same state (repeatable)")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // In CLI11 a check accepts a value by returning an empty string; other text is shown as the
    // error.
    run->add_option("--log-level", options->logLevel,
                    "Lowest log facade level: debug, info, warn, error, fatal (info and debug also show "
                    "the start-up detail on the console)")
        ->check(
            [](const std::string& t) { return ParseLogLevel(t) ? "" : "debug, info, warn, error or fatal"; });
    run->add_flag("--fail-fast", options->failFast,
                  "Stop at the first uncaught error (exit code 1) instead of running on");
    run->add_option("--screen", options->screen, "Screen size WIDTHxHEIGHT in pixels (default 1280x720)")
        ->type_name("WxH");
    run->add_option(
        "--safe-area", options->safeArea,
        "Safe area as insets L,B,R,T in pixels, or a device profile that also sets the screen size");
    // A value that looks like an option is one: "--snapshot --frames 3" forgot the file.
    auto notAnOption = [](const std::string& t) {
        // Negative numbers and a lone "-" are let through: "-5" has a digit after the dash, while
        // "--frames" does not and is refused.
        bool option = t.size() > 1 && t[0] == '-' && !std::isdigit(static_cast<unsigned char>(t[1]));
        return option ? "wants its value right after it, got the option \"" + t + "\"" : "";
    };
    run->add_option("--snapshot", options->snapshot,
                    "Write the last frame as a PNG of the screen's size (replaces only a PNG already there)")
        ->type_name("FILE.png")
        ->check(notAnOption);
    // The check sees N and DIR separately, so an option in either place is noticed.
    run->add_option("--snapshot-every", options->snapshotEvery,
                    "Write frames 0, N, 2N, ... as DIR/frame_NNNNNN.png (DIR is made)")
        ->option_text("N DIR")
        ->expected(2)
        ->check(notAnOption);
    run->add_flag("--window", options->window,
                  "Show the game in a desktop window (the screen's size; mouse and keys are input)");
    run->add_flag("--debug-draw", options->debugDraw,
                  "Draw debug shapes over the scene: path agents and their paths, Debug.DrawLine");
    run->add_option("--input", options->inputFile,
                    "Feed touches, scroll and keys from a file of JSON lines (docs/toolkit.md)");
    run->add_option("--native-message", options->nativeMessages,
                    "A JSON message from the Android side, delivered once the game started (repeatable)");
    run->add_option("--camera", options->cameraFiles,
                    "An image file (PNG or JPEG) the camera shows; repeat for a cycle of pictures");
    run->add_option("--dialog-answer", options->dialogAnswer, "The path every file dialog answers");
    run->add_flag("--allow-execute-command", options->allowExecuteCommand,
                  "Let scripts run programs with Util.ExecuteCommand (a development aid)");
    run->add_option("--ca-file", options->caFile,
                    "PEM file of CA certificates trusted besides the system's, for content downloads and "
                    "HTTPRequest");
    run->add_option("--proxy", options->proxy,
                    "HOST:PORT of a forward HTTP proxy for content downloads and HTTPRequest (https with "
                    "CONNECT)");
    run->add_flag("--proxy-tunnel", options->proxyTunnel,
                  "HTTPRequest:SetProxy with an https URL tunnels with CONNECT instead of the proxy mode");
    run->add_flag("--watch", options->watch,
                  "Reload changed Lua modules of a plain content folder in place, between frames");
    run->callback([options, &exitCode] { exitCode = Run(*options); });

    // Also regenerates docs/lua-api-reference.md.
    auto docsOptions = std::make_shared<DocsOptions>();
    auto* docs = app.add_subcommand(
        "docs", "Write the script API reference (markdown), search it, or write editor definitions");
    docs->add_option("file", docsOptions->file, "Output file (default: standard output)");
    docs->add_option("--search", docsOptions->search,
                     "Print the classes and members whose name contains TERM, then those whose description "
                     "has a word starting with it");
    docs->add_option("--luals", docsOptions->lualsDir,
                     "Write Lua language server definitions (" + std::string(kLuaLsFile) + ") into DIR");
    // Runs instead of a game: no content folder is needed for this subcommand.
    docs->callback([docsOptions, &exitCode] { exitCode = WriteScriptApi(*docsOptions); });
}

}  // namespace zeb::cli
