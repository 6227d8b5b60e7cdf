// The script surface of the path subsystem, driven by Lua as a game would.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "PathTestUtil.h"
#include "PathWorldTest.h"
#include "path/AStarAgent.h"
#include "path/AStarFollow.h"
#include "path/Tilemap.h"
#include "path/bind_path.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/engine/BindEngine.h"

namespace {

using namespace Pathwright;
using pathtest::PathWorldTest;

// The sample's scripts, and the bootstrap that ships with the runtime.
std::optional<std::string> ReadSampleScript(std::string_view name) {
    // The sample folder is tried before the runtime folder, so a script found in both is taken
    // from the sample.
    for (const char* root : {ZEB_SOURCE_DIR "/content/sample/Assets/Lua/", ZEB_SOURCE_DIR "/runtime/lua/"}) {
        std::ifstream in(std::string(root) + std::string(name) + ".lua", std::ios::binary);
        if (in) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An empty result tells the Lua state that no such script exists, which is different from an
    // empty script.
    return std::nullopt;
}

// A started Lua state with the path bindings, and an agent the scripts see as `agent`.
class BindPathTest : public PathWorldTest {
  protected:
    void SetUp() override {
        PathWorldTest::SetUp();
        lua.SetScriptReader(ReadSampleScript);
        // Errors reported by the Lua state are collected here, so a test can check at its end that
        // none came up on the way.
        lua.SetErrorReporter([this](const std::string& m, const std::string&) { reported.push_back(m); });
        // The bindings are registered before Start. The flag is read here, so a fixture that wants
        // the engine classes has to set it before SetUp runs.
        if (withEngine) engine::lua::BindEngine(lua.binder());
        BindPath(lua.binder());
        lua.Start();
        walker = engine::GameObject::Create("walker");
        agent = walker->AddComponent<AStarAgent>();
        SetGlobal("agent", agent);
        // LuaState::Call wants the name of a function. This one returns the global in which Eval
        // leaves its result.
        Run("function __get() return __result end");
    }

    template <class T>
    void SetGlobal(const char* name, T* object) {
        // PushValue leaves the object on the Lua stack and lua_setglobal pops it, so the stack
        // ends as it began.
        engine::lua::PushValue(lua.Raw(), object);
        lua_setglobal(lua.Raw(), name);
    }
    void Run(const std::string& code) { lua.DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& expression) {
        // The text is pasted behind an assignment, so it has to be an expression; statements go
        // through Run.
        Run("__result = " + expression);
        return lua.Call<R>("__get").value();
    }
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const engine::lua::ScriptError& e) {
            return e.what();
        }
        // ADD_FAILURE doesn't leave the function, so an empty string is returned, in which the
        // caller's search for a message fails too.
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }

    bool withEngine = false;  // the engine's own classes (GameObject, ...) for scripts too
    engine::lua::LuaState lua;
    std::vector<std::string> reported;
    engine::GameObject* walker = nullptr;
    AStarAgent* agent = nullptr;
};

// Builds a 4x3 grid with a wall at x = 2 in rows 0 and 1, leaving a gap in row 2. The names are
// global on purpose: later chunks and Eval pick up grid, path and state from here.
constexpr const char* kBuildGrid = R"(
    grid = Pathwright.Grid3di.New(4, 3, 1)
    grid.BorderCode = 99
    grid:ParseLayerFromString("..#." .. "..#." .. "....", {["."] = 1, ["#"] = 99}, 0)
    agent.map = grid
    agent.ownPosition = Pathwright.Vec3df.New(0, 0, 0)
    path = Pathwright.Vec3diList.New()
    state = agent:FindPath(Pathwright.Vec3di.New(3, 0, 0), path, false)
)";

