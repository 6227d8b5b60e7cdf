// The command lines of zeb and zeb-server: usage errors, help and version,
// `zeb new`, the runtime's vandu.lua for games that omit it, game.json.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/FileRead.h"
#include "support/ShellCommand.h"
#include "support/TestEnvironment.h"
#include "zeb/Version.h"

namespace {

namespace fs = std::filesystem;

using Result = zebtest::CommandResult;

std::string ReadText(const std::string& file) {
    return engine::ReadWholeFile(file).value_or("");
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = zebtest::TempDir(std::string("cli/") + info->name());
    }

    // program and arguments are passed through the shell unquoted: tests
    // use plain words only.
    Result Run(const std::string& program, const std::string& args) {
        return zebtest::RunShellApart(program + " " + args, dir);
    }
    Result Zeb(const std::string& args) { return Run(ZEB_CLI_PATH, args); }
    Result RunGame(const std::string& game) {
        return Zeb("run " + game + " --frames 3 --data-dir " + dir + "/data");
    }

    std::string dir;
};

TEST_F(Cli, UsageErrorsPrintTheUsageAndExit2) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {ZEB_CLI_PATH, ""},                        // no subcommand
        {ZEB_CLI_PATH, "--bogus"},                 // unknown option
        {ZEB_CLI_PATH, "fly"},                     // unknown subcommand
        {ZEB_CLI_PATH, "run --frames x"},          // not a number
        {ZEB_CLI_PATH, "run --frames"},            // value missing
        {ZEB_CLI_PATH, "run --platform toaster"},  // not a member
        {ZEB_CLI_PATH, "run --log-level loud"},    // not a level
        {ZEB_CLI_PATH, "run --bogus"},             // unknown option of a subcommand
        {ZEB_CLI_PATH, "run a b"},                 // one content folder only
        {ZEB_CLI_PATH, "new"},                     // DIR missing
        {ZEB_CLI_PATH, "content build a"},         // OUT and --version missing
        {ZEB_CLI_PATH, "content"},                 // no subcommand of content
        {ZEB_CLI_PATH, "docs a b"},                // one file only
        {ZEB_SERVER_PATH, "--bogus"},              // the server too
        {ZEB_SERVER_PATH, "--tcp nope"},           //
        {ZEB_SERVER_PATH, ""},                     // nothing to serve
    };
    for (const auto& [program, args] : cases) {
        Result r = Run(program, args);
        EXPECT_EQ(r.code, 2) << program << " " << args << "\n" << r.err;
        if (!args.empty()) {
            EXPECT_NE(r.err.find("Usage:"), std::string::npos) << args << "\n" << r.err;
        }
        EXPECT_EQ(r.out, "") << args;
    }
}

TEST_F(Cli, NetworkSettingsThatCannotWorkAreRefusedBeforeTheRun) {
    WriteText(dir + "/key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"run --ca-file /no/such/ca.pem --frames 1", "--ca-file /no/such/ca.pem: no such file"},
        {"run --ca-file " + dir + " --frames 1", ": not a file"},
        {"run --ca-file " + dir + "/key.pem --frames 1", "key.pem: holds no PEM certificate"},
        {"run --proxy proxy.example --frames 1", "--proxy proxy.example: give HOST:PORT"},
        {"run --proxy http://proxy.example:3128 --frames 1", "give HOST:PORT"},
        {"run --proxy proxy.example:http --frames 1", "give HOST:PORT"},
        {"run --proxy proxy.example:70000 --frames 1", "a port from 1 to 65535"},
        {"run --proxy :3128 --frames 1", "give HOST:PORT"},
        {"run --proxy user@proxy.example:3128 --frames 1", "give HOST:PORT"},
    };
    for (const auto& [args, message] : cases) {
        Result r = Run(ZEB_CLI_PATH, args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
    }
    // What can work is taken: a bundle of certificates, a host and port.
    const std::string bundle = "/etc/ssl/certs/ca-certificates.crt";
    if (fs::is_regular_file(bundle)) {
        Result r = Run(ZEB_CLI_PATH, "run --ca-file " + bundle +
                                         " --proxy 127.0.0.1:3128 --frames 1 --data-dir " + dir + "/data");
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

TEST_F(Cli, ContentBuildOptionsThatCannotWorkExit2AndABrokenBuild1) {
    const std::string out = dir + "/out";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"content build /no/such " + out + " --version 1", "no content folder at /no/such"},
        {"content build " + dir + " " + out + " --version 1 --remote ftp://cdn/", "is not http(s)"},
        {"content build " + dir + " " + out + " --version 1 --remote http://cdn/a%20b?x", "query"},
        {"content build " + dir + " " + out + " --version ../1", "must be letters"},
    };
    for (const auto& [args, message] : cases) {
        Result r = Zeb(args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out)) << args;
    }
    fs::create_directories(dir + "/src/Assets/Res");
    WriteText(dir + "/src/Assets/Res/a.prefab", "{oops");
    Result broken = Zeb("content build " + dir + "/src " + out + " --version 1");
    EXPECT_EQ(broken.code, 1) << broken.err;
    EXPECT_NE(broken.err.find("a.prefab is not valid JSON"), std::string::npos) << broken.err;
}

