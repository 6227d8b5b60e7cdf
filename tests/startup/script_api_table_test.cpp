// The script-visible API table (script_api_table.txt, the one list) against
// the live Lua state, both ways: every listed class is registered under its
// name with every listed member, and no listed class sits under another
// module; then the member conventions, the on-demand row, the writable
// settings and the fixed constants that refuse assignment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/engine/BindEngine.h"
#include "platform/system/FileRead.h"
#include "startup/Bindings.h"

namespace {

using ::testing::HasSubstr;

// Reads a text table of the classes, enums and members that scripts may use and checks it against
// a live Lua state in both directions. The parsed rows drive most tests: names are resolved
// through Lua's own tables, members through the binder's list, and behaviour by running small
// chunks whose error text is compared. Classes marked as on demand stay closed until they are
// required, so tests that need them open them first, while one test relies on finding them closed.
constexpr const char* kTable = ZEB_SOURCE_DIR "/tests/startup/script_api_table.txt";

// One class or enum line of the table together with the indented member lines below it.
struct Row {
    std::string fullName;
    std::string part;
    bool isEnum = false;
    bool isNew = false;
    bool onDemand = false;
    // Empty means the class must be there now; otherwise its absence is only printed.
    std::string pending;  // issue still building the whole class
    std::vector<std::string> members;
    std::map<std::string, std::string> pendingMembers;  // member -> issue

    // For a name without a dot, rfind gives npos and adding 1 wraps to 0, so the whole name is
    // returned. ZebFramework.Cell.Type gives Type, Animator gives Animator.
    std::string ShortName() const { return fullName.substr(fullName.rfind('.') + 1); }
};

// Parses the table line by line: a line starting in the first column opens a row, and a line
// starting with a space adds members to the latest row. Blank lines and lines starting with # are
// skipped. A malformed line adds a test failure with its number, but reading goes on, so one run
// reports all of them.
std::vector<Row> ReadTable() {
    auto text = engine::ReadWholeFile(kTable);
    // The failure does not stop the function: the text becomes empty and no rows are returned.
    if (!text) ADD_FAILURE() << "cannot read " << kTable;
    std::vector<Row> rows;
    std::istringstream in(text.value_or(""));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        if (line[0] != ' ') {
            Row row;
            std::string kind;
            words >> kind >> row.fullName >> row.part;
            // part is read last, so it is empty whenever any of the three words is missing.
            if ((kind != "class" && kind != "enum") || row.part.empty())
                ADD_FAILURE() << kTable << ":" << number << ": not a class line: " << line;
            row.isEnum = kind == "enum";
            while (words >> word) {
                if (word == "new")
                    row.isNew = true;
                else if (word == "ondemand")
                    row.onDemand = true;
                else if (word.starts_with("pending="))
                    row.pending = word.substr(8);
                else
                    ADD_FAILURE() << kTable << ":" << number << ": unknown flag " << word;
            }
            rows.push_back(std::move(row));
            continue;
        }
        if (rows.empty()) {
            ADD_FAILURE() << kTable << ":" << number << ": members before any class";
            continue;
        }
        // Declared per line, so a pending mark covers the words after it up to the next mark or
        // the end of that line, and never the line below.
        std::string pending;
        while (words >> word) {
            if (word.starts_with("pending=") && word.ends_with(":")) {
                // Cuts off the 8 characters of pending= and the final colon: for pending=12: the
                // size is 11, so 11 - 9 = 2 characters remain, 12.
                pending = word.substr(8, word.size() - 9);
                continue;
            }
            // A pending member is also an ordinary member; the map only adds the issue it waits
            // for.
            rows.back().members.push_back(word);
            if (!pending.empty()) rows.back().pendingMembers[word] = pending;
        }
    }
    return rows;
}