TEST_F(BindPathTest, ScriptBuildsAGridFromATableLookupAndFindsAPathIntoAList) {
    Run(kBuildGrid);
    EXPECT_EQ(Eval<int>("state"), static_cast<int>(SearchState::SUCCEEDED));
    EXPECT_TRUE(Eval<bool>("state == Pathwright.SearchState.SUCCEEDED"));
    // Two moves down, three across and two up make seven moves, hence eight cells with both ends.
    EXPECT_EQ(Eval<int>("path.Count"), 8);
    EXPECT_EQ(Eval<std::string>("tostring(path:get_Item(0))"), "Vec3di(0, 0, 0)");
    // Packs x and y into one number, so 30 stands for the cell (3, 0).
    EXPECT_EQ(Eval<int>("path:get_Item(7).x * 10 + path:get_Item(7).y"), 30);
    EXPECT_EQ(Eval<int>("path:get_Item(4).y"), 2) << "around the wall through the bottom row";
    EXPECT_EQ(agent->map->get_Item(2, 1, 0), 99) << "the script's grid is the agent's";
    EXPECT_EQ(agent->map->BorderCode(), 99);
    // The count is 8, so 8 is the first index past the end; list indices start at 0, unlike Lua
    // tables.
    EXPECT_NE(ErrorOf("path:get_Item(8)").find("Vec3diList index 8 is outside 0..7"), std::string::npos);
}

TEST_F(BindPathTest, GridIndexerReadsAndWritesByFlatIndexAndByCoordinates) {
    Run(kBuildGrid);
    EXPECT_EQ(Eval<int>("grid.this[2]"), 99);
    Run("grid.this[4] = 7");
    // The flat index is x + y * 4 within the layer, so 4 is the first cell of the second row.
    EXPECT_EQ(agent->map->get_Item(0, 1, 0), 7);
    EXPECT_EQ(Eval<int>("grid.this:get(0, 1, 0)"), 7);
    Run("grid.this:set(3, 2, 0, 5)");
    // 3 + 2 * 4 = 11, the last cell of the grid.
    EXPECT_EQ(Eval<int>("grid:get_Item(11)"), 5);
    Run("grid:set_Item(1, 0, 0, 4)");
    EXPECT_EQ(Eval<int>("grid:get_Item(1, 0, 0)"), 4);
    // x = 4 is outside the row, but 4 + 0 * 4 = 4 is a valid flat index, so the call reads (0, 1),
    // which was set to 7 above.
    EXPECT_EQ(Eval<int>("grid.this:get(4, 0, 0)"), 7) << "only the flat index is checked";
    // GetAt checks the coordinates themselves and gives back the last argument when they are
    // outside. Without that argument the border code is returned, as the next line shows.
    EXPECT_EQ(Eval<int>("grid:GetAt(4, 0, 0, -1)"), -1);
    EXPECT_EQ(Eval<int>("grid:GetAt(Pathwright.Vec3di.New(9, 9, 0))"), 99);
    // With three numbers the last is the fallback and not a layer: (3, 2) exists and holds 5, so
    // the -1 isn't used.
    EXPECT_EQ(Eval<int>("grid:GetAt(3, 2, -1)"), 5);
    // The short form takes x, y and the code. The second call is outside the grid and must be
    // ignored without an error.
    Run("grid:SetAt(0, 0, 6) grid:SetAt(50, 0, 0, 6)");
    EXPECT_EQ(agent->map->get_Item(0), 6);
    EXPECT_NE(ErrorOf("return grid.this[12]").find("Grid3di"), std::string::npos);
    // The grid has a single layer, number 0, so layer 1 is refused by name.
    EXPECT_NE(ErrorOf("grid:ParseLayerFromString('..', {['.'] = 1}, 1)").find("layer 1"), std::string::npos);
}

