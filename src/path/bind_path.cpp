// Script exposure of the path subsystem: one registration function per class
// family, names as the scripts know them.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "path/AStarAgent.h"
#include "path/AStarFollow.h"
#include "path/Grid3di.h"
#include "path/Tilemap.h"
#include "path/Vec3.h"
#include "path/Vec3diList.h"
#include "path/bind_path.h"
#include "platform/lua/Binder.h"

// A sprite definition crosses as a table {code =, stringRep =, sprite =, color =};
// absent fields read as 0, "", no sprite and white.
template <>
struct engine::lua::Stack<Tilemap::SpriteDefinitions> {
    // Leaves one new table on the stack. Each value is pushed above the table, which is why
    // lua_setfield finds the table at -2, and lua_setfield then pops the value again.
    static void Push(lua_State* L, const Tilemap::SpriteDefinitions& d) {
        lua_createtable(L, 0, 4);
        PushValue(L, d.code);
        lua_setfield(L, -2, "code");
        PushValue(L, d.stringRep);
        lua_setfield(L, -2, "stringRep");
        // Left out while scripts have no Sprite class to hold it.
        if (d.sprite && IsRegistered(L, &TypeOf<engine::Sprite>())) {
            PushValue(L, d.sprite);
            lua_setfield(L, -2, "sprite");
        }
        PushValue(L, d.color);
        lua_setfield(L, -2, "color");
    }
    static Tilemap::SpriteDefinitions Check(lua_State* L, int idx) {
        // Made absolute because Read pushes onto the stack: a relative index of -1 would then name
        // the pushed field instead of the table.
        idx = detail::AbsIndex(L, idx);
        detail::CheckTable(L, idx, Name());
        // Starts from the member defaults, which Read leaves alone for absent fields; this is
        // where the white colour and the code 0 come from.
        Tilemap::SpriteDefinitions d;
        Read(L, idx, "code", d.code);
        Read(L, idx, "stringRep", d.stringRep);
        Read(L, idx, "sprite", d.sprite);
        Read(L, idx, "color", d.color);
        return d;
    }
    // Looks at the Lua type only, so a table of any shape passes here and its fields are first
    // examined in Check.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::string Name() { return "sprite definition"; }

  private:
    // Copies one field into out, or leaves out unchanged when the field is nil. The final pop
    // removes the fetched value in both cases, so the stack height is the same after each call and
    // Check can read its fields one after another. lua_getfield honours an __index metamethod, so
    // a field may also come from a metatable.
    template <class V>
    static void Read(lua_State* L, int idx, const char* field, V& out) {
        lua_getfield(L, idx, field);
        if (!lua_isnil(L, -1)) out = detail::ElementAt<V>(L, -1, field);
        lua_pop(L, 1);
    }
};

