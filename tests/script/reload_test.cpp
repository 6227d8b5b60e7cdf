// Reloading changed modules in place (zeb run --watch): data kept, functions
// replaced everywhere they are held, all or nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "script/ScriptHostTest.h"
#include "script/ScriptReloader.h"

namespace {

namespace fs = std::filesystem;

// Edits Lua modules while a script host is running and checks what a reload keeps, replaces and
// undoes. Tests either call ScriptReloader::Reload for one module by name, or ReloadChanged on a
// watcher that goes by file time stamps and so needs Edit to move them. kCounterV1 and kCounterV2
// are the before and after of the Counter tests, and kMain holds the module's functions in several
// places. Tick adds 1 per call in the first version and 10 in the second, so the count shows which
// code ran.
const char* kCounterV1 = R"(
local M = { count = 0, settings = { speed = 1 } }
local calls = 0
local function step() return 1 end
function M.Tick() calls = calls + 1 M.count = M.count + step() end
function M.Calls() return calls end
function M.Version() return 1 end
function M.Old() return "old" end
function M.Start() Beat.Update:Add(M.Tick) end
return M
)";

// Changes Tick's helper, adds a sub-table and a field, drops Old, and would
// reset every piece of data if data were not kept.
const char* kCounterV2 = R"(
local M = { count = 100, settings = { speed = 5, extra = 2 }, Sub = { depth = 1 } }
local calls = 0
local function step() return 10 end
function M.Tick() calls = calls + 1 M.count = M.count + step() end
function M.Calls() return calls end
function M.Version() return 2 end
function M.Sub.Deep() return M.Sub.depth + M.count end
function M.Start() Beat.Update:Add(M.Tick) end
return M
)";

// Besides the module field, Tick is held here as a global, a table value, a table key and, through
// Start, a handler of Beat.Update. A reload has to find each of them.
const char* kMain = R"(
Counter = require("Counter")
Counter.Start()
Saved = Counter
HeldTick = Counter.Tick
Holder = { fn = Counter.Tick, [Counter.Tick] = "key" }
)";

class Reload : public zebtest::ScriptHostTest {
  protected:
    // Writes the script with a stamp the watcher cannot mistake for the old.
    void Edit(const std::string& name, const std::string& text) {
        fs::path file = fs::path(content) / "Assets/Lua" / name;
        // Read before WriteScript changes it. Two quick writes could leave equal stamps, so the
        // new one is set two seconds past the old.
        auto before = fs::exists(file) ? fs::last_write_time(file) : fs::file_time_type::clock::now();
        WriteScript(name, text);
        fs::last_write_time(file, before + std::chrono::seconds(2));
    }
    ScriptKit::ScriptReloader Watcher() { return ScriptKit::ScriptReloader(content + "/Assets/Lua"); }
};

TEST_F(Reload, KeepsDataAndSwapsEveryHeldFunction) {
    WriteScript("Counter.lua", kCounterV1);
    Boot(kMain);
    auto watcher = Watcher();
    auto log = RecordLog();
    Frames(3);
    const int ticks = Eval<int>("Counter.count");
    ASSERT_GE(ticks, 3);

    Edit("Counter.lua", kCounterV2);
    Edit("Main.lua", std::string(kMain) + "-- edited\n");
    // Two files changed but the result is 1: Main.lua is logged and not reloaded.
    EXPECT_EQ(watcher.ReloadChanged(), 1);
    EXPECT_EQ(watcher.ReloadChanged(), 0);  // nothing changed since
    EXPECT_EQ(zebtest::CountRecords(*log, "Reloaded Assets/Lua/Counter.lua (module Counter)"), 1u);
    EXPECT_EQ(zebtest::CountRecords(*log, "Assets/Lua/Main.lua changed: it runs once at start-up"), 1u);

    EXPECT_TRUE(Eval<bool>("Saved == Counter and package.loaded.Counter == Counter"));
    EXPECT_EQ(Eval<int>("Counter.Version()"), 2);
    EXPECT_EQ(Eval<int>("Counter.count"), ticks);           // not reset to 100
    EXPECT_EQ(Eval<int>("Counter.settings.speed"), 1);      // kept inside a kept sub-table
    EXPECT_EQ(Eval<int>("Counter.settings.extra"), 2);      // new field
    EXPECT_TRUE(Eval<bool>("Counter.Old == nil"));          // removed function
    // Deep adds Sub.depth, which is 1, to the count it sees. Bound to the freshly built table
    // instead of the kept one, it would give 1 + 100.
    EXPECT_EQ(Eval<int>("Counter.Sub.Deep()"), 1 + ticks);  // new sub-table sees the kept module
    EXPECT_TRUE(Eval<bool>("HeldTick == Counter.Tick and Holder.fn == Counter.Tick"));
    EXPECT_TRUE(Eval<bool>("Holder[Counter.Tick] == 'key'"));

    Frames(2);  // the handler Beat.Update holds now runs the new code
    EXPECT_EQ(Eval<int>("Counter.count"), ticks + 2 * 10);
    // Tick raises calls and Calls returns it; if the new functions had separate copies, the two
    // frames just run would not show here.
    EXPECT_EQ(Eval<int>("Counter.Calls()"), ticks + 2);  // the upvalue was kept and is shared
    EXPECT_EQ(Eval<int>("Beat.Update.count"), 2);        // the routine ticker and Counter.Tick, no duplicate
}

