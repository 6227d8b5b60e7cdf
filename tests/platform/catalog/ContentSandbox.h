#pragma once
// A scratch application for content tests: source folders written from
// the test, a persistent data folder of its own, the settings store open
// there, a fixed-step clock, and everything (content system, world,
// settings, hook) reset when it goes. Shared by the catalog, content and
// end-to-end suites.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/catalog/ContentBuilder.h"
#include "platform/catalog/ContentSystem.h"
#include "platform/catalog/Resources.h"
#include "platform/core/World.h"
#include "platform/render/Texture.h"
#include "platform/system/Application.h"
#include "platform/system/PlayerPrefs.h"

namespace zeb::test {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PNG of the given size, pixel (x, y) = (x*10, y*10, 7, 255).
inline std::string MakePng(int width, int height) {
    engine::Texture2D t(width, height);
    std::vector<engine::Color32> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 7, 255});
    t.SetPixels32(pixels);
    auto png = t.EncodeToPNG();
    return std::string(png.begin(), png.end());
}

// A 16-bit PCM WAV header with `seconds` of silence.
inline std::string MakeWav(int channels, int rate, double seconds) {
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const auto data = static_cast<std::uint32_t>(seconds * rate * channels * 2);
    std::string fmt = le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * 2, 4) +
                      le(channels * 2, 2) + le(16, 2);
    std::string body =
        "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(data, 4) + std::string(data, '\0');
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// <$ZEB_TEST_TMP or the temporary folder>/<suite>.<test>, emptied first.
inline fs::path ScratchFolder() {
    const char* env = std::getenv("ZEB_TEST_TMP");
    fs::path root = env && *env ? fs::path(env) : fs::temp_directory_path() / "zeb-content-tests";
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (char& c : name)
        if (c == '/') c = '_';
    std::error_code ec;
    fs::remove_all(root / name, ec);
    fs::create_directories(root / name);
    return root / name;
}

class ContentSandbox {
  public:
    ContentSandbox() : root_(ScratchFolder()) {
        engine::World::Instance().Reset();
        engine::World::Instance().SetClock({60});
        Configure(root_ / "app", root_ / "app" / "StreamingAssets");
    }
    ~ContentSandbox() {
        engine::content::Shutdown();
        engine::content::SetInternalIdTransform(nullptr);
        engine::Resources::Clear();
        engine::World::Instance().Reset();
        engine::PlayerPrefs::Close();
    }
    ContentSandbox(const ContentSandbox&) = delete;
    ContentSandbox& operator=(const ContentSandbox&) = delete;

    const fs::path& root() const { return root_; }
    fs::path persistent() const { return root_ / "persistent"; }

    // Application folders; the persistent folder and settings stay this sandbox's.
    void Configure(const fs::path& dataPath, const fs::path& streamingAssets) {
        engine::ApplicationSettings s;
        s.dataPath = dataPath.string();
        s.streamingAssetsPath = streamingAssets.string();
        s.persistentDataPath = persistent().string();
        fs::create_directories(persistent());
        engine::Application::Configure(s);
        engine::PlayerPrefs::Open((persistent() / "prefs.sqlite").string());
    }

    // Builds src into out; fails the test when the build fails.
    static void Build(const fs::path& src, const fs::path& out, const std::string& version,
                      const std::string& remote = {}) {
        auto report = engine::content::BuildContent({src.string(), out.string(), version, remote});
        ASSERT_TRUE(report.ok) << report.error;
    }

    // Steps frames until done() holds (true) or the deadline passes
    // (false). Background work runs meanwhile; frames do not wait for it.
    static bool FramesUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::World::Instance().Frame();
            std::this_thread::yield();
        }
        return true;
    }
    static bool FramesUntilDone(const engine::AsyncOperationPtr& op) {
        return FramesUntil([&] { return op->isDone(); });
    }

    // Restarts the content system as a new process would (settings reopened).
    void Restart() {
        engine::content::Shutdown();
        engine::PlayerPrefs::Close();
        engine::PlayerPrefs::Open((persistent() / "prefs.sqlite").string());
    }

  private:
    fs::path root_;
};

}  // namespace zeb::test