TEST_F(Cli, HelpOnEveryCommandAndOneVersion) {
    for (const char* sub : {"", "run", "new", "docs", "content", "content build"}) {
        Result r = Zeb(std::string(sub) + " --help");
        EXPECT_EQ(r.code, 0) << sub << r.err;
        EXPECT_NE(r.out.find(std::string("Usage: zeb") + (*sub ? " " : "") + sub), std::string::npos)
            << r.out;
    }
    Result help = Zeb("--help");
    for (const char* sub : {"run", "new", "docs", "content"})
        EXPECT_NE(help.out.find(std::string("\n  ") + sub + " "), std::string::npos) << sub << help.out;

    EXPECT_EQ(Zeb("--version").out, std::string("zeb ") + ZEB_VERSION + "\n");
    EXPECT_EQ(Run(ZEB_SERVER_PATH, "--version").out, std::string("zeb-server ") + ZEB_VERSION + "\n");
    EXPECT_EQ(Run(ZEB_SERVER_PATH, "--help").code, 0);
}

TEST_F(Cli, NewGameRunsAtOnce) {
    const std::string game = dir + "/lumen";
    Result made = Zeb("new " + game);
    ASSERT_EQ(made.code, 0) << made.err;
    for (const char* f : {"Assets/Lua/Main.lua", "Assets/Lua/vandu.lua", "game.json", "README.md"})
        EXPECT_TRUE(fs::is_regular_file(game + "/" + f)) << f;
    EXPECT_TRUE(fs::is_directory(game + "/Assets/Res"));
    EXPECT_NE(ReadText(game + "/game.json").find("\"com.example.lumen\""), std::string::npos);
    // The editor's language server is pointed at the built definitions.
    const std::string luarc = ReadText(game + "/.luarc.json");
    EXPECT_NE(luarc.find("\"runtime.version\": \"LuaJIT\""), std::string::npos) << luarc;
    const std::string library = std::string(ZEB_BINARY_DIR) + "/share/zeb/luals";
    EXPECT_NE(luarc.find("\"" + library + "\""), std::string::npos) << luarc;
    EXPECT_TRUE(fs::is_regular_file(library + "/zeb.lua"));

    // Main's routine prints after its first frame, so three frames show it.
    Result run = RunGame(game);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("lumen is running"), std::string::npos) << run.out;

    // --name names the game; an empty folder may be filled.
    fs::create_directories(dir + "/empty");
    ASSERT_EQ(Zeb("new " + dir + "/empty --name Starfall").code, 0);
    EXPECT_NE(ReadText(dir + "/empty/Assets/Lua/Main.lua").find("Starfall is running"), std::string::npos);
}

