/*
 * Prepares scratch folders and points the engine's application settings at the sample content.
 * Static data comes from the source tree, while persistent data goes into a folder emptied on each
 * call, so stored preferences do not carry over between tests.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "platform/system/Application.h"
#include "platform/system/PlayerPrefs.h"

namespace fs = std::filesystem;

namespace zebtest {

std::string TempDir(const std::string& name) {
    const char* base = std::getenv("ZEB_TEST_TMP");
    // With ZEB_TEST_TMP set to /t, the name "a" gives /t/a. Asking for the same name again deletes
    // what the earlier caller left there.
    fs::path dir = fs::path(base ? base : (fs::temp_directory_path() / "zeb-tests").string()) / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir.string();
}

std::string SampleContentDir() {
    return std::string(ZEB_SOURCE_DIR) + "/content/sample";
}

void ConfigureSampleApplication(const std::string& name) {
    engine::ApplicationSettings s;
    s.platform = engine::RuntimePlatform::LinuxPlayer;
    s.dataPath = SampleContentDir();
    s.streamingAssetsPath = s.dataPath + "/StreamingAssets";
    s.persistentDataPath = TempDir(name) + "/persistent";
    engine::Application::Configure(s);
    fs::create_directories(s.persistentDataPath);
    // The store is opened last, once the settings are in place and the persistent folder exists.
    engine::PlayerPrefs::Open(engine::PlayerPrefs::DefaultPath());
}

}  // namespace zebtest
