// File and folder helpers: results, error records and console lines, never exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/lua/LuaState.h"
#include "platform/system/Application.h"
#include "script/FileUtils.h"
#include "script/bind_script.h"
#include "support/ConsoleCapture.h"
#include "support/FakeAndroidActivity.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using engine::LogType;
using zeb::test::ConsoleCapture;
using ZebFramework::FileUtils;

// Runs the file and folder helpers on real files and reads the outcome from the return value, the
// disk and the captured console. The base fixture supplies a folder and the console; one derived
// fixture adds a source and a target tree, the other switches the platform to Android and serves
// reads from a fake activity. WriteFile, which also makes the parent folders, and ReadFile work
// without the helpers, so the set-up and the checks don't depend on the code under test.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives an empty string, just as an empty file does, so callers
// compare with text that isn't empty. Binary mode keeps the bytes as they are on disk.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zebtest::ConfigureSampleApplication("file_utils");
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite name is part of the path because derived fixtures run through this code too:
        // the missing-source test gets
        // file_utils/CopyDirectoryTest.AMissingSourceWritesAConsoleLine.
        folder = zebtest::TempDir(std::string("file_utils/") + info->test_suite_name() + "." + info->name());
    }
    // Error records reach the console at error severity.
    std::size_t Errors() const { return console.Count("", LogType::Error); }

    fs::path folder;
    ConsoleCapture console;
};

TEST_F(FileUtilsTest, Md5PathIsTheLowercaseDigestFollowedByTheExtension) {
    struct Case {
        const char* source;
        const char* ext;
        const char* expected;
    };
    // The extension is appended as given: .X.Y keeps its capitals and both dots behind a lowercase
    // digest, and an empty one leaves the 32 digits alone.
    for (const Case& c : {Case{"Main.lua", ".vornel", "b2f336943fcc573affde60790a4a437d.vornel"},
                          Case{"", "", "d41d8cd98f00b204e9800998ecf8427e"},
                          Case{"脚本/主.lua", ".X.Y", "1527fc663e4b04ca6021caba46f61b7e.X.Y"}})
        EXPECT_EQ(FileUtils::Md5Path(c.source, c.ext), c.expected) << c.source;
}

TEST_F(FileUtilsTest, ReadsAndExistenceChecksOnTheFileSystem) {
    const fs::path file = folder / "a.txt";
    WriteFile(file, "héllo\n");
    EXPECT_EQ(FileUtils::ReadAllText(file.string()), "héllo\n");
    auto bytes = FileUtils::getFileContent(file.string());
    // Stops the test here if nothing was read, because the next line dereferences the result.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "héllo\n");
    EXPECT_TRUE(FileUtils::IsFileExists(file.string()));
    // Each check asks for its own kind of entry: a folder is no file, and a file is no folder.
    EXPECT_FALSE(FileUtils::IsFileExists(folder.string()));
    EXPECT_TRUE(FileUtils::IsDirectoryExists(folder.string()));
    EXPECT_FALSE(FileUtils::IsDirectoryExists(file.string()));
    EXPECT_FALSE(FileUtils::IsFileExists((folder / "missing").string()));
    EXPECT_EQ(Errors(), 0u);  // "not there" is an answer, not a failure
}

TEST_F(FileUtilsTest, FailedReadsGiveNothingAndAnErrorRecord) {
    const std::string missing = (folder / "missing.txt").string();
    EXPECT_FALSE(FileUtils::ReadAllText(missing));
    EXPECT_FALSE(FileUtils::getFileContent(missing));
    // One record from each of the two reads, both naming the path.
    EXPECT_EQ(console.Count(missing, LogType::Error), 2u);

    EXPECT_FALSE(FileUtils::ReadAllText(""));
    // The empty name leaves nothing between the parentheses.
    EXPECT_EQ(console.Count("]ReadAllText Fail()", LogType::Error), 1u);
}