TEST_F(Reload, InstancesOfTheModulesClassesSeeTheNewMethods) {
    WriteScript("Shape.lua", R"(
local Shape = {}
Shape.__index = Shape
function Shape.New(w) return setmetatable({ w = w }, Shape) end
function Shape:Area() return self.w end
local Square = setmetatable({}, { __index = Shape })
Square.__index = Square
function Square.New(w) return setmetatable({ w = w }, Square) end
Shape.Square = Square
return Shape
)");
    // Box and Sq find their methods through the metatables they got at creation; a reload that
    // merely put new tables into package.loaded would leave both on the old code.
    Boot("local Shape = require('Shape') Box = Shape.New(3) Sq = Shape.Square.New(4)");
    WriteScript("Shape.lua", R"(
local Shape = {}
Shape.__index = Shape
function Shape.New(w) return setmetatable({ w = w }, Shape) end
function Shape:Area() return self.w * 10 end
local Square = setmetatable({}, { __index = Shape })
Square.__index = Square
function Square.New(w) return setmetatable({ w = w }, Square) end
function Square:Name() return "square" .. self:Area() end
Shape.Square = Square
return Shape
)");
    ASSERT_TRUE(ScriptKit::ScriptReloader::Reload(lua(), "Shape"));
    EXPECT_EQ(Eval<int>("Box:Area()"), 30);
    // Name is new on Square, and its Area call goes on to Shape, where 4 * 10 gives the 40.
    EXPECT_EQ(Eval<std::string>("Sq:Name()"), "square40");
    EXPECT_TRUE(Eval<bool>("getmetatable(Sq) == require('Shape').Square"));
}

TEST_F(Reload, OnReloadMigratesFromTheOldVersion) {
    WriteScript("Counter.lua", kCounterV1);
    Boot(kMain);
    Frames(2);
    const int ticks = Eval<int>("Counter.count");
    std::string v2 = kCounterV2;
    // rfind, because M.Sub.Deep also contains the text "return M" and the hook must go before the
    // final one.
    v2.insert(v2.rfind("return M"),
              "function M.OnReload(old) M.history = { from = old.Version(), count = old.count, "
              "hadOld = old.Old ~= nil } end\n");
    WriteScript("Counter.lua", v2);
    ASSERT_TRUE(ScriptKit::ScriptReloader::Reload(lua(), "Counter"));
    // The table passed as old still has the first version's functions, even Old, which the second
    // version drops.
    EXPECT_EQ(Eval<int>("Counter.history.from"), 1);
    EXPECT_EQ(Eval<int>("Counter.history.count"), ticks);
    EXPECT_TRUE(Eval<bool>("Counter.history.hadOld"));
}

TEST_F(Reload, AFailedReloadLeavesEveryValueAsItWas) {
    struct Case {
        const char* what;
        std::string text;
        const char* logged;
    };
    const std::string v2 = kCounterV2;
    const std::string body = v2.substr(0, v2.rfind("return M"));
    const Case cases[] = {
        {"syntax error", body + "function M.Broken( return M\n", "Counter.lua:10:"},
        {"runtime error", "Leaked = true\n" + body + "M.settings.speed = nil + 1\nreturn M\n",
         "Counter.lua:11:"},
        {"error in OnReload", body + "function M.OnReload() error('migration broke') end\nreturn M\n",
         "migration broke"},
    };
    WriteScript("Counter.lua", kCounterV1);
    Boot(kMain);
    Frames(3);
    const int ticks = Eval<int>("Counter.count");
    Run("Before = { tick = Counter.Tick, old = Counter.Old, settings = Counter.settings }");
    auto log = RecordLog();
    // One log records all the cases, so the count of failure messages must grow by one each round.
    std::size_t failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteScript("Counter.lua", c.text);
        EXPECT_FALSE(ScriptKit::ScriptReloader::Reload(lua(), "Counter"));
        EXPECT_EQ(zebtest::CountRecords(*log, "Reload of Assets/Lua/Counter.lua failed"), ++failures);
        EXPECT_EQ(zebtest::CountRecords(*log, c.logged), 1u);
        EXPECT_TRUE(Eval<bool>(
            "Counter.Tick == Before.tick and HeldTick == Before.tick and Holder.fn == Before.tick"));
        // The runtime-error case sets Leaked before it fails, so a global written by the failed
        // run must not remain either.
        EXPECT_TRUE(Eval<bool>("Counter.Old == Before.old and Counter.Sub == nil and Leaked == nil"));
        EXPECT_TRUE(Eval<bool>("Counter.settings == Before.settings and Counter.settings.extra == nil"));
        // A swap of held functions would change Before.tick too, and the comparisons above would
        // still pass; the version number would give it away.
        EXPECT_EQ(Eval<int>("Counter.Version()"), 1);
    }
    Frames(1);
    EXPECT_EQ(Eval<int>("Counter.count"), ticks + 1);  // the old code still runs
    WriteScript("Counter.lua", kCounterV2);
    EXPECT_TRUE(ScriptKit::ScriptReloader::Reload(lua(), "Counter"));
    Frames(1);
    // One frame of the old step and one of the new: 1 + 10.
    EXPECT_EQ(Eval<int>("Counter.count"), ticks + 11);
}

}  // namespace
