// Script file resolution: content keys of reads and requires, the hashed
// path lookup and its cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/BuildConstants.h"
#include "platform/core/Context.h"
#include "script/FileUtils.h"
#include "script/ScriptHostTest.h"

namespace {

namespace fs = std::filesystem;
using ZebFramework::FileUtils;
using ZebFramework::ZebConst;
using ZebFramework::ZebLuaFileUtils;

// Checks how a script or file name is turned into a path and its content, through a booted script
// host and through readers used directly. With DataBundleMode on, a lookup probes the search paths
// in order for an MD5-hashed name, unless the caller asks for the plain one. Found paths go into a
// cache that is dropped when the search order changes. The mode flags and search paths are shared
// state, so several tests clear or reset them around their checks.
std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<nothing>";
}

class ScriptReader : public zebtest::ScriptHostTest {};

TEST_F(ScriptReader, ReadsScriptsByContentKey) {
    Boot("MainRan = true");
    WriteScript("notes.txt", "plain text");
    // A decoy: a reader that appended .lua to this name as well would return its text.
    WriteScript("notes.txt.lua", "wrong file");
    auto reader = ZebLuaFileUtils::Instance();
    EXPECT_EQ(Text(reader->ReadFile("Main")), "MainRan = true");
    EXPECT_EQ(Text(reader->ReadFile("notes.txt")), "plain text") << "a .txt name keeps its ending";
    EXPECT_EQ(reader->ReadLuaFileText("Main.lua"), "MainRan = true");
    EXPECT_FALSE(reader->ReadFile(ZebLuaFileUtils::kDebuggerModule));
    EXPECT_FALSE(reader->ReadFile("missing")) << "a script the content lacks is a miss, not a failed load";
    EXPECT_TRUE(Eval<bool>("require('sub.mod').name == 'sub.mod'")) << "dotted names are folders";
    EXPECT_THROW(host().DoFile("missing"), engine::lua::MissingScriptError);
    EXPECT_THROW(Run(std::string("require('") + ZebLuaFileUtils::kDebuggerModule + "')"),
                 engine::lua::ScriptError);
}

TEST_F(ScriptReader, HashedLookupProbesEachEntryAndCachesHits) {
    zebtest::ConfigureSampleApplication("script/lookup");
    std::string first = root + "/first", second = root + "/second";
    fs::create_directories(first);
    fs::create_directories(second);
    ZebLuaFileUtils reader;
    reader.AddSearchPath(first);
    reader.AddSearchPath(second);
    ZebConst::DataBundleMode = true;
    const std::string hashed = FileUtils::Md5Path("Main.lua", ".vornel");
    // 32 hex digits of the MD5 plus the seven characters of .vornel, which leaves no room for the
    // name's own .lua ending.
    ASSERT_EQ(hashed.size(), 32u + 7u);
    EXPECT_FALSE(reader.GetLuaFilePath("Main")) << "nothing to find yet";
    std::ofstream(second + "/" + hashed) << "--";
    EXPECT_EQ(reader.GetLuaFilePath("Main"), second + "/" + hashed) << "misses are not cached";
    // With the file gone, the path can come from nowhere but the cache; after ClearPathCache the
    // disk is asked again and the result is empty.
    fs::remove(second + "/" + hashed);
    EXPECT_EQ(reader.GetLuaFilePath("Main"), second + "/" + hashed) << "a second call answers from the cache";
    reader.ClearPathCache();
    EXPECT_FALSE(reader.GetLuaFilePath("Main"));

    // Outside bundle mode the name is not hashed: Other becomes Other.lua in the first folder. The
    // flag is static, so it is set back to true afterwards.
    ZebConst::DataBundleMode = false;
    std::ofstream(first + "/Other.lua") << "--";
    EXPECT_EQ(reader.GetLuaFilePath("Other"), first + "/Other.lua");
    ZebConst::DataBundleMode = true;
}