namespace Pathwright {

namespace {

using engine::lua::Binder;
using engine::lua::LuaFunction;
using engine::lua::Overloads;
using engine::lua::Sig;

// Shared by both vector classes. std::to_string writes floats with six decimals, so an integer
// record reads (1, 2, 0) and a float one (1.000000, 2.000000, 0.000000).
template <class V>
std::string Triple(const V& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Scripts hold these records by reference, so assigning one to a second variable does not copy it;
// the constructor that takes a Vec3di does. Rounding from floats goes toward zero after the added
// half: 2.5 becomes 3, but -1.2 becomes -0.7 and then 0.
void BindVec3di(Binder& b) {
    b.Class<Vec3di>("Pathwright", "Vec3di",
                    "Integer grid coordinates; one record shared by everyone who holds it")
        .New<>("(0, 0, 0)")
        .New<int32_t, int32_t, int32_t>("From x, y and z")
        .New<const Vec3di&>("A new record with the same coordinates")
        .New([](const Vec3df& p) { return std::make_shared<Vec3di>(p); },
             "Rounded: each component + 0.5, truncated toward zero")
        .Field("x", &Vec3di::x, "The x cell index")
        .Field("y", &Vec3di::y, "The y cell index")
        .Field("z", &Vec3di::z, "The z cell index")
        .Method("Compare", &Vec3di::Compare, "x, y and z equal")
        .Method("CompareXY", &Vec3di::CompareXY, "x and y equal")
        .Method("ToVec3df", &Vec3di::ToVec3df, "A new float record")
        .ToString([](const Vec3di& v) { return "Vec3di" + Triple(v); });
}

// The three-number constructor is bound with float parameters so that fractions survive.
// Coordinates from a Vec3di are converted to float, which is exact up to 2^24 in size; beyond that
// neighbours can merge, as 16777217 becomes 16777216. Compare and CompareXY use plain equality
// without a tolerance, so results of different calculations may differ although they print alike,
// and a NaN component makes them answer false.
void BindVec3df(Binder& b) {
    b.Class<Vec3df>("Pathwright", "Vec3df",
                    "Float grid coordinates; one record shared by everyone who holds it")
        .New<>("(0, 0, 0)")
        .New<float, float, float>("From x, y and z")
        .New<const Vec3df&>("A new record with the same coordinates")
        .New([](const Vec3di& p) { return std::make_shared<Vec3df>(p); }, "From integer coordinates")
        .New([](const engine::Vector3& p) { return std::make_shared<Vec3df>(p); }, "From a Vector3")
        .Field("x", &Vec3df::x, "The x part")
        .Field("y", &Vec3df::y, "The y part")
        .Field("z", &Vec3df::z, "The z part")
        .Method("Compare", &Vec3df::Compare, "x, y and z exactly equal")
        .Method("CompareXY", &Vec3df::CompareXY, "x and y exactly equal")
        .Method("ToVec3di", &Vec3df::ToVec3di, "A new integer record, rounded as New(Vec3df) rounds")
        .Method("ToVector3", &Vec3df::ToVector3, "The same point as a Vector3")
        .ToString([](const Vec3df& v) { return "Vec3df" + Triple(v); });
}

// Indices run from 0 to Count - 1, unlike Lua's own arrays, so a script loops from 0. Add stores
// the given record and not a copy: adding one record twice and then changing its x changes both
// entries. Values and Assign are not bound; the wrappers for FindPath and Follow below use them to
// cross between shared records and plain cells.
void BindVec3diList(Binder& b) {
    b.Class<Vec3diList>("Pathwright", "Vec3diList", "Cells of a path, counted from 0")
        .New<>("An empty list of cell positions")
        .Property("Count", &Vec3diList::Count, "Number of positions")
        .Method("get_Item", &Vec3diList::get_Item, "The shared record at an index from 0")
        .Method("Add", &Vec3diList::Add, "Appends the record itself")
        .Method("Clear", &Vec3diList::Clear, "Removes every position")
        .ToString([](const Vec3diList& l) { return "Vec3diList(" + std::to_string(l.Count()) + ")"; });
}

// FindPath's answer reaches scripts as one of these values, so a new enumerator needs a row here
// to have a name in scripts.
void BindSearchState(Binder& b) {
    b.Enum<SearchState>("Pathwright", "SearchState",
                        {{"NOT_INITIALISED", SearchState::NOT_INITIALISED},
                         {"SEARCHING", SearchState::SEARCHING},
                         {"SUCCEEDED", SearchState::SUCCEEDED},
                         {"FAILED", SearchState::FAILED}},
                        "State of an A* search");
}

// (ok, px, py): px and py are the drawn cell, or the given values when no cell was found.
std::tuple<bool, int32_t, int32_t> RandomPositionWithCode(const Grid3di& grid, int32_t code, int32_t px,
                                                          int32_t py, int32_t maxretries) {
    // The parameters px and py are local copies that the call overwrites, and they go back as
    // extra results because a Lua number cannot be changed in place. The call is its own statement
    // so that both are final before the tuple is built.
    const bool found = grid.RandomPositionWithCode(code, px, py, maxretries);
    return {found, px, py};
}

// Sig names the exact signature wanted, since a pointer to an overloaded member is ambiguous on
// its own. The number of arguments matters to callers: in the three-number GetAt and SetAt the
// third number is the border value or the code, not z, so another layer needs the four-number
// form. In a grid of width 4 and height 3 the cell (1, 2, 0) has flat index 1 + 4 * 2 = 9. The
// indexer checks only that flat index, so x = 5 in row 0 reaches index 5, which is cell (1, 1, 0).
// Width, Height and Depth have no setter; Resize and CopyFrom are among the methods that change
// them.
void BindGrid3di(Binder& b) {
    b.Class<Grid3di>("Pathwright", "Grid3di",
                     "Integer cell codes in x, y and z; the border code is impassable")
        .New<>("No cells")
        .New<const Grid3di&>("Extents, cells and border code of another grid; cell size 1")
        .New<int32_t, int32_t, int32_t>("width, height, depth, zero-filled")
        .Indexer(Sig<int32_t(int32_t, int32_t, int32_t) const>(&Grid3di::get_Item),
                 Sig<void(int32_t, int32_t, int32_t, int32_t)>(&Grid3di::set_Item),
                 "By x, y, z: only the flat index is checked")
        .Indexer(Sig<int32_t(int32_t) const>(&Grid3di::get_Item),
                 Sig<void(int32_t, int32_t)>(&Grid3di::set_Item),
                 "By flat index x + width * (y + height * z)")
        .Method("Clear", &Grid3di::Clear, "Every cell to 0")
        .Method("Resize", &Grid3di::Resize, "Discards the cells; zero-filled when all extents are positive")
        .Method("CopyFrom", &Grid3di::CopyFrom, "Extents, cells and border code; keeps the cell size")
        .Method("PadXY", &Grid3di::PadXY, "A frame of border_code cells around every layer")
        .Method("ParseLayerFromString", &Grid3di::ParseLayerFromString,
                "(text, {character = code}, z): one character per cell, row by row")
        .Method("RandomPositionWithCode", &RandomPositionWithCode,
                "(code, px, py, maxretries) -> found, px, py; draws x, then y, in layer 0")
        .Method("GetAt",
                Overloads(Sig<int32_t(const Vec3di&) const>(&Grid3di::GetAt),
                          Sig<int32_t(int32_t, int32_t, int32_t, int32_t) const>(&Grid3di::GetAt),
                          Sig<int32_t(int32_t, int32_t, int32_t) const>(&Grid3di::GetAt)),
                "(pos), (x, y, z, border_value) or (x, y, border_value): a border value outside the grid")
        .Method("SetAt",
                Overloads(Sig<void(int32_t, int32_t, int32_t, int32_t)>(&Grid3di::SetAt),
                          Sig<void(int32_t, int32_t, int32_t)>(&Grid3di::SetAt)),
                "(x, y, z, code) or (x, y, code): writes past the end are ignored")
        .Method("ShowDebugInfo", &Grid3di::ShowDebugInfo, "({code = character}): layer 0 to the debug log")
        .Field("cellSize", &Grid3di::cellSize, "Scene length of a cell side")
        .Property("Width", &Grid3di::Width, "Cells along x")
        .Property("Height", &Grid3di::Height, "Cells along y")
        .Property("Depth", &Grid3di::Depth, "Cells along z")
        .Property("BorderCode", &Grid3di::BorderCode, &Grid3di::SetBorderCode,
                  "Code read for cells outside the grid")
        .ToString([](const Grid3di& g) {
            return "Grid3di(" + std::to_string(g.Width()) + "x" + std::to_string(g.Height()) + "x" +
                   std::to_string(g.Depth()) + ")";
        });
}

// Adapts the search, which works on plain cells, to the script's list of shared records. The list
// is refilled whatever state comes back, so its former contents are lost even when no path was
// found; if the search throws, Assign is not reached and the list stays as it was. Leaving out
// allowDiagonals means false.
SearchState FindPathInto(AStarAgent& agent, const Vec3di& end, Vec3diList& solution,
                         std::optional<bool> allowDiagonals) {
    std::vector<Vec3di> cells;
    const SearchState state = agent.FindPath(end, cells, allowDiagonals.value_or(false));
    solution.Assign(cells);
    return state;
}

// Lets scripts leave out the names and luaName: a nil becomes an empty array or an empty string
// before the agent sees it.
void SetLuaBehaviourFunc(AStarAgent& agent, std::optional<std::vector<std::string>> funcNameArr,
                         LuaFunction func, std::optional<std::string> luaName) {
    agent.SetLuaBehaviourFunc(funcNameArr.value_or(std::vector<std::string>{}), std::move(func),
                              luaName.value_or(""));
}

// FindPath and SetLuaBehaviourFunc are bound through the wrappers above, and Follow through a
// lambda, because their script arguments differ from the C++ ones. Follow hands over a copy of the
// cells, so changing the list or its records afterwards does not redirect a walk that has begun.
// The usual order in a script is to set map and ownPosition, call FindPath, and pass the filled
// list to Follow, which wants at least two cells. The Static entries belong to the class and need
// no agent.
void BindAStarAgent(Binder& b) {
    b.Class<AStarAgent, engine::Behaviour>("Pathwright", "AStarAgent",
                                           "Finds paths on its grid and walks them, one step per frame")
        .Method("FindPath", &FindPathInto,
                "(end, solution, allowDiagonals) -> SearchState: solution gets every cell from ownPosition "
                "to end")
        .Method(
            "Follow", [](AStarAgent& a, const Vec3diList& solution) { a.Follow(solution.Values()); },
            "Walks the cells (2 or more); stops the current walk first")
        .Method("Stop", &AStarAgent::Stop, "Ends the walk where the agent is")
        .Method("IsWalking", &AStarAgent::IsWalking, "Whether a walk is under way")
        .Method("SetLuaBehaviourFunc", &SetLuaBehaviourFunc,
                "(names, function(index), luaName): the function is told each path index passed")
        .Static("TestFunction", &AStarAgent::TestFunction, "Diagnostic search on a fixed map, logged")
        .Static("LuaCall", &AStarAgent::LuaCall, "(func, n): func(n) while its state lives")
        .Static("Angle", &AStarAgent::Angle, "(a, b): degrees between them, negative when (a x b).z < 0")
        .Static("Wrap360", &AStarAgent::Wrap360, "One correction into -360..360 each way")
        .Field("ownPosition", &AStarAgent::ownPosition, "Grid coordinates, written in place while walking")
        .Field("map", &AStarAgent::map, "The grid it searches")
        .Field("curAimXY", &AStarAgent::curAimXY, "Target heading in degrees")
        .Field("curAimXYAnimated", &AStarAgent::curAimXYAnimated, "Displayed heading in degrees")
        .Field("aimXYAnimationSpeed", &AStarAgent::aimXYAnimationSpeed, "Degrees per second")
        .Field("AgentMoveSpeed", &AStarAgent::AgentMoveSpeed,
               "A walk of N cells takes N / AgentMoveSpeed seconds")
        .Field("luaFunc", &AStarAgent::luaFunc,
               "f(i) is told the index of each new path cell the walk reaches")
        .Field("luaName", &AStarAgent::luaName, "The script name the walk reports under");
}

void BindAStarFollow(Binder& b) {
    using ZebFramework::AStarFollow;
    // Grid y runs along scene z here: with a cellSize of 2, gridToPos turns cell (3, 5) into x = 6
    // and z = 10, keeping the current height. The second argument of SetOffset is likewise added
    // to z. Two speeds are within a script's reach, and only the agent's AgentMoveSpeed sets the
    // pace of the walk; moveSpeed is just stored.
    b.Class<AStarFollow, engine::Behaviour>("ZebFramework", "AStarFollow",
                                            "Moves its object along an AStarAgent's walk")
        .Method("BindGrid3di", &AStarFollow::BindGrid3di, "Sets the agent's map")
        .Method("SetPosition", &AStarFollow::SetPosition,
                "Puts the agent on a cell and places the object there")
        .Method("NavTo", &AStarFollow::NavTo, "Finds a path to the cell and walks it")
        .Method("Stop", &AStarFollow::Stop, "Ends the walk where the object is")
        .Method("SetOffset", &AStarFollow::SetOffset, "(x, y): added to scene x and z")
        .Field("agent", &AStarFollow::agent, "The agent that finds the path")
        .Field("moveSpeed", &AStarFollow::moveSpeed,
               "A speed for scripts to keep (default 1); the walk reads the agent's speed")
        .Field("AllowDiagonals", &AStarFollow::AllowDiagonals, "Whether paths may step diagonally")
        .Field("CalY", &AStarFollow::CalY, "Take the height from the \"Terrian\" layer below")
        .Field("zoneId", &AStarFollow::zoneId, "A zone number for scripts to keep; the walk does not read it")
        .Field("solutions", &AStarFollow::solutions, "The last path as Vector3(x, 0, y)")
        .Field("offset", &AStarFollow::offset, "Added to the scene x and z of the placed position")
        .Field("curPath", &AStarFollow::curPath, "The last path found, as grid cells")
        .Method("gridToPos", &AStarFollow::gridToPos,
                "(cell): the scene point (x * cellSize, current local y, y * cellSize)");
}

void BindTilemap(Binder& b) {
    // A script that reads spriteDefinitions gets tables built by the Stack specialisation above.
    // Changing one of them does not reach the component: the script must alter its copy and assign
    // the whole array back, and the tiles pick up the change at their next refresh.
    auto tilemap = b.Class<Tilemap, engine::Behaviour>(
        "", "Tilemap",
        "One grid layer shown as tiles, a sprite per cell code; spriteDefinitions is "
        "an array of {code, stringRep, sprite, color}, read as a copy, assigned whole");
    // ValueLookup looks like a field but is built from the definitions on every read, so a script
    // that parses several layers does better to read it once. LocalPosToTilePos answers an edge
    // tile for a point outside, so its result cannot tell whether the point was on the map.
    tilemap.Method("TilePosToLocalPos", &Tilemap::TilePosToLocalPos, "(X, Y, Z) -> Vector3; row 0 at the top")
        .Method("LocalPosToTilePos", &Tilemap::LocalPosToTilePos,
                "(Vector3) -> Vec3di, held to the rectangle")
        .Property("ValueLookup", &Tilemap::ValueLookup, "{stringRep = code} of the definitions, for map text")
        .Method("ApplyMap", &Tilemap::ApplyMap, "(grid, z): every tile takes its cell's code");
    // Binds the members that Tilemap::VisitFields lists, so a field added there reaches scripts
    // without a change here. The tiles list and spriteLookup are not in it and stay internal to
    // C++.
    tilemap.Fields();
}

}  // namespace

// Registers the coordinate records, their list and the search state first, then the grid, and last
// the components whose methods take and return them. Whether scripts have a Sprite class is looked
// up each time a sprite definition is pushed, not here, so that class may be registered after this
// call.
void BindPath(Binder& binder) {
    BindVec3di(binder);
    BindVec3df(binder);
    BindVec3diList(binder);
    BindSearchState(binder);
    BindGrid3di(binder);
    BindAStarAgent(binder);
    BindAStarFollow(binder);
    BindTilemap(binder);
}

}  // namespace Pathwright