// A state as the script host makes it: the engine's classes, then the
// framework's; nothing opened on demand yet.
class ScriptApiTable : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::lua::BindEngine(state.binder());
        // The binder stamps this section on what is registered next, so it has to be set between
        // the two calls. The module test tells framework classes from engine ones by it.
        state.binder().SetSection("framework");
        ScriptKit::RegisterFrameworkBindings(state.binder());
    }

    // As a script reaches it: table by table, through the class tables' reads.
    bool Reachable(const std::string& fullName) {
        lua_State* L = state.Raw();
        // Lua 5.1 keeps the globals under a pseudo-index; pushing a copy lets the loop treat them
        // like any other table.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        std::istringstream parts(fullName);
        std::string part;
        while (std::getline(parts, part, '.') && lua_istable(L, -1)) {
            lua_getfield(L, -1, part.c_str());
            // Drops the parent from beneath the value just read, so a single pop clears the stack
            // whatever the depth.
            lua_remove(L, -2);
        }
        bool found = lua_istable(L, -1) && !parts;
        lua_pop(L, 1);
        return found;
    }
    // Tells whether require would find a loader for this name, without running it. The three
    // values pushed here are popped again before returning.
    bool Preloaded(const std::string& fullName) {
        lua_State* L = state.Raw();
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        lua_getfield(L, -1, fullName.c_str());
        bool found = lua_isfunction(L, -1);
        lua_pop(L, 3);
        return found;
    }
    // Opens the on-demand classes for tests that need the complete surface. A class without a
    // loader is passed over here, so it turns up in the test's own report instead of raising an
    // error in the middle of the setup.
    void RequireOnDemand() {
        for (const Row& row : rows)
            if (row.onDemand && Preloaded(row.fullName) && !Reachable(row.fullName))
                state.DoString("require('" + row.fullName + "')");
    }
    std::string Error(const std::string& code) {
        lua_State* L = state.Raw();
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) == 0) {
            lua_settop(L, 0);
            return "(no error)";
        }
        // The text is copied while the value is still on the stack, because Lua may free the
        // string once it is popped. An error value that is neither a string nor a number has no
        // text and gives a question mark.
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return message;
    }

    engine::lua::LuaState state;
    std::vector<Row> rows = ReadTable();
};

TEST_F(ScriptApiTable, EveryListedClassAndMemberIsRegistered) {
    ASSERT_FALSE(rows.empty());
    RequireOnDemand();
    std::map<std::string, std::vector<std::string>> missingByPart, pendingByIssue;
    std::vector<std::string> done;  // marked pending, registered now: the mark can go
    for (const Row& row : rows) {
        std::vector<std::string> live = state.binder().LiveMembers(row.fullName);
        // Both views must agree: the binder knows members for the class, and a script can get to
        // it by its full name.
        bool registered = !live.empty() && Reachable(row.fullName);
        if (!row.pending.empty()) {
            if (registered)
                done.push_back(row.fullName);
            else
                pendingByIssue[row.pending].push_back(row.fullName + " (Part " + row.part + ")");
            continue;
        }
        if (!registered) {
            missingByPart[row.part].push_back(row.fullName);
            continue;
        }
        for (const std::string& m : row.members) {
            // binary_search needs the live names in sorted order, which LiveMembers has to
            // provide.
            bool has = std::binary_search(live.begin(), live.end(), m);
            auto pending = row.pendingMembers.find(m);
            // A pending member goes to one of two lists, neither of which fails the test: already
            // there, so its mark can go, or still awaited under its issue.
            if (pending != row.pendingMembers.end()) {
                (has ? done : pendingByIssue[pending->second]).push_back(row.fullName + "." + m);
                continue;
            }
            if (!has) missingByPart[row.part].push_back(row.fullName + "." + m);
        }
    }
    // Pending work is only printed; the test fails on the missing list alone.
    for (const auto& [issue, names] : pendingByIssue) {
        std::string list;
        for (const auto& n : names) list += " " + n;
        std::printf("pending on issue %s:%s\n", issue.c_str(), list.c_str());
    }
    std::string landed;
    for (const auto& n : done) landed += " " + n;
    if (!landed.empty()) std::printf("marked pending but registered (remove the marks):%s\n", landed.c_str());
    // All gaps go into one message grouped by Part, so a single run shows the full extent.
    std::string report;
    for (const auto& [part, names] : missingByPart) {
        report += "Part " + part + ":";
        for (const auto& n : names) report += " " + n;
        report += "\n";
    }
    EXPECT_TRUE(report.empty()) << "missing from the live state, by Part:\n" << report;
}