TEST_F(BindPathTest, GridWholeOperationsAndDebugDump) {
    Run(kBuildGrid);
    // The copy is padded and not the original, which keeps its size for the calls below.
    Run("copy = Pathwright.Grid3di.New(grid) copy:PadXY(50)");
    EXPECT_EQ(Eval<std::string>("tostring(copy)"), "Grid3di(6x5x1)");
    // Padding adds one cell on each side, so 4x3 becomes 6x5; the packed number reads 6, 5, 1.
    EXPECT_EQ(Eval<int>("copy.Width * 100 + copy.Height * 10 + copy.Depth"), 651);
    // The old corner (0, 0) has moved to (1, 1) and still holds its 1; the frame around it holds
    // 50.
    EXPECT_EQ(Eval<int>("copy:get_Item(1, 1, 0)"), 1);
    // Lua has no output parameters, so the position comes back as extra results after the flag.
    // The two numbers passed in are its starting values.
    Run("found, px, py = grid:RandomPositionWithCode(99, -1, -1, 200)");
    EXPECT_TRUE(Eval<bool>("found"));
    EXPECT_EQ(Eval<int>("px"), 2) << "(2, 0) and (2, 1) hold the code";
    Run("missing, mx, my = grid:RandomPositionWithCode(42, 3, 4, 5)");
    EXPECT_FALSE(Eval<bool>("missing"));
    // No cell holds 42, so the 3 and 4 passed in are returned as they were.
    EXPECT_EQ(Eval<int>("mx * 10 + my"), 34) << "unchanged without a find";

    pathtest::CapturedLog log;
    Run("grid:ShowDebugInfo({[1] = '.', [99] = '#'})");
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[2], "0|..#.|");
    // A grid without cells must still accept Clear. The agent shares this grid, so the change is
    // visible from C++.
    Run("grid:Resize(0, 0, 0) grid:Clear()");
    EXPECT_FALSE(agent->map->HasCells());
}

TEST_F(BindPathTest, RecordsAreSharedInPlaceWithTheAgent) {
    // x is changed after the assignment, so the agent sees 4.25 only if it holds the same record
    // and not a copy.
    Run("pos = Pathwright.Vec3df.New(1.5, 2, 0) agent.ownPosition = pos pos.x = 4.25");
    EXPECT_EQ(agent->ownPosition->x, 4.25f);
    agent->ownPosition->y = -3.0f;
    EXPECT_EQ(Eval<float>("pos.y"), -3.0f);
    EXPECT_TRUE(Eval<bool>("agent.ownPosition == pos"));
    // Fits adding one half and dropping the fraction: 2.5 gives 3, -0.5 gives 0, and -1.6 becomes
    // -1.1 and then -1, where rounding to the nearest would give -2.
    EXPECT_EQ(Eval<std::string>("tostring(Pathwright.Vec3di.New(Pathwright.Vec3df.New(2.5, -0.5, -1.6)))"),
              "Vec3di(3, 0, -1)");
    // CompareXY leaves out z, so cells on different layers match; Compare in the next check does
    // not.
    EXPECT_TRUE(Eval<bool>("Pathwright.Vec3di.New(1, 2, 3):CompareXY(Pathwright.Vec3di.New(1, 2, 9))"));
    EXPECT_FALSE(Eval<bool>("Pathwright.Vec3di.New(1, 2, 3):Compare(Pathwright.Vec3di.New(1, 2, 9))"));
    EXPECT_EQ(Eval<float>("Pathwright.Vec3df.New(Vector3.New(1, 2, 3)).z"), 3.0f);
    Run("copy = Pathwright.Vec3df.New(pos) copy.x = 0");
    EXPECT_EQ(agent->ownPosition->x, 4.25f) << "New(record) makes a new record";
    Run("list = Pathwright.Vec3diList.New() cell = Pathwright.Vec3di.New(1, 1, 0) list:Add(cell) "
        "list:get_Item(0).x = 8");
    EXPECT_EQ(Eval<int>("cell.x"), 8) << "a list holds the records themselves";
    Run("list:Clear()");
    EXPECT_EQ(Eval<int>("list.Count"), 0);
    EXPECT_NE(ErrorOf("list:Add(nil)").find("nil is not a Vec3di"), std::string::npos);
}