// Scripts pass nil for a name as readily as a missing string: every member
// logs its failure and answers nothing or false, none raises.
TEST_F(FileUtilsTest, ScriptMembersTakeNilNamesWithoutRaising) {
    engine::lua::LuaState lua;
    ScriptKit::BindScript(lua.binder());
    // A failed assert in the script is a Lua error and comes out of DoString as an exception, so
    // this one check covers the answers as well as the promise not to raise.
    EXPECT_NO_THROW(lua.DoString(R"(
        local F = ZebFramework.FileUtils
        assert(F.ReadAllText(nil) == nil and F.ReadAllText() == nil)
        assert(F.getFileContent(nil) == nil)
        assert(F.IsFileExists(nil) == false and F.IsDirectoryExists(nil) == false)
        assert(F.GetFilePath(nil) == nil and F.GetFileName(nil) == nil and F.Md5Path(nil, ".x") == nil)
        assert(F.GetLuaFilePath(nil) == nil)
        F.CreateDirectory(nil)
        F.CopyDirectory(nil, nil)
        F.RemoveFile(nil)
        F.RemoveDirectory(nil)
        F.SetDirectoryAttributesNormal(nil)
        F.AddSearchPath(nil)
        F.AddLuaSearchPath(nil)
    )"));
    // Two records: one for the explicit nil and one for the call with no argument, which Lua
    // treats alike here.
    EXPECT_EQ(console.Count("]ReadAllText Fail()", LogType::Error), 2u);
    EXPECT_EQ(console.Count("]AddSearchPath Fail()", LogType::Error), 1u);
    // The list may be empty at this point, and front() on an empty vector is undefined, so
    // emptiness is tested first.
    EXPECT_TRUE(FileUtils::SearchPaths().empty() || FileUtils::SearchPaths().front() != "");
}

TEST_F(FileUtilsTest, CreateAndRemoveFoldersAndFiles) {
    const fs::path nested = folder / "a" / "b" / "c";
    // One call has to create all three missing levels.
    FileUtils::CreateDirectory(nested.string());
    EXPECT_TRUE(fs::is_directory(nested));
    WriteFile(nested / "f.txt", "x");

    WriteFile(folder / "plain", "a file");
    // "plain" is a file, so no folder can be made below it; the failure must end as the first
    // error record.
    EXPECT_NO_THROW(FileUtils::CreateDirectory((folder / "plain" / "sub").string()));
    EXPECT_EQ(Errors(), 1u);

    // Without the recursive flag a folder that still holds something stays, and the refusal is the
    // second record.
    FileUtils::RemoveDirectory((folder / "a").string(), false);  // not empty
    EXPECT_EQ(Errors(), 2u);
    EXPECT_TRUE(fs::exists(nested / "f.txt"));
    FileUtils::RemoveDirectory((folder / "a").string(), true);
    EXPECT_FALSE(fs::exists(folder / "a"));

    FileUtils::RemoveFile((folder / "plain").string());
    EXPECT_FALSE(fs::exists(folder / "plain"));
    // Still 2: the successful removals added no record.
    EXPECT_EQ(Errors(), 2u);
}

TEST_F(FileUtilsTest, RemovingWhatIsNotThereWritesAConsoleLine) {
    const std::string missing = (folder / "nothing").string();
    EXPECT_NO_THROW(FileUtils::RemoveFile(missing));
    EXPECT_NO_THROW(FileUtils::RemoveDirectory(missing, true));
    // The line is logged at plain log severity, which is why the error count below stays at zero.
    EXPECT_EQ(console.Count("RemoveFile error:" + missing + " is not exists", LogType::Log), 1u);
    EXPECT_EQ(console.Count("RemoveDirectory error:" + missing + " is not exists", LogType::Log), 1u);
    EXPECT_EQ(Errors(), 0u);
}

class CopyDirectoryTest : public FileUtilsTest {
  protected:
    // The base SetUp must run first, as both trees are built below the folder it chooses.
    void SetUp() override {
        FileUtilsTest::SetUp();
        src = folder / "src";
        des = folder / "des";
        WriteFile(src / "top.txt", "top");
        WriteFile(src / "s1" / "a.txt", "a");
        WriteFile(src / "s1" / "b.txt", "new b");
        WriteFile(src / "s1" / "c.txt", "c");
        WriteFile(src / "s1" / "deep" / "d.txt", "d");
        WriteFile(src / "s2" / "e.txt", "e");
        // The only file present on both sides. Its name falls between a.txt and c.txt, so its
        // level has work before and after the clash.
        WriteFile(des / "s1" / "b.txt", "old b");
    }
    fs::path src, des;
};

// These results need the files of a level to be taken in name order and its subfolders after the
// clash. The order in which the file system lists entries isn't specified, and c.txt coming first
// would leave a copy behind.
TEST_F(CopyDirectoryTest, AClashEndsItsFolderLevelOnly) {
    FileUtils::CopyDirectory(src.string(), des.string(), false);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(ReadFile(des / "top.txt"), "top");
    EXPECT_EQ(ReadFile(des / "s1" / "a.txt"), "a");      // copied before the clash, and kept
    EXPECT_EQ(ReadFile(des / "s1" / "b.txt"), "old b");  // not overwritten
    EXPECT_FALSE(fs::exists(des / "s1" / "c.txt"));      // the rest of that level is skipped
    EXPECT_FALSE(fs::exists(des / "s1" / "deep"));
    EXPECT_EQ(ReadFile(des / "s2" / "e.txt"), "e");  // the sibling level goes on
}

TEST_F(CopyDirectoryTest, WithCoverEverythingIsCopied) {
    // The same trees with overwriting on: b.txt is replaced, and the level then goes on to c.txt
    // and the deep folder.
    FileUtils::CopyDirectory(src.string(), des.string(), true);
    EXPECT_EQ(Errors(), 0u);
    EXPECT_EQ(ReadFile(des / "s1" / "b.txt"), "new b");
    EXPECT_EQ(ReadFile(des / "s1" / "c.txt"), "c");
    EXPECT_EQ(ReadFile(des / "s1" / "deep" / "d.txt"), "d");
}

TEST_F(CopyDirectoryTest, AMissingSourceWritesAConsoleLine) {
    const std::string missing = (folder / "none").string();
    FileUtils::CopyDirectory(missing, (folder / "out").string(), true);
    EXPECT_EQ(console.Count("CopyDirectory error:" + missing + " is not exists", LogType::Log), 1u);
    // A missing source must not leave an empty target folder behind.
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST_F(FileUtilsTest, AttributesOfFilesBecomeNormalFoldersKeepTheirs) {
    using fs::perms;
    WriteFile(folder / "r.txt", "r");
    WriteFile(folder / "sub" / "inner" / "i.txt", "i");
    fs::permissions(folder / "r.txt", perms::owner_read);
    fs::permissions(folder / "sub" / "inner" / "i.txt", perms::owner_read | perms::group_read);
    // These bits are 0750: 0700 for the owner, 0040 and 0010 for the group. The value differs from
    // what the files get, so a change to the folder would show.
    const perms folderPerms = perms::owner_all | perms::group_read | perms::group_exec;
    fs::permissions(folder / "sub", folderPerms);
    FileUtils::SetDirectoryAttributesNormal(folder.string());
    // One file lies directly in the folder and one two levels down, so the walk has to be
    // recursive. Only the owner's write bit is checked, since that is the one both files lacked.
    for (auto file : {folder / "r.txt", folder / "sub" / "inner" / "i.txt"})
        EXPECT_NE(fs::status(file).permissions() & perms::owner_write, perms::none) << file;
    EXPECT_EQ(fs::status(folder / "sub").permissions(), folderPerms);

    FileUtils::SetDirectoryAttributesNormal((folder / "missing").string());
    // A total of one also shows that the successful run above logged no error.
    EXPECT_EQ(Errors(), 1u);
}

class AndroidFileUtilsTest : public FileUtilsTest {
  protected:
    // The fake is shared by the tests of this fixture, so calls and failing methods left by an
    // earlier test are cleared first; otherwise the call list and the reads would depend on test
    // order.
    void SetUp() override {
        FileUtilsTest::SetUp();
        fake->Clear();
        fake->failingMethods.clear();
        engine::AndroidActivity::SetCurrentActivity(fake);
        auto settings = engine::Application::settings();
        settings.platform = engine::RuntimePlatform::Android;
        engine::Application::Configure(settings);
    }
    // Platform and current activity are process-wide, so both are put back, or later tests would
    // read through the fake. The fake itself lives on in its static pointer.
    void TearDown() override {
        auto settings = engine::Application::settings();
        settings.platform = engine::RuntimePlatform::LinuxPlayer;
        engine::Application::Configure(settings);
        engine::AndroidActivity::SetCurrentActivity(nullptr);
    }
    // One fake for the process: the helpers keep the first activity they see.
    static inline auto fake = std::make_shared<zeb::test::FakeAndroidActivity>();
};

TEST_F(AndroidFileUtilsTest, ReadsGoThroughTheActivity) {
    ASSERT_EQ(FileUtils::GetAndroidJavaObject(), fake);
    fake->fileTexts["Assets/Lua/Main.lua"] = "print(1)";
    fake->fileContents["Android/b.bundle"] = {1, 2, 3};
    fake->existingFiles.insert("Android/b.bundle");
    EXPECT_EQ(FileUtils::ReadAllText("Assets/Lua/Main.lua"), "print(1)");
    EXPECT_EQ(FileUtils::getFileContent("Android/b.bundle"), (engine::AndroidActivity::Bytes{1, 2, 3}));
    EXPECT_TRUE(FileUtils::IsFileExists("Android/b.bundle"));
    EXPECT_FALSE(FileUtils::IsFileExists("Android/none.bundle"));
    // Exactly four calls in this order: each read and each existence check reaches the activity
    // once, and asking for the activity object adds none.
    EXPECT_EQ(fake->Methods(),
              (std::vector<std::string>{"getFileText", "getFileContent", "isFileExists", "isFileExists"}));
    // The path arrives as the script side gave it, with no folder put in front.
    EXPECT_EQ(std::get<std::string>(fake->Calls()[0].args.at(0)), "Assets/Lua/Main.lua");
}

TEST_F(AndroidFileUtilsTest, FailuresOnTheAndroidSideBecomeErrorRecords) {
    fake->failingMethods = {"isFileExists", "getFileText", "getFileContent"};
    EXPECT_FALSE(FileUtils::IsFileExists("x"));
    EXPECT_FALSE(FileUtils::ReadAllText("x"));
    EXPECT_FALSE(FileUtils::getFileContent("x"));
    // One record for each failing method, while the callers see just false or an empty result.
    EXPECT_EQ(console.Count("android side failed in", LogType::Error), 3u);
}

}  // namespace