TEST_F(ScriptApiTable, NoListedClassIsRegisteredUnderAnotherModule) {
    RequireOnDemand();
    // Short name -> full names, of the classes and enums a module holds (an
    // enum nested in a class, Cell.Type, is found through its class).
    std::set<std::string> classNames;
    for (const Row& row : rows) classNames.insert(row.fullName);
    std::map<std::string, std::set<std::string>> listed;
    for (const Row& row : rows) {
        // An enum whose prefix is itself a listed class is left out: ZebFramework.Cell.Type would
        // otherwise claim the short name Type for every module.
        std::size_t dot = row.fullName.rfind('.');
        if (dot == std::string::npos || !classNames.count(row.fullName.substr(0, dot)))
            listed[row.ShortName()].insert(row.fullName);
    }
    for (const auto& c : state.binder().Classes()) {
        if (c.section != "framework") continue;
        std::string shortName = c.fullName.substr(c.fullName.rfind('.') + 1);
        auto it = listed.find(shortName);
        // Classes the table does not list by short name are of no concern here, and one found
        // under a listed full name is in its place. What remains has a listed short name under the
        // wrong module.
        if (it == listed.end() || it->second.count(c.fullName)) continue;
        std::string expected;
        for (const auto& n : it->second) expected += " " + n;
        ADD_FAILURE() << c.fullName << " is registered where the table has:" << expected;
    }
    // And where scripts look: a module's class is not also a global, unless
    // the engine has a class of that name (the engine's Input and the
    // framework's ZebFramework.Input).
    std::set<std::string> engineGlobals;
    for (const auto& c : state.binder().Classes())
        if (c.section != "framework") engineGlobals.insert(c.fullName);
    lua_State* L = state.Raw();
    for (const Row& row : rows) {
        // A name without a dot is meant to be a global, so the check does not apply to it.
        if (row.fullName.find('.') == std::string::npos) continue;
        lua_getglobal(L, row.ShortName().c_str());
        bool global = !lua_isnil(L, -1);
        lua_pop(L, 1);
        EXPECT_FALSE(global && !engineGlobals.count(row.ShortName())) << row.fullName << " is also a global";
    }
}

TEST_F(ScriptApiTable, OnDemandClassesAreAbsentUntilRequired) {
    int onDemand = 0;
    for (const Row& row : rows) {
        // A pending class may have no loader yet, so it is neither checked nor counted.
        if (!row.onDemand || !row.pending.empty()) continue;
        ++onDemand;
        // This must come before the require below, which makes the name reachable for good in this
        // state.
        EXPECT_FALSE(Reachable(row.fullName)) << row.fullName << " is registered before it is required";
        if (!Preloaded(row.fullName)) {
            ADD_FAILURE() << "package.preload lacks " << row.fullName;
            continue;
        }
        // require has to return the very table that the full name leads to, so scripts may use
        // either one.
        state.DoString("assert(require('" + row.fullName + "') == " + row.fullName + ")");
        EXPECT_TRUE(Reachable(row.fullName)) << row.fullName;
    }
    // Fixes the number of on-demand rows, so losing the flag in the table cannot quietly empty the
    // loop.
    EXPECT_EQ(onDemand, 5);
    // The rest is there from the start.
    for (const char* name : {"ScriptKit.LuaManager", "ZebFramework.Log", "Pathwright.Grid3di"})
        EXPECT_TRUE(Reachable(name)) << name;
}

TEST_F(ScriptApiTable, NewEqToStringAndEnumerationsFollowTheConventions) {
    RequireOnDemand();
    for (const Row& row : rows) {
        if (!row.pending.empty()) continue;
        std::vector<std::string> live = state.binder().LiveMembers(row.fullName);
        auto has = [&](const char* m) { return std::binary_search(live.begin(), live.end(), m); };
        if (row.isEnum) {
            EXPECT_TRUE(has("IntToEnum")) << row.fullName;
            for (const std::string& value : row.members) {
                std::string v = row.fullName + "." + value;
                // A value passed through IntToEnum must come back equal to itself, which proves
                // the conversion for each listed member.
                EXPECT_EQ(Error("assert(" + row.fullName + ".IntToEnum(" + v + ") == " + v + ")"),
                          "(no error)");
            }
            // A number outside the enum must raise an error that names the enum, rather than yield
            // an unnamed value.
            EXPECT_THAT(Error(row.fullName + ".IntToEnum(12345)"),
                        HasSubstr("is not a value of " + row.fullName));
            continue;
        }
        // Compared as equal, not merely as present, so a New that the table does not announce
        // fails as well.
        EXPECT_EQ(has("New"), row.isNew) << row.fullName << (row.isNew ? " lacks New" : " offers New");
        EXPECT_TRUE(has("__eq")) << row.fullName;
        EXPECT_TRUE(has("__tostring")) << row.fullName;
    }
    // The grid's indexer, both ways.
    EXPECT_EQ(Error(R"(
        local g = Pathwright.Grid3di.New(2, 2, 1)
        g.this[3] = 7
        assert(g:get_Item(3) == 7 and g.this[3] == 7)
        g:set_Item(1, 4)
        assert(g.this[1] == 4)
    )"),
              "(no error)");
}

