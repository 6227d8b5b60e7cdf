// Path helpers and build constants per platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/BuildConstants.h"
#include "platform/system/Application.h"
#include "script/Util.h"
#include "support/TestEnvironment.h"

using engine::RuntimePlatform;
using ScriptKit::Util;
using ZebFramework::ZebConst;

namespace {

// Checks the folder paths and the build constants computed from the application settings and a
// game name. Each test calls Configure before it reads a value: it sets the shared application
// settings, then the game name, and ends with Reinitialize so that the constants are computed from
// the new values. A plain Initialize would keep the old ones, as ConstantsAreComputedOnce shows.
void Configure(RuntimePlatform platform, const std::string& data) {
    engine::ApplicationSettings s;
    s.platform = platform;
    s.dataPath = data;
    s.persistentDataPath = "/persist";
    s.streamingAssetsPath = data + "/StreamingAssets";
    engine::Application::Configure(s);
    ZebConst::GameName = "Lumenvale";
    ZebConst::Reinitialize();
}

TEST(Paths, PerPlatformRules) {
    struct Case {
        RuntimePlatform platform;
        std::string dataPath, appContent;
    };
    // The editor row expects the lower-cased game name beside the data folder, while the three
    // players get StreamingAssets below it.
    const Case cases[] = {
        {RuntimePlatform::Android, "/data/app/StreamingAssets/", "jar:file:///data/app!/assets/"},
        {RuntimePlatform::IPhonePlayer, "/data/app/StreamingAssets/", "/data/app/Raw/"},
        {RuntimePlatform::LinuxPlayer, "/data/app/StreamingAssets/", "/data/app/StreamingAssets/"},
        {RuntimePlatform::OSXEditor, "/data/lumenvale/", "/data/app/StreamingAssets/"},
    };
    for (const auto& c : cases) {
        Configure(c.platform, "/data/app");
        EXPECT_EQ(Util::DataPath(), c.dataPath) << int(c.platform);
        EXPECT_EQ(Util::AppContentPath(), c.appContent) << int(c.platform);
    }
    Configure(RuntimePlatform::Android, "/data/app");
    EXPECT_EQ(Util::GetRelativePath(), "file:////data/app/StreamingAssets/");
}

TEST(Paths, ConstantsAreComputedOnce) {
    Configure(RuntimePlatform::Android, "/data/Assets/app");
    EXPECT_EQ(ZebConst::UpdatePath, "/persist/Lumenvale/Update");
    EXPECT_EQ(ZebConst::CacheImgPath, "/persist/Lumenvale/CacheImg");
    // Assets is cut out of /data/Assets/app and the slashes on both sides of it stay.
    EXPECT_EQ(ZebConst::LuaEncodeTempPath, "/data//app/LuaTemp");
    EXPECT_EQ(LuaConst::luaResDir, "/persist/Android/Lua");
    ZebConst::GameName = "Other";
    ZebConst::Initialize();
    EXPECT_EQ(ZebConst::UpdatePath, "/persist/Lumenvale/Update") << "not recomputed after GameName changes";
}

TEST(Paths, IsArtBranchIsTestedOnce) {
    std::string dir = zebtest::TempDir("artbranch");
    Configure(RuntimePlatform::LinuxPlayer, dir);
    // This first call fixes the answer, so the marker file written next comes too late to change
    // it.
    EXPECT_FALSE(ZebConst::IsArtBranch());
    std::ofstream(dir + "/ArtBranch.define") << "1";
    EXPECT_FALSE(ZebConst::IsArtBranch()) << "cached for the whole process";
}

}  // namespace