TEST_F(BindPathTest, ScriptWalksTheAgentAndIsToldEachPoint) {
    Run(kBuildGrid);
    // The first callback may be nil. The second gets the index of each point the agent reaches.
    Run("told = {} agent:SetLuaBehaviourFunc(nil, function(i) told[#told + 1] = i end, 'walker')");
    EXPECT_EQ(agent->luaName, "walker");
    EXPECT_EQ(Eval<int>("Pathwright.SearchState.IntToEnum(3)"), 3);
    Run("agent.AgentMoveSpeed = 4 agent:Follow(path)");
    EXPECT_TRUE(Eval<bool>("agent:IsWalking()"));
    FramesUntil([&] { return !agent->IsWalking(); });
    // The path has eight points, numbered from 0. Point 0 is where the agent already stands, so
    // telling begins at 1.
    EXPECT_EQ(Eval<std::string>("table.concat(told, ',')"), "1,2,3,4,5,6,7");
    EXPECT_EQ(Eval<float>("agent.ownPosition.x"), 3.0f);
    EXPECT_EQ(Eval<float>("agent.curAimXYAnimated"), agent->curAimXY);
    EXPECT_TRUE(reported.empty());

    // FindPath starts from ownPosition, so a script that clears it has to get an error instead of
    // a search from nowhere.
    Run("agent.ownPosition = nil");
    EXPECT_NE(ErrorOf("agent:FindPath(Pathwright.Vec3di.New(0, 0, 0), path, false)").find("no ownPosition"),
              std::string::npos);
}

TEST_F(BindPathTest, ScriptDrivesAFollower) {
    auto* follow = walker->AddComponent<ZebFramework::AStarFollow>();
    SetGlobal("follow", follow);
    Run(kBuildGrid);
    Run(R"(
        follow.agent = agent
        follow.AllowDiagonals = true
        follow:BindGrid3di(grid)
        follow:SetOffset(0.5, 0)
        follow:SetPosition(Pathwright.Vec3di.New(0, 2, 0))
        follow:NavTo(Pathwright.Vec3di.New(3, 0, 0))
    )");
    // The way is (0,2), (1,2), (2,2), (3,1), (3,0). The slant past the wall end is allowed because
    // only one of its flanks is blocked; without diagonals there would be six cells.
    EXPECT_EQ(Eval<int>("#follow.solutions"), 5) << "diagonals shorten the way";
    // The solutions arrive as a Lua table counted from 1, so 5 is the last. The sum 3 + 0 * 10
    // also shows that the 0.5 offset isn't included in them.
    EXPECT_EQ(Eval<float>("follow.solutions[5].x + follow.solutions[5].z * 10"), 3.0f);
    EXPECT_TRUE(Eval<bool>("follow.agent == agent"));
    Run("follow:Stop()");
    EXPECT_EQ(Eval<int>("#follow.solutions"), 0);
    EXPECT_FALSE(agent->IsWalking());
    Run("follow.agent = nil");
    EXPECT_NE(ErrorOf("follow:NavTo(Pathwright.Vec3di.New(3, 0, 0))").find("no agent"), std::string::npos);
}