TEST_F(ScriptReader, FileLookupKeepsItsCacheOnlyWhileTheOrderStays) {
    zebtest::ConfigureSampleApplication("script/file_lookup");
    std::string a = root + "/a", b = root + "/b";
    fs::create_directories(a);
    fs::create_directories(b);
    // Drops paths and hits left from earlier, so that the order and counts below depend on a and b
    // alone.
    FileUtils::SearchPaths().clear();
    FileUtils::ClearPathCache();
    FileUtils::AddSearchPath(a);
    FileUtils::AddSearchPath(b);
    ZebConst::DataBundleMode = true;
    std::ofstream(b + "/" + FileUtils::Md5Path("map.txt", ZebConst::Ext)) << "x";
    std::ofstream(b + "/plain.txt") << "x";
    EXPECT_EQ(FileUtils::GetFilePath("map.txt"), b + "/" + FileUtils::Md5Path("map.txt", ZebConst::Ext));
    EXPECT_EQ(FileUtils::GetFilePath("plain.txt", true), b + "/plain.txt");
    EXPECT_FALSE(FileUtils::GetFilePath("absent.txt"));

    FileUtils::AddSearchPath(a, true);  // already first: the cache stays
    // The two hits, map.txt and plain.txt; the miss on absent.txt added nothing.
    EXPECT_EQ(FileUtils::PathCache().size(), 2u);
    // A known path is moved, not added twice, so {a, b} becomes {b, a}. A cached hit could now be
    // wrong, since the other folder wins for a name both hold.
    FileUtils::AddSearchPath(a);  // moved to the end: the cache goes
    EXPECT_TRUE(FileUtils::PathCache().empty());
    EXPECT_EQ(FileUtils::SearchPaths(), (std::vector<std::string>{b, a}));

    FileUtils::AddLuaSearchPath("/x/?.lua");
    FileUtils::AddLuaSearchPath("/x/?.lua", true);
    EXPECT_EQ(ZebLuaFileUtils::Instance()->searchPaths, (std::vector<std::string>{"/x/?.lua"}));
    FileUtils::SearchPaths().clear();
    FileUtils::ClearPathCache();
}

TEST_F(ScriptReader, EachClientContextHasItsOwnSearchPathsAndCache) {
    zebtest::ConfigureSampleApplication("script/file_lookup_context");
    std::string a = root + "/a";
    fs::create_directories(a);
    std::ofstream(a + "/plain.txt") << "x";
    engine::Context client;
    {
        // Makes client the current context until the end of this block, so the static FileUtils
        // calls work on its paths and cache.
        engine::Context::Scope in(client);
        FileUtils::AddSearchPath(a);
        EXPECT_EQ(FileUtils::GetFilePath("plain.txt", true), a + "/plain.txt");
    }
    // Back in the outer context, neither the path nor the hit recorded for client shows.
    EXPECT_TRUE(std::find(FileUtils::SearchPaths().begin(), FileUtils::SearchPaths().end(), a) ==
                FileUtils::SearchPaths().end());
    EXPECT_FALSE(FileUtils::PathCache().contains("plain.txt"));
}

TEST(FileNames, HashOnlyInResourceBundleMode) {
    ScriptKit::AppConst::ResBundleMode = true;
    // True keeps the name's own ending behind the hash, false puts ZebConst::Ext there.
    EXPECT_EQ(FileUtils::GetFileName("ui/icon.png", true), FileUtils::Md5Path("ui/icon.png", ".png"));
    EXPECT_EQ(FileUtils::GetFileName("ui/icon.png", false), FileUtils::Md5Path("ui/icon.png", ZebConst::Ext));
    ScriptKit::AppConst::ResBundleMode = false;
    EXPECT_EQ(FileUtils::GetFileName("ui/icon.png", true), "ui/icon.png");
}

TEST_F(ScriptReader, ScriptsSeeSettingsTheyWriteAndNativeReadersToo) {
    Boot();
    EXPECT_NO_THROW(Run("require('conventions')"));
    EXPECT_TRUE(Eval<bool>("ConventionsChecked"));

    // Drops the current reader, so the pattern found below must come from InitLuaPath using the
    // LuaDir that the script writes next.
    ZebFramework::ZebLuaFileUtils::SetInstance(nullptr);
    Run("ZebFramework.ZebConst.DataBundleMode = false ZebFramework.ZebConst.LuaDir = '/game/lua'");
    EXPECT_FALSE(ZebConst::DataBundleMode);
    host().InitLuaPath();
    EXPECT_EQ(ZebLuaFileUtils::Instance()->searchPaths.front(), "/game/lua/?.lua");
    Run("ZebFramework.ZebConst.DataBundleMode = true");
    EXPECT_TRUE(ZebConst::DataBundleMode);
    ZebConst::Reinitialize();
}

}  // namespace