TEST_F(ScriptApiTable, SettingsFieldsAreWritableAndLive) {
    struct Case {
        const char* field;
        const char* value;
    };
    const std::vector<Case> writable = {
        {"ZebFramework.ZebConst.Ext", "'.x'"},
        {"ZebFramework.ZebConst.GameName", "'G'"},
        {"ZebFramework.ZebConst.LuaDir", "'/l'"},
        {"ZebFramework.ZebConst.VanduDir", "'/v'"},
        {"ZebFramework.ZebConst.ResPath", "'/r'"},
        {"ZebFramework.ZebConst.UpdatePath", "'/u'"},
        {"ZebFramework.ZebConst.CacheImgPath", "'/c'"},
        {"ZebFramework.ZebConst.LuaByteMode", "true"},
        {"ZebFramework.ZebConst.GZipCompress", "false"},
        {"ZebFramework.ZebConst.SharedMaterialMode", "false"},
        {"ZebFramework.ZebConst.ABOutputPath", "'/a'"},
        {"ZebFramework.ZebConst.LuaEncodeTempPath", "'/t'"},
        {"ZebFramework.ZebConst.DataBundleMode", "false"},
        {"ZebFramework.ZebLocalConst.Developer", "'me'"},
        {"ScriptKit.AppConst.UserId", "'u1'"},
        {"ScriptKit.AppConst.SocketPort", "7000"},
        {"ScriptKit.AppConst.SocketAddress", "'h'"},
        {"ScriptKit.AppConst.ResBundleMode", "true"},
        {"ZebFramework.FileUtils.m_isUseLuaJit32", "true"},
    };
    for (const Case& c : writable) {
        std::string f = c.field;
        // Each chunk reads the setting back after assigning it, then restores the old value so
        // that the next case starts from the original settings.
        EXPECT_EQ(Error("local old = " + f + "; " + f + " = " + c.value + "; assert(" + f + " == " + c.value +
                        "); " + f + " = old"),
                  "(no error)")
            << f;
    }
}

TEST_F(ScriptApiTable, FixedConstantsAndStaticFunctionsRefuseAssignment) {
    struct Case {
        const char* target;
        const char* error;
    };
    // The cases cover different kinds of refusal, each with its own wording: fixed constants,
    // functions and nested types, a read-only property, an enum's value, and a name that does not
    // exist.
    const std::vector<Case> fixed = {
        {"ScriptKit.AppConst.AppName",
         "ScriptKit.AppConst.AppName is a fixed static member and cannot be assigned"},
        {"ScriptKit.AppConst.TimerInterval", "is a fixed static member"},
        {"ZebFramework.Log.ERROR", "ZebFramework.Log.ERROR is a fixed static member"},
        {"ScriptKit.Util.Int", "ScriptKit.Util.Int is a fixed static member"},
        {"ZebFramework.ZebConst.GetWritePath", "is a fixed static member"},
        {"ZebFramework.ZebConst.ShortLuaPath", "ZebFramework.ZebConst.ShortLuaPath is read-only"},
        {"ZebFramework.Cell.Type", "ZebFramework.Cell.Type is a fixed static member"},
        {"ZebFramework.ESocketState.GOSS_None", "enum ZebFramework.ESocketState is read-only"},
        {"Pathwright.Grid3di.New", "is a fixed static member"},
        {"ScriptKit.Util.NoSuchThing", "ScriptKit.Util has no static member 'NoSuchThing'"},
    };
    for (const Case& c : fixed) {
        std::string t = c.target;
        // The value is kept in a Lua global because each call runs its own chunk. Reading a
        // missing member must give nil without an error, which lets NoSuchThing go through the
        // same steps.
        std::string before = Error("Before = " + t);
        EXPECT_EQ(before, "(no error)");
        EXPECT_THAT(Error(t + " = 99"), HasSubstr(c.error)) << t;
        // nil is tried apart from 99, since assigning nil to a plain table field would remove it.
        EXPECT_THAT(Error(t + " = nil"), HasSubstr(c.error)) << t;
        // rawequal compares identity and bypasses a class's own __eq, so an equal but replaced
        // object would still be noticed.
        EXPECT_EQ(Error("assert(rawequal(" + t + ", Before))"), "(no error)") << t << " changed";
    }
    // An instance's methods are fixed too; its fields stay writable.
    EXPECT_THAT(Error("local v = Pathwright.Vec3di.New(1, 2, 3); v.Compare = 1"),
                HasSubstr("Pathwright.Vec3di.Compare is a fixed member and cannot be assigned"));
    EXPECT_EQ(Error("local v = Pathwright.Vec3di.New(1, 2, 3); v.x = 5; assert(v.x == 5)"), "(no error)");
}

}  // namespace
