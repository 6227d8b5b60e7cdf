#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/Boot.h"
#include "cli/Commands.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/system/Application.h"
#include "platform/system/PlayerPrefs.h"

namespace fs = std::filesystem;

namespace zeb::cli {

namespace {

struct RunOptions {
    std::string content;
    int frames = -1;
    double seconds = -1;
    float fps = 0;
    std::string platform = "desktop";
    std::string dataDir;
    long long seed = -1;
};

std::string ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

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
    settings.dataPath = content.string();
    settings.streamingAssetsPath = (content / "StreamingAssets").string();
    if (!o.dataDir.empty()) settings.persistentDataPath = fs::absolute(o.dataDir, ec).string();
    engine::Application::Configure(settings);
    fs::create_directories(engine::Application::persistentDataPath(), ec);
    engine::PlayerPrefs::Open(engine::PlayerPrefs::DefaultPath());

    engine::World& world = engine::World::Instance();
    if (o.seed >= 0) world.Seed(static_cast<std::uint32_t>(o.seed));
    world.SetClock({o.fps});
    ScriptKit::RegisterFrameworkTypes();
    world.scenes().AddBuildScene("Main", ScriptKit::BuildStartScene);
    world.scenes().LoadScene("Main");

    engine::Debug::Log("zeb run: content " + content.string() + ", platform " + o.platform);
    for (int frame = 0;; ++frame) {
        if (o.frames >= 0 && frame >= o.frames) break;
        if (o.seconds >= 0 && engine::Time::timeAsDouble() >= o.seconds) break;
        world.Frame();
        if (engine::Application::isQuitRequested()) break;
        // Real-time runs yield the core between frames.
        if (!world.IsFixedClock()) ::usleep(1000);
    }
    world.SendApplicationQuit();
    world.Reset();
    engine::PlayerPrefs::Close();
    return engine::Application::exitCode();
}

}  // namespace

std::string DefaultContentFolder() {
    std::error_code ec;
    for (fs::path dir = ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::is_directory(dir / "content" / "sample", ec)) return (dir / "content" / "sample").string();
    return std::string(ZEB_SOURCE_DIR) + "/content/sample";
}

void AddRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    auto* run = app.add_subcommand("run", "Run content headless: start-up, \"Main\", then frames");
    run->add_option("content", options->content, "Content folder (default: the sample game)");
    run->add_option("--frames", options->frames, "Stop after N frames");
    run->add_option("--seconds", options->seconds, "Stop after S seconds of game time");
    run->add_option("--fps", options->fps, "Fixed step of 1/F seconds per frame (default: real time)");
    run->add_option("--platform", options->platform, "android, ios, desktop or editor")
        ->check(CLI::IsMember({"android", "ios", "desktop", "editor"}));
    run->add_option("--data-dir", options->dataDir, "Persistent data folder");
    run->add_option("--seed", options->seed, "Seed of the engine's random source");
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace zeb::cli