TEST_F(Cli, DocsSearchesAndWritesDefinitions) {
    Result found = Zeb("docs --search PlayerPrefs.GetInt");
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_NE(found.out.find("PlayerPrefs.GetInt  static"), std::string::npos) << found.out;
    Result none = Zeb("docs --search NoSuchThingAnywhere");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("nothing matches"), std::string::npos) << none.err;

    Result defs = Zeb("docs --luals " + dir + "/defs");
    ASSERT_EQ(defs.code, 0) << defs.err;
    EXPECT_EQ(ReadText(dir + "/defs/zeb.lua").rfind("---@meta\n", 0), 0u);
    EXPECT_NE(defs.out.find("lists " + fs::absolute(dir + "/defs").lexically_normal().string() + "\n"),
              std::string::npos)
        << defs.out;
    WriteText(dir + "/file", "x");
    EXPECT_EQ(Zeb("docs --luals " + dir + "/file/sub").code, 1) << "a folder that cannot be made";
}

TEST_F(Cli, NewRefusesAndWritesNothing) {
    const std::string taken = dir + "/taken";
    WriteText(taken + "/notes.txt", "mine");
    WriteText(dir + "/file", "a file");
    struct Case {
        std::string args;
        std::string why;
    };
    for (const Case& c : std::vector<Case>{{"new " + taken, "not an empty folder"},
                                           {"new " + taken + " --name Other", "not an empty folder"},
                                           {"new " + dir + "/file", "not an empty folder"},
                                           {"new " + dir + "/fresh --name 9lives", "not a valid game name"},
                                           {"new " + dir + "/fresh --name a.b", "not a valid game name"},
                                           {"new " + dir + "/fresh --name ../up", "not a valid game name"}}) {
        Result r = Zeb(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(ReadText(taken + "/notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(taken + "/Assets"));
    EXPECT_EQ(ReadText(dir + "/file"), "a file");
    EXPECT_FALSE(fs::exists(dir + "/fresh"));
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(dir)) left += e.path().filename().string().starts_with(".");
    EXPECT_EQ(left, 0u) << "scratch folders left behind";
}

TEST_F(Cli, GamesWithoutVanduUseTheRuntimesAndOwnCopiesWin) {
    const std::string game = dir + "/game";
    ASSERT_EQ(Zeb("new " + game).code, 0);
    const std::string own = game + "/Assets/Lua/vandu.lua";
    const std::string shipped = ReadText(own);
    WriteText(game + "/Assets/Lua/Main.lua", "print('vandu: ' .. tostring(WhoseVandu))\n");

    fs::remove(own);
    Result without = RunGame(game);
    EXPECT_EQ(without.code, 0) << without.out << without.err;
    EXPECT_NE(without.out.find("vandu: nil"), std::string::npos) << without.out << without.err;

    WriteText(own, shipped + "\nWhoseVandu = 'the game'\n");
    Result with = RunGame(game);
    EXPECT_EQ(with.code, 0) << with.out << with.err;
    EXPECT_NE(with.out.find("vandu: the game"), std::string::npos) << with.out;
}

TEST_F(Cli, GameJsonGivesTheGamesIdentity) {
    const std::string game = dir + "/game";
    ASSERT_EQ(Zeb("new " + game + " --name Orbit").code, 0);
    WriteText(
        game + "/Assets/Lua/Main.lua",
        "print(Application.productName .. ' ' .. Application.identifier .. ' ' .. Application.version)\n");
    Result r = RunGame(game);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Orbit com.example.orbit 0.1.0"), std::string::npos) << r.out;

    for (const char* bad : {"{", "[]", R"({"identifier": "single"})", R"({"identifier": "com.x/../y"})",
                            R"({"name": 3})", R"({"version": "1 0"})"}) {
        WriteText(game + "/game.json", bad);
        Result e = RunGame(game);
        EXPECT_EQ(e.code, 2) << bad;
        EXPECT_NE(e.err.find("game.json"), std::string::npos) << bad << e.err;
    }
    WriteText(game + "/game.json", R"({"name":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
    Result deep = RunGame(game);
    EXPECT_EQ(deep.code, 2);
    EXPECT_NE(deep.err.find("game.json: the JSON document nests deeper than 512 levels"), std::string::npos)
        << deep.err;
}

}  // namespace