TEST_F(BindPathTest, ScriptReadsMapTextThroughTheTilemapDefinitions) {
    auto* map = engine::GameObject::Create("map")->AddComponent<Tilemap>();
    SetGlobal("map", map);
    Run(R"(
        map.width, map.height, map.gridWidth, map.gridHeight = 4, 3, 2, 1
        map.spriteDefinitions = {{code = 99, stringRep = "#"}, {code = 1, stringRep = "."}}
        grid = Pathwright.Grid3di.New(4, 3, 1)
        grid:ParseLayerFromString("..#...#.....", map.ValueLookup, 0)
        corner = map:TilePosToLocalPos(0, 0, 0)
        tile = map:LocalPosToTilePos(Vector3.New(100, -100, 0))
    )");
    ASSERT_EQ(map->spriteDefinitions.size(), 2u);
    EXPECT_EQ(map->spriteDefinitions[0].color, (engine::Color{1, 1, 1, 1})) << "white unless given";
    // The text is one run of 12 characters, cut into rows by the grid's width of 4: position 6 is
    // x = 2 in row 1.
    EXPECT_EQ(Eval<int>("grid:get_Item(2, 1, 0)"), 99);
    // The map is centred on its origin. Four tiles of width 2 span -4 to 4, so the first centre is
    // at -3; three of height 1 span 1.5 to -1.5, so the top centre is at 1.
    EXPECT_EQ(Eval<std::string>("tostring(corner)"), Eval<std::string>("tostring(Vector3.New(-3, 1, 0))"));
    // A point far outside is held to the nearest tile. Tile y grows downwards, so a large negative
    // y ends in the last row.
    EXPECT_EQ(Eval<std::string>("tostring(tile)"), "Vec3di(3, 2, 0)");
    EXPECT_EQ(Eval<std::string>("map.spriteDefinitions[2].stringRep"), ".");
    Frames(1);
    Run("map:ApplyMap(grid, 0)");
    EXPECT_TRUE(map->tiles.empty()) << "no template, no tiles";
}

TEST_F(BindPathTest, MazeDemoWalksTheWayOutAndLogsEachPoint) {
    Run(R"(
        logged = {}
        demo = require("MazeDemo").Start(agent, {width = 4, height = 3, speed = 5,
                                                 log = function(text) logged[#logged + 1] = text end})
    )");
    ASSERT_TRUE(Eval<bool>("demo ~= nil"));
    EXPECT_TRUE(agent->IsWalking());
    // A maze of 4 by 3 rooms takes 2 * 4 + 1 = 9 columns, since walls lie between and around the
    // rooms.
    EXPECT_EQ(agent->map->Width(), 9);
    FramesUntil([&] { return !agent->IsWalking(); });
    const int count = Eval<int>("demo.path.Count");
    EXPECT_EQ(Eval<int>("#demo.passed"), count - 1) << "every point after the first is told";
    // The exit is in the last column, 2 * 4 = 8, at the row of the last rooms, 2 * 3 - 1 = 5.
    EXPECT_TRUE(agent->ownPosition->Compare(Vec3df(8, 5, 0)));
    EXPECT_EQ(Eval<std::string>("logged[#logged]"), "MazeDemo: reached the exit");
    EXPECT_EQ(Eval<std::string>("logged[2]"), "MazeDemo: passed point 1 at (1, 1)");
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// As Main.lua starts the demo: the agent is added to a new object by a script.
class MazeDemoTest : public BindPathTest {
  protected:
    // The constructor runs before SetUp, in time for the flag to decide whether the engine classes
    // are bound.
    MazeDemoTest() { withEngine = true; }
};

TEST_F(MazeDemoTest, StartsOnAnAgentAScriptAddedToAnObject) {
    Run(R"(
        walkerObject = GameObject.New("maze walker")
        mazeAgent = walkerObject:AddComponent("Pathwright.AStarAgent")
        demo = require("MazeDemo").Start(mazeAgent, {width = 3, height = 2, speed = 4})
    )");
    ASSERT_TRUE(Eval<bool>("demo ~= nil"));
    EXPECT_TRUE(Eval<bool>("mazeAgent.gameObject == walkerObject")) << "an AStarAgent is a Behaviour";
    // The script made the object, so C++ looks it up by the name given there.
    auto* mazeAgent = engine::GameObject::Find("maze walker")->GetComponent<AStarAgent>();
    ASSERT_NE(mazeAgent, nullptr);
    FramesUntil([&] { return !mazeAgent->IsWalking(); });
    // The same rule for 3 by 2 rooms: column 2 * 3 = 6 and row 2 * 2 - 1 = 3.
    EXPECT_TRUE(mazeAgent->ownPosition->Compare(Vec3df(6, 3, 0)));
    EXPECT_EQ(Eval<int>("#demo.passed"), Eval<int>("demo.path.Count") - 1);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

}  // namespace
