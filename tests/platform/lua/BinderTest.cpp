/*
 * Exercises the binder that exposes C++ classes, enumerations and containers to Lua, by running
 * small scripts against a fixed set of native types. BindFixtures registers those types into a
 * state; the scripts then call them, and results come back through assertions in Lua, through Eval
 * and ErrorOf, or through static members that native code and scripts both reach. BinderTest binds
 * one state per test and creates a global t in it, while LazyBinderTest compares states whose
 * classes are built on first use with states built up front. The static members outlive a test, so
 * whoever changes them must reset them or set them before relying on them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "LuaTestSupport.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

// The gap between 1 and 5 matters: IntToEnum(5) must succeed where IntToEnum(3) must be refused,
// so the binder cannot get away with a range check.
enum class Mode { Off = 0, On = 1, Auto = 5 };

// Has one member of each kind the binder treats differently: plain, const and enumeration fields,
// writable and const statics, overloads, and a method that throws.
struct TableView {
    int count = 0;
    std::string title = "table";
    // Being const, this binds as a read-only field, and a script's "t.id = 4" must raise an error.
    const int id = 3;
    Mode mode = Mode::Off;
    static inline int s_live = 10;
    static inline const int s_max = 99;
    // Counts destructions over the whole process, so a test zeroes it first and then reads
    // differences that show which side still owned an object.
    static inline int s_destroyed = 0;

    TableView() = default;
    explicit TableView(std::string t) : title(std::move(t)) {}
    ~TableView() { ++s_destroyed; }

    void SetCount(int n) { count = n; }
    int GetCount() const { return count; }
    // Changes count as well as returning it: after SetCount(4), Add(1, 2) returns 7 and leaves
    // count at 7.
    int Add(int a, int b) { return count += a + b; }
    std::string Describe() const { return title; }
    // A count of zero or less gives an empty string, since the loop never runs. Describe(2) on the
    // default title gives "tabletable".
    std::string Describe(int times) const {
        std::string out;
        for (int i = 0; i < times; ++i) out += title;
        return out;
    }
    // Differs from the overload above only in its argument's type, so the binder has to look at
    // the Lua value and not just at the number of arguments.
    std::string Describe(const std::string& prefix) const { return prefix + title; }
    void Fail() { throw std::runtime_error("table view failed"); }
};

// Eight cells reached by one index or by three. The three-part index reads them as a 2 by 2 by 2
// block with x varying fastest: (1, 1, 1) is 1 + 2 * (1 + 2 * 1) = 7, the last cell. Using at()
// turns an index outside the cells into an exception, which a script then sees as an error.
struct Grid {
    std::vector<int> cells = std::vector<int>(8);
    int get_Item(int i) const { return cells.at(i); }
    void set_Item(int i, int v) { cells.at(i) = v; }
    int get_Item(int x, int y, int z) const { return cells.at(x + 2 * (y + 2 * z)); }
    void set_Item(int x, int y, int z, int v) { cells.at(x + 2 * (y + 2 * z)) = v; }
};

// Derives from engine::Object, so a script's handle can outlive the node and read as null once the
// node is deleted, unlike TableView, which scripts hold through shared_ptr.
struct Node : engine::Object {
    explicit Node(std::string n) : Object(std::move(n)) {}
    int hits = 0;
    void Hit() { ++hits; }
};
// Adds one method of its own, so a script that can call Power on an object received as a Node*
// proves the handle took the dynamic type.
struct SpecialNode : Node {
    using Node::Node;
    int Power() const { return 9; }
};

// Native code that hands objects to scripts and keeps what scripts give it.
struct Registry {
    // Not owned. Tests point it at nodes on their own stack, so it has to be cleared before a
    // later test could read it.
    static inline Node* node = nullptr;
    // The native side's share of an object; while it is set, a script dropping its last reference
    // does not destroy the view.
    static inline std::shared_ptr<TableView> kept;
    static Node* GetNode() { return node; }
    static void Keep(std::shared_ptr<TableView> t) { kept = std::move(t); }
    static std::shared_ptr<TableView> Make() { return std::make_shared<TableView>("native"); }
    static int HitsOf(Node& n) { return n.hits; }
    // The cast looks at the object's real type, so it is true for a SpecialNode handed over as a
    // Node*; a null pointer gives false.
    static bool IsSpecial(const Node* n) { return dynamic_cast<const SpecialNode*>(n) != nullptr; }
    static int PowerOf(const SpecialNode& n) { return n.Power(); }
    // Takes a Ref, which may be empty, where HitsOf takes a reference. A destroyed node or nil is
    // therefore accepted here and answers true, while HitsOf raises an error for a destroyed one.
    static bool IsNullRef(engine::Ref<Node> r) { return !r; }
};

// Static functions whose parameters and results cover the containers the binder converts to and
// from Lua tables, strings and multiple results.
struct Converter {
    static inline lua_State* running = nullptr;  // the thread marked for the crash handler
    static std::vector<int> Doubled(const std::vector<int>& v) {
        std::vector<int> out;
        for (int x : v) out.push_back(2 * x);
        return out;
    }
    // A missing key gives -1, so a test can tell "not found" from a failed conversion, which
    // raises an error before this runs.
    static int Lookup(const std::map<char, int>& m, char c) { return m.count(c) ? m.at(c) : -1; }
    // Characters without an entry become "?", so one result shows both the keys that survived the
    // conversion and those that are absent.
    static std::string Spell(const std::unordered_map<char, std::string>& m, const std::string& word) {
        std::string out;
        for (char c : word) out += m.count(c) ? m.at(c) : "?";
        return out;
    }
    // The braces pick the iterator-pair constructor, since reverse iterators do not convert to int
    // and so cannot form a list of elements. A list going in and a deque coming out cover two
    // further sequence types.
    static std::deque<int> Reversed(const std::list<int>& l) { return {l.rbegin(), l.rend()}; }
    // Two digits per byte, high half first: 'A' is 0x41 and gives "41". A byte of 0 still gives
    // "00", so bytes lost from the input show in the length.
    static std::string Hex(const std::vector<std::uint8_t>& bytes) {
        std::string out;
        for (auto b : bytes) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
        return out;
    }
    // The zero in the middle shows whether the result is pushed with its length; treated as a C
    // string it would end after the first byte.
    static std::vector<std::uint8_t> Raw() { return {'a', 0, 'b'}; }
    // Passes an empty optional through unchanged, so nil in gives nil out, and 1 gives 2.
    static std::optional<int> Next(std::optional<int> v) {
        return v ? std::optional<int>(*v + 1) : std::nullopt;
    }
    // A tuple arrives in Lua as separate results, "local n, s = Converter.Pair()", not as a table.
    static std::tuple<int, std::string> Pair() { return {4, "four"}; }
    static std::unordered_map<std::string, std::array<int, 2>> Table() { return {{"k", {1, 2}}}; }
};

// Registers the shared types into one binder. Several states are bound through this same function,
// and tests rely on their members then being alike, so a change here reaches the expected error
// texts, the listings and the reference document below.
void BindFixtures(Binder& b) {
    b.Class<TableView>("ZebFramework", "TableView", "A virtualized list")
        .New<>("An empty view")
        .New<std::string>()
        .Method("SetCount", &TableView::SetCount, "Sets the number of cells")
        .Method("GetCount", &TableView::GetCount)
        .Method("Add", &TableView::Add)
        .Method("Describe", Overloads(Sig<std::string() const>(&TableView::Describe),
                                      Sig<std::string(int) const>(&TableView::Describe),
                                      Sig<std::string(const std::string&) const>(&TableView::Describe)))
        .Method("Twice", [](TableView& t, int n) { return 2 * n + t.count; })
        .Method("Fail", &TableView::Fail)
        .Property("Count", &TableView::GetCount, &TableView::SetCount, "The cell count")
        .Property("Title", [](const TableView& t) { return t.title; })
        .Field("count", &TableView::count)
        .Field("id", &TableView::id)
        .Field("mode", &TableView::mode)
        .StaticField("s_live", &TableView::s_live, "Read live")
        .StaticField("s_max", &TableView::s_max)
        .StaticProperty("Doubled", [] { return TableView::s_live * 2; })
        .Constant("Version", 2)
        .Enum<Mode>("Mode", {{"Off", Mode::Off}, {"On", Mode::On}, {"Auto", Mode::Auto}});
    // Sig names one signature, because the address of an overloaded member is ambiguous without
    // it. A setter's last parameter is the value: set_Item(1, 1, 1, 77) has three indices and
    // writes 77.
    b.Class<Grid>("Pathwright", "Grid3di")
        .New<>()
        .Indexer(Sig<int(int) const>(&Grid::get_Item), Sig<void(int, int)>(&Grid::set_Item))
        .Indexer(Sig<int(int, int, int) const>(&Grid::get_Item),
                 Sig<void(int, int, int, int)>(&Grid::set_Item));
    // An empty module name puts the class among the globals. With no New given, scripts cannot
    // create a Node and only receive those native code hands out.
    b.Class<Node>("", "Node")
        .Method("Hit", &Node::Hit)
        .Field("hits", &Node::hits)
        .Property("name", [](const Node& n) { return n.name(); });
    // Naming Node as the base is what gives scripts Hit, hits and name on a SpecialNode and lets
    // one be passed where a Node is expected.
    b.Class<SpecialNode, Node>("", "SpecialNode").Method("Power", &SpecialNode::Power);
    // The dotted module name makes nested tables, so the class is reached as A.B.Registry.
    b.Class<Registry>("A.B", "Registry")
        .Static("GetNode", &Registry::GetNode)
        .Static("Keep", &Registry::Keep)
        .Static("Make", &Registry::Make)
        .Static("HitsOf", &Registry::HitsOf)
        .Static("IsSpecial", &Registry::IsSpecial)
        .Static("PowerOf", &Registry::PowerOf)
        .Static("IsNullRef", &Registry::IsNullRef);
    b.Class<Converter>("", "Converter")
        .Static("Doubled", &Converter::Doubled)
        .Static("Lookup", &Converter::Lookup)
        .Static("Spell", &Converter::Spell)
        .Static("Reversed", &Converter::Reversed)
        .Static("Hex", &Converter::Hex)
        .Static("Raw", &Converter::Raw)
        .Static("Next", &Converter::Next)
        .Static("Pair", &Converter::Pair)
        .Static("Table", &Converter::Table)
        // Lambdas without captures take the thunk that reads no candidate.
        .Static("Scaled", [](double x, int n) { return x * n; })
        .Static("Refuses", [](int) -> int { throw std::runtime_error("refused"); })
        .Static("MarkRunning", [] { Converter::running = engine::lua::RunningScriptThread(); });
    // Binds the same C++ enumeration a second time under other names and without Auto, so the set
    // of accepted values belongs to the binding and not to the C++ type.
    b.Enum<Mode>("ZebFramework", "ESocketState", {{"Closed", Mode::Off}, {"Connected", Mode::On}});
}

// Gives each test a bound state with a default TableView in the global t. The view starts with
// count 0 and title "table", the values the scripts below compute from.
class BinderTest : public LuaTest {
  protected:
    // The order counts: the base set-up comes first, and the script that creates t needs TableView
    // to be registered already.
    void SetUp() override {
        LuaTest::SetUp();
        BindFixtures(binder);
        Run("t = ZebFramework.TableView.New()");
    }
    // The statics outlast the test. A node left here would point at a destroyed local, and a kept
    // view would be released during some later test and disturb its count of destructions.
    void TearDown() override {
        Registry::node = nullptr;
        Registry::kept.reset();
    }
};

// A class with a module name must not leak into the globals, hence TableView == nil beside Node ~=
// nil, and New exists only for classes that registered a constructor.
TEST_F(BinderTest, RegistersIntoModulesAndGlobalsWithNewOnlyWhereGiven) {
    Run(R"(
        assert(type(ZebFramework.TableView) == "table" and type(Pathwright.Grid3di) == "table")
        assert(type(A.B.Registry.GetNode) == "function")
        assert(Node ~= nil and TableView == nil)
        assert(ZebFramework.TableView.New ~= nil and Node.New == nil and A.B.Registry.New == nil)
        assert(ZebFramework.TableView.New("named"):Describe() == "named")
        assert(ZebFramework.TableView.Version == 2)
    )");
}

// The numbers build on each other: count is 4, Add(1, 2) makes it 7, and Twice(5) is 2 * 5 + 7 =
// 17. Describe is then chosen by no argument, by a number and by a string.
TEST_F(BinderTest, CallsMethodsAndChoosesOverloadsByCountAndType) {
    Run(R"(
        t:SetCount(4)
        assert(t:GetCount() == 4 and t:Add(1, 2) == 7 and t:Twice(5) == 17)
        assert(t:Describe() == "table")
        assert(t:Describe(2) == "tabletable")
        assert(t:Describe("my ") == "my table")
        assert(ZebFramework.TableView.GetCount(t) == 7)  -- through the class table
    )");
}

// Each message has to name the full class, the member and the offending argument. "t.SetCount(5)",
// with a dot, passes 5 as self, so it is reported as self and not as argument 1. Lookup asks only
// for 'a' but fails on the entry under 'b', because the whole table is converted before the call.
TEST_F(BinderTest, ErrorsNameClassMemberAndArgument) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"t:SetCount('x')",
         "test:1: ZebFramework.TableView.SetCount: argument 1: number expected, got string"},
        {"t:SetCount()", "ZebFramework.TableView.SetCount: argument 1: number expected, got no value"},
        {"t.SetCount(5)",
         "ZebFramework.TableView.SetCount: self: ZebFramework.TableView expected, got number"},
        {"t:Twice('x')", "test:1: ZebFramework.TableView.Twice: argument 1: number expected, got string"},
        {"t.Twice(5)", "ZebFramework.TableView.Twice: self: ZebFramework.TableView expected, got number"},
        {"Converter.Scaled(1, {})", "test:1: Converter.Scaled: argument 2: number expected, got table"},
        {"Converter.Refuses(1)", "test:1: Converter.Refuses: refused"},
        {"t:SetCount(1e20)", "SetCount: argument 1: 1e+20 is out of range for integer"},
        {"Converter.Doubled({1, 'two'})",
         "Converter.Doubled: argument 1: element 2: number expected, got string"},
        {"Converter.Lookup({a = 1, b = 'x'}, 'a')",
         "Converter.Lookup: argument 1: value: number expected, got string"},
        {"Converter.Lookup({ab = 1}, 'a')",
         "argument 1: key: one-character string expected, got 2 characters"},
        {"A.B.Registry.HitsOf(t)",
         "A.B.Registry.HitsOf: argument 1: Node expected, got ZebFramework.TableView"},
        {"t.count = 'many'", "test:1: ZebFramework.TableView.count: value: number expected, got string"},
        {"t.id = 4", "ZebFramework.TableView.id is read-only"},
        {"t.Title = 'x'", "ZebFramework.TableView.Title is read-only"},
        {"t.nothing = 1", "ZebFramework.TableView has no member 'nothing'"},
        {"ZebFramework.TableView.s_max = 1", "ZebFramework.TableView.s_max is read-only"},
        {"ZebFramework.TableView.s_typo = 1", "ZebFramework.TableView has no static member 's_typo'"},
        {"t:Describe(true)",
         "Describe: no overload takes (boolean); candidates: () -> string; (integer) -> string"},
        {"ZebFramework.TableView.Mode.On = 3", "enum ZebFramework.TableView.Mode is read-only"},
        // Functions and constants of a class are fixed, on the class and on instances.
        {"ZebFramework.TableView.Version = 3",
         "ZebFramework.TableView.Version is a fixed static member and cannot be assigned"},
        {"ZebFramework.TableView.New = nil", "ZebFramework.TableView.New is a fixed static member"},
        {"ZebFramework.TableView.Mode = nil", "ZebFramework.TableView.Mode is a fixed static member"},
        {"A.B.Registry.GetNode = print", "A.B.Registry.GetNode is a fixed static member"},
        {"t.SetCount = print", "ZebFramework.TableView.SetCount is a fixed member and cannot be assigned"},
    };
    // Only a part of each message is compared, so a case may leave out the position prefix or the
    // end of the text.
    for (const Case& c : cases) EXPECT_THAT(ErrorOf(c.code), HasSubstr(c.message)) << c.code;
    // After this many failed calls, an error path that left a value on the Lua stack would show up
    // here.
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
}

// Checked both through pcall, where the script catches the error, and through an uncaught error on
// the second line of a chunk, whose message must start with the caller's position, "test:2:".
TEST_F(BinderTest, NativeExceptionsBecomeLuaErrorsWithTheirMessage) {
    Run(R"(
        local ok, err = pcall(t.Fail, t)
        assert(not ok)
        assert(err:find("ZebFramework.TableView.Fail: table view failed", 1, true), err)
    )");
    EXPECT_THAT(ErrorOf("local x = 1\nt:Fail()"),
                HasSubstr("test:2: ZebFramework.TableView.Fail: table view failed"));
}

// The crash handler prints the traceback of the thread a native call runs
// on: the script's own, or the coroutine's; nothing once the script is done.
TEST_F(BinderTest, NativeCallsMarkTheirScriptThreadForTheCrashHandler) {
    // Converter::running keeps the thread seen during the call, so it can still be compared after
    // the mark itself is gone.
    Run("Converter.MarkRunning()");
    EXPECT_EQ(Converter::running, state.Raw());
    // The coroutine is a global so that it stays reachable and its thread can be fetched from the
    // stack below. Its thread differs from the state's main one, which is what the comparison
    // checks.
    Run("co = coroutine.create(function() Converter.MarkRunning() end) assert(coroutine.resume(co))");
    lua_getglobal(state.Raw(), "co");
    EXPECT_EQ(Converter::running, lua_tothread(state.Raw(), -1));
    lua_pop(state.Raw(), 1);
    // No script is running at this point, so the mark must be empty, even though the last marked
    // call ran inside a coroutine.
    EXPECT_EQ(engine::lua::RunningScriptThread(), nullptr);
    Run("Converter.MarkRunning()");  // the coroutine's mark was taken down
    EXPECT_EQ(Converter::running, state.Raw());
}

// Property, field and getter all reach the same native count, so a write through one must be read
// through the others: Count = 12 shows in count, and count = 5 in GetCount.
TEST_F(BinderTest, PropertiesAndFieldsReadAndWriteInPlace) {
    Run(R"(
        t.Count = 12
        assert(t.count == 12 and t.Count == 12 and t.Title == "table" and t.id == 3)
        t.count = 5
        assert(t:GetCount() == 5)
        t.mode = ZebFramework.TableView.Mode.Auto
        assert(t.mode == 5)
    )");
}

// Writes go both ways, script to C++ and C++ to script. With s_live at 7 the computed Doubled
// gives 14, so neither value may be cached.
TEST_F(BinderTest, StaticFieldsAreReadAndWrittenLive) {
    TableView::s_live = 10;
    Run("ZebFramework.TableView.s_live = 42");
    EXPECT_EQ(TableView::s_live, 42);
    TableView::s_live = 7;
    EXPECT_EQ(Eval<int>("ZebFramework.TableView.s_live"), 7);
    EXPECT_EQ(Eval<int>("ZebFramework.TableView.Doubled"), 14);
    EXPECT_EQ(Eval<int>("ZebFramework.TableView.s_max"), 99);
    // The raw read must find nothing: a value stored directly in the class table would be returned
    // without asking C++ and go stale.
    EXPECT_EQ(Eval<bool>("rawget(ZebFramework.TableView, 's_live') == nil"), true);
}

// Values are ordinary Lua numbers, so they compare equal to 0, 1 and 5. IntToEnum hands back a
// known value and raises an error for 3, which no name in the enumeration has.
TEST_F(BinderTest, EnumerationsArePlainNumbersWithIntToEnum) {
    Run(R"(
        local E = ZebFramework.ESocketState
        assert(E.Closed == 0 and E.Connected == 1)
        assert(E.IntToEnum(1) == E.Connected)
        local M = ZebFramework.TableView.Mode
        assert(M.Auto == 5 and M.IntToEnum(5) == M.Auto)
    )");
    EXPECT_THAT(
        ErrorOf("ZebFramework.ESocketState.IntToEnum(3)"),
        HasSubstr("ZebFramework.ESocketState.IntToEnum: 3 is not a value of ZebFramework.ESocketState"));
}

// The class is registered under a name with a function that binds it later. Until require runs
// that function the name reads as nil, and neighbouring classes are unaffected.
TEST_F(BinderTest, OnDemandClassesAreAbsentUntilRequired) {
    int opened = 0;
    binder.OnDemand("ZebFramework", "ZebWeatherSystem", [&](Binder& b) {
        // Counts runs of the callback: two calls to require must open the class once and return
        // the same table.
        ++opened;
        struct Weather {
            int Rain() const { return 3; }
        };
        b.Class<Weather>("ZebFramework", "ZebWeatherSystem").New<>().Method("Rain", &Weather::Rain);
    });
    Run("assert(ZebFramework.ZebWeatherSystem == nil and ZebFramework.TableView ~= nil)");
    EXPECT_EQ(opened, 0);
    Run(R"(
        local W = require("ZebFramework.ZebWeatherSystem")
        assert(W == ZebFramework.ZebWeatherSystem and W.New():Rain() == 3)
        assert(require("ZebFramework.ZebWeatherSystem") == W)
    )");
    EXPECT_EQ(opened, 1);
}

// Equality by rawequal means one userdata per object, not an __eq that hides two of them; table
// keys need that too, since Lua compares keys by identity.
TEST_F(BinderTest, OneUserdataPerObjectSoEqualityAndTableKeysWork) {
    Node node("n1");
    Registry::node = &node;
    Run(R"(
        local a, b = A.B.Registry.GetNode(), A.B.Registry.GetNode()
        assert(rawequal(a, b))
        local seen = { [a] = "yes" }
        assert(seen[b] == "yes")
        local v = A.B.Registry.Make()
        A.B.Registry.Keep(v)
        assert(v ~= a and v ~= t)
    )");
    ASSERT_TRUE(Registry::kept);
    Run("kept = A.B.Registry.Make()");
    lua_getglobal(state.Raw(), "t");
    // Takes the shared pointer out of t and pushes it again. With t at -2 and the new value at -1,
    // both must be the same userdata, so going through C++ does not create a second one.
    Stack<std::shared_ptr<TableView>>::Push(state.Raw(), CheckShared<TableView>(state.Raw(), -1));
    EXPECT_TRUE(lua_rawequal(state.Raw(), -1, -2));
    lua_pop(state.Raw(), 2);
}

// The handle n is a global, so it survives the deletion. Afterwards the null checks, tostring and
// the Ref parameter accept it, while using a member or passing it where a live Node is needed
// raises an error.
TEST_F(BinderTest, DestroyedEngineObjectsReadAsNull) {
    auto* node = new Node("doomed");
    Registry::node = node;
    Run(R"lua(
        n = A.B.Registry.GetNode()
        n:Hit()
        assert(n.hits == 1 and n.name == "doomed" and not n:IsNull() and not Runtime.IsNull(n))
        assert(tostring(n) == "doomed (Node)")
    )lua");
    delete node;
    Registry::node = nullptr;
    Run(R"(
        assert(n:IsNull() and Runtime.IsNull(n) and Runtime.IsNull(nil))
        assert(tostring(n) == "null")
        assert(A.B.Registry.IsNullRef(n))
    )");
    EXPECT_THAT(ErrorOf("n:Hit()"), HasSubstr("Node.Hit: self: Node used after release/destroyed"));
    EXPECT_THAT(ErrorOf("local h = n.hits"), HasSubstr("Node used after release/destroyed"));
    EXPECT_THAT(ErrorOf("A.B.Registry.HitsOf(n)"),
                HasSubstr("argument 1: Node used after release/destroyed"));
    Node reborn("reborn");  // may reuse the address: must get a fresh userdata
    Registry::node = &reborn;
    Run("local r = A.B.Registry.GetNode(); assert(r.name == 'reborn' and not r:IsNull())");
}

// A Node* to a SpecialNode gets the derived class's members, and the object still serves as a
// Node. The reverse is refused: a plain Node passed to PowerOf must give an error, not a wrong
// cast.
TEST_F(BinderTest, DerivedObjectsServeWhereBasesAreExpected) {
    SpecialNode special("sp");
    Registry::node = &special;  // handed out as a Node*
    Run(R"(
        local s = A.B.Registry.GetNode()
        assert(s:Power() == 9)          -- the most derived registered class
        s:Hit()                         -- inherited method
        assert(s.hits == 1 and s.name == "sp")
        assert(A.B.Registry.HitsOf(s) == 1 and A.B.Registry.IsSpecial(s))
        assert(A.B.Registry.PowerOf(s) == 9)
    )");
    Node plain("plain");
    Registry::node = &plain;
    EXPECT_THAT(ErrorOf("A.B.Registry.PowerOf(A.B.Registry.GetNode())"),
                HasSubstr("argument 1: SpecialNode expected, got Node"));
}

// Through "this" a single key uses square brackets, and several keys need get and set, since Lua's
// brackets take just one. Index (1, 1, 1) is cell 7, so the value 77 is read back by get_Item(7).
TEST_F(BinderTest, IndexersOfferItemMethodsAndThis) {
    Run(R"(
        local g = Pathwright.Grid3di.New()
        g:set_Item(3, 30)
        assert(g:get_Item(3) == 30 and g.this[3] == 30)
        g.this[4] = 40
        assert(g:get_Item(4) == 40)
        g.this:set(1, 1, 1, 77)
        assert(g.this:get(1, 1, 1) == 77 and g:get_Item(7) == 77)
        -- Every key reaches the item methods, 1 included.
        g.this[1] = 11
        assert(g:get_Item(1) == 11 and g.this[1] == 11)
    )");
    // A fresh grid has cells 0 to 7, so 8 is the first index that at() rejects.
    EXPECT_THAT(ErrorOf("Pathwright.Grid3di.New():get_Item(8)"), HasSubstr("Pathwright.Grid3di.get_Item:"));
}

// Lua strings and tables of numbers both convert to bytes, and zero bytes survive in both
// directions. For an optional, nil and a missing argument mean the same: no value.
TEST_F(BinderTest, ConvertsContainersOptionalsAndByteStrings) {
    Run(R"(
        local d = Converter.Doubled({1, 2, 3})
        assert(#d == 3 and d[3] == 6)
        assert(Converter.Lookup({a = 1, ["#"] = 9}, "#") == 9 and Converter.Lookup({}, "z") == -1)
        assert(Converter.Hex("A\0\255") == "4100ff" and Converter.Hex({1, 2}) == "0102")
        local raw = Converter.Raw()
        assert(#raw == 3 and raw:byte(2) == 0)
        assert(Converter.Next(1) == 2 and Converter.Next(nil) == nil and Converter.Next() == nil)
        local n, s = Converter.Pair()
        assert(n == 4 and s == "four")
        assert(Converter.Table().k[2] == 2)
        local r = Converter.Reversed({1, 2, 3})
        assert(#r == 3 and r[1] == 3 and r[3] == 1)
    )");
}

// In "a1 b" the first three characters have entries and b has none, hence "alphaone_?". A key must
// be a string of one character: the number 7 is refused and not turned into '7'.
TEST_F(BinderTest, CharacterKeyedMapsTakeOneCharacterStrings) {
    Run(R"(
        assert(Converter.Spell({a = "alpha", ["1"] = "one", [" "] = "_"}, "a1 b") == "alphaone_?")
    )");
    EXPECT_THAT(
        ErrorOf("Converter.Spell({ab = 'x'}, 'a')"),
        HasSubstr("Converter.Spell: argument 1: key: one-character string expected, got 2 characters"));
    EXPECT_THAT(ErrorOf("Converter.Spell({a = 1, [true] = 'x'}, 'a')"),
                HasSubstr("argument 1: key: character expected, got boolean"));
    EXPECT_THAT(ErrorOf("Converter.Lookup({[7] = 70}, '7')"),
                HasSubstr("argument 1: key: character expected, got number"));
    EXPECT_THAT(ErrorOf("Converter.Lookup({}, '')"),
                HasSubstr("argument 2: one-character string expected, got 0"));
}

// The global t holds a view of its own throughout, so it never enters the counts.
TEST_F(BinderTest, SharedObjectsLiveWhileEitherSideHoldsThem) {
    TableView::s_destroyed = 0;
    Run("A.B.Registry.Keep(ZebFramework.TableView.New('kept'))");
    // The script's reference is garbage by now; a full collection leaves the native share as the
    // only one, and the view must still be there.
    state.CollectGarbage();
    ASSERT_TRUE(Registry::kept);
    EXPECT_EQ(Registry::kept->title, "kept");
    EXPECT_EQ(TableView::s_destroyed, 0);
    // Dropping the last share destroys the view at once, without waiting for Lua's collector.
    Registry::kept.reset();
    EXPECT_EQ(TableView::s_destroyed, 1);

    Run("fromNative = A.B.Registry.Make()");
    EXPECT_EQ(TableView::s_destroyed, 1);
    // Clearing the global only makes the userdata unreachable. The native destructor runs when the
    // collector takes it, hence the explicit collection before the count reaches 2.
    Run("fromNative = nil");
    state.CollectGarbage();
    EXPECT_EQ(TableView::s_destroyed, 2);
}

struct Point {
    int x = 0;
    int y = 0;
};
// Holds a Point by value, so a script's handle to position points inside the Joint and is only
// good while the Joint exists.
struct Joint {
    Point position;
    static Joint& Main() {
        static Joint joint;
        return joint;
    }
};

// A member object is handed out by reference and keeps its owner alive; a
// singleton is borrowed.
TEST_F(BinderTest, MemberObjectsAndSingletonsAreReferencesNotCopies) {
    binder.Class<Point>("", "Point").Field("x", &Point::x).Field("y", &Point::y);
    // Borrow hands over the function-local static without ownership, as Lua must not destroy an
    // object that lives until the program ends.
    binder.Class<Joint>("", "Joint").New<>().Field("position", &Joint::position).StaticProperty("Main", [] {
        return Borrow(Joint::Main());
    });
    Run(R"(
        local p = Joint.New().position      -- the joint lives on in p
        collectgarbage()
        p.x = 5
        assert(p.x == 5)
        Joint.Main.position.y = 7
        assert(rawequal(Joint.Main, Joint.Main))
    )");
    // Reading 7 on the native side shows that the script wrote to the singleton's own member; a
    // copy would have left it at 0.
    EXPECT_EQ(Joint::Main().position.y, 7);
}

// A custom function replaces the whole text, while a class without one gives its full name, a
// colon and a part that varies, so only the start is matched for t.
TEST_F(BinderTest, ToStringDefaultsAndCustomises) {
    struct Named {
        std::string n = "custom";
    };
    binder.Class<Named>("", "Named").New<>().ToString([](const Named& x) { return "Named<" + x.n + ">"; });
    Run(R"(
        assert(tostring(Named.New()) == "Named<custom>")
        assert(tostring(t):find("^ZebFramework.TableView: "))
    )");
}

// States share the members they bind alike (one native candidate list per
// process) and keep their own where they bind a class differently: fewer
// overloads, another function under the same name, a member of their own.
TEST_F(BinderTest, StatesBindingAClassDifferentlyKeepTheirOwnMembers) {
    // Twice has the same name and signature as in the first state but another body, so sharing by
    // name alone would show: with count 1, Twice(5) is 16 here and 11 there.
    LuaState other;
    other.binder()
        .Class<TableView>("ZebFramework", "TableView")
        .New<>()
        .Method("SetCount", &TableView::SetCount, "Sets the number of cells")
        .Method("Describe", Overloads(Sig<std::string() const>(&TableView::Describe),
                                      Sig<std::string(int) const>(&TableView::Describe)))
        .Method("Twice", [](TableView& t, int n) { return 3 * n + t.count; })
        .Method("Thrice", [](TableView& t, int n) { return 3 * n + t.count; });
    other.DoString(R"(
        local t = ZebFramework.TableView.New()
        t:SetCount(1)
        assert(t:Describe() == "table" and t:Describe(2) == "tabletable")
        assert(not pcall(t.Describe, t, "my "), "an overload only the first state has")
        assert(t:Twice(5) == 16 and t:Thrice(5) == 16)
        assert(t.GetCount == nil)
    )",
                   "=other");
    // The first state is checked again after the other was bound and used, to show that the later
    // binding did not replace its members.
    Run(R"(
        t:SetCount(1)
        assert(t:Describe("my ") == "my table" and t:Twice(5) == 11 and t.Thrice == nil)
    )");
    // A third state binding as the first did shares its members again.
    LuaState third;
    BindFixtures(third.binder());
    third.DoString(
        "local t = ZebFramework.TableView.New() assert(t:Describe('a ') == 'a table' and t:Twice(1) == 2)",
        "=third");
    std::ostringstream out;
    other.binder().WriteApiReference(out);
    EXPECT_THAT(out.str(), HasSubstr("| `Thrice` | method |"));
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("| `GetCount` |"))) << "only what this state bound";
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("`(string) -> string`")));
}

// A state builds a class's Lua side on first use. Each case runs in a fresh
// state where nothing is built yet and in one where every class was built
// right after binding: scripts must see the same.
class LazyBinderTest : public ::testing::Test {
  protected:
    // Two states bound alike. Asking for the live members of each class in the eager one builds
    // it, and enumerations are skipped by their kind.
    struct Pair {
        LuaState lazy, eager;
        Pair() {
            BindFixtures(lazy.binder());
            BindFixtures(eager.binder());
            for (const ClassDoc& c : eager.binder().Classes())
                if (c.kind == "class") eager.binder().LiveMembers(c.fullName);  // builds it
        }
    };
    // Wraps the body in a global function and returns its string. Both states use the same chunk
    // name, so positions inside error messages match too; "(no result)" stands for a call that
    // gave no value.
    static std::string Result(LuaState& state, const std::string& body) {
        state.DoString("function run() " + body + " end", "=case");
        return state.Call<std::string>("run").value_or("(no result)");
    }
    // Whether the class of T is still unbuilt in the state (its registry
    // entry is the record, not the metatable).
    template <class T>
    static bool Unbuilt(LuaState& state) {
        lua_State* L = state.Raw();
        // The registry key is the address of the type's own record, and the read is raw, so asking
        // does not itself build the class.
        lua_pushlightuserdata(L, &TypeOf<T>());
        lua_rawget(L, LUA_REGISTRYINDEX);
        bool unbuilt = lua_islightuserdata(L, -1);
        lua_pop(L, 1);
        return unbuilt;
    }
    void TearDown() override { Registry::node = nullptr; }
};

// Each case gathers values and error texts into one string and compares the two states. Parts that
// differ between runs are kept out: the tostring result is cut at the colon, and the case that
// writes s_live puts 10 back before the second state runs.
TEST_F(LazyBinderTest, ClassesFirstReachedAnyWayBehaveAsWhenBuiltAtOnce) {
    struct Case {
        const char* what;
        const char* body;
    };
    const Case cases[] = {
        {"by name",
         R"(local V = ZebFramework.TableView
            local t = V.New("x")
            t.Count = 3
            local _, e1 = pcall(function() V.Version = 3 end)
            local _, e2 = pcall(function() t.nothing = 1 end)
            return table.concat({t:Describe(2), t.Count, V.Version, V.Mode.On, V.s_live, V.Doubled,
                                 V.GetCount(t), e1, e2, tostring(t):match("^[^:]*")}, "|"))"},
        {"by a write to its name",
         R"(local _, e = pcall(function() ZebFramework.TableView.Version = 3 end)
            ZebFramework.TableView.s_live = 12
            local live = ZebFramework.TableView.s_live
            ZebFramework.TableView.s_live = 10
            local _, e2 = pcall(function() Pathwright.Grid3di.typo = 1 end)
            return e .. "|" .. live .. "|" .. e2)"},
        {"by a pushed object of a derived class",
         R"(local s = A.B.Registry.GetNode()
            s:Hit()
            local _, e = pcall(function() s.name = "x" end)
            local _, e2 = pcall(function() s.Power = print end)
            return table.concat({s:Power(), s.hits, s.name, tostring(s), tostring(s:IsNull()), e, e2,
                                 tostring(A.B.Registry.IsSpecial(s)), A.B.Registry.HitsOf(s)}, "|"))"},
        {"as an argument's expected type",
         R"(local _, e1 = pcall(A.B.Registry.PowerOf, A.B.Registry.Make())
            local _, e2 = pcall(A.B.Registry.HitsOf, 5)
            local _, e3 = pcall(A.B.Registry.PowerOf, nil)
            return table.concat({e1, e2, e3, tostring(A.B.Registry.IsNullRef(nil))}, "|"))"},
        {"through another table given its metatable",
         R"(local p = setmetatable({}, getmetatable(Pathwright.Grid3di))
            return type(p.New) .. type(Pathwright.Grid3di.New().this))"},
        {"a base only through a derived class",
         R"(local s = A.B.Registry.GetNode()
            Node.Hit(s)
            return table.concat({s.hits, tostring(Node.Hit == s.Hit), tostring(SpecialNode.Power == s.Power),
                                 tostring(Node.Power), tostring(SpecialNode.Hit == Node.Hit)}, "|"))"},
    };
    for (const Case& c : cases) {
        // Each state gets its own node, because the scripts call Hit: with a shared one the second
        // run would count 2 where the first counted 1.
        SpecialNode special("sp");
        Registry::node = &special;
        Pair states;
        std::string lazy = Result(states.lazy, c.body);
        SpecialNode again("sp");
        Registry::node = &again;
        EXPECT_EQ(lazy, Result(states.eager, c.body)) << c.what;
        // Without this, a body that failed in both states alike would compare equal and pass.
        EXPECT_THAT(lazy, ::testing::Not(HasSubstr("(no result)"))) << c.what;
    }
}

TEST_F(LazyBinderTest, ANameAPushOrAListingBuildsOnlyWhatItNeeds) {
    SpecialNode special("sp");
    Registry::node = &special;
    Pair states;
    LuaState& s = states.lazy;
    ASSERT_FALSE(Unbuilt<TableView>(states.eager));
    // Binding alone, done in the Pair constructor, must not have built any of these.
    EXPECT_TRUE(Unbuilt<TableView>(s) && Unbuilt<Node>(s) && Unbuilt<SpecialNode>(s) && Unbuilt<Registry>(s));
    // Iteration and raw reads see every class table before any is built.
    EXPECT_EQ(Result(s, R"(local n = {}
        for k, v in pairs(ZebFramework) do n[#n + 1] = k .. ":" .. type(v) end
        table.sort(n)
        return table.concat(n, " ") .. " " .. type(rawget(_G, "SpecialNode")))"),
              "ESocketState:table TableView:table table");
    EXPECT_TRUE(Unbuilt<TableView>(s));
    // Calling through Registry builds it, and pushing the node builds SpecialNode and with it
    // Node. Classes the call never touches must stay unbuilt.
    Result(s, "A.B.Registry.PowerOf(A.B.Registry.GetNode()) return ''");
    EXPECT_FALSE(Unbuilt<Registry>(s));
    EXPECT_FALSE(Unbuilt<SpecialNode>(s));
    EXPECT_FALSE(Unbuilt<Node>(s)) << "a base is built with its derived class";
    EXPECT_TRUE(Unbuilt<TableView>(s) && Unbuilt<Grid>(s) && Unbuilt<Converter>(s));
    // Listing a class's members needs its Lua side, so this builds Grid3di without any script
    // naming it.
    s.binder().LiveMembers("Pathwright.Grid3di");
    EXPECT_FALSE(Unbuilt<Grid>(s));
}

// As `zeb bots` makes them: states bound one at a time (binding fills the
// process's type tables), then built and run on several threads at once.
TEST_F(LazyBinderTest, StatesOnSeveralThreadsBuildTheirClassesAlone) {
    // Guards binding alone, since that step writes tables shared by the process. Building and
    // running stay outside the lock, which is the part under test.
    std::mutex binding;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            SpecialNode special("sp" + std::to_string(i));
            // Declared after the node, so the state is destroyed first and its handle never
            // outlasts the object.
            LuaState s;
            {
                std::lock_guard lock(binding);
                BindFixtures(s.binder());
            }
            s.DoString(
                "function run(n) n:Hit() return n:Power() .. n.hits .. "
                "Pathwright.Grid3di.New().this[1] end",
                "=case");
            // Twenty calls here and one more below give 21 hits. With Power 9 and an untouched
            // cell of 0 the text is "9", "21", "0", or "9210".
            for (int round = 0; round < 20; ++round) s.Call("run", static_cast<Node*>(&special));
            results[i] = s.Call<std::string>("run", static_cast<Node*>(&special)).value_or("?");
        });
    // The threads refer to the mutex and the results by reference, so they must end before the
    // results are read or these locals go away.
    for (auto& t : threads) t.join();
    for (const std::string& r : results) EXPECT_EQ(r, "9210");
}

struct LateBase {
    int Base() const { return 4; }
};
struct EarlyDerived : LateBase {
    int Own() const { return 5; }
};

// The derived class is used before its base is bound, so d.Base is nil at first. Binding the base,
// and then the derived class again with one more method, must reach the tables already built, and
// New from the first binding must still work.
TEST_F(LazyBinderTest, MembersAndBasesBoundAfterFirstUseStillArrive) {
    LuaState s;
    s.binder().Class<EarlyDerived, LateBase>("", "EarlyDerived").New<>().Method("Own", &EarlyDerived::Own);
    EXPECT_EQ(Result(s, "local d = EarlyDerived.New() return tostring(d:Own()) .. tostring(d.Base)"), "5nil");
    s.binder().Class<LateBase>("", "LateBase").Method("Base", &LateBase::Base);
    s.binder().Class<EarlyDerived, LateBase>("", "EarlyDerived").Method("Twice", [](EarlyDerived& d) {
        return 2 * d.Own();
    });
    // Own gives 5, Base 4, Twice 10 and the call through LateBase 4, which together read "54104".
    EXPECT_EQ(
        Result(s, "local d = EarlyDerived.New() return d:Own() .. d:Base() .. d:Twice() .. LateBase.Base(d)"),
        "5410"
        "4");
}

struct EarlyDoc {};
struct LateDoc {};

// EarlyDoc's function returns a type registered only afterwards, so its name has to be looked up
// when the reference is written and not when the function is bound. The on-demand entry is listed
// with its description and needs no require first.
TEST_F(BinderTest, WritesTheRegisteredSurfaceAsMarkdown) {
    binder.OnDemand(
        "ZebFramework", "GizmosTest", [](Binder&) {}, "Debug gizmos");
    binder.Class<EarlyDoc>("", "EarlyDoc").Static("Later", [] { return std::make_shared<LateDoc>(); });
    binder.Class<LateDoc>("Docs", "LateDoc").New<>();
    std::ostringstream out;
    binder.WriteApiReference(out);
    std::string doc = out.str();
    EXPECT_THAT(doc, HasSubstr("### ZebFramework.TableView\n\nA virtualized list"));
    EXPECT_THAT(doc, HasSubstr("| `SetCount` | method | `(integer)` | Sets the number of cells |"));
    EXPECT_THAT(doc, HasSubstr("| `New` | constructor | `() -> ZebFramework.TableView` | An empty view |"));
    EXPECT_THAT(doc, HasSubstr("| `s_live` | static field | `integer` | Read live |"));
    EXPECT_THAT(doc, HasSubstr("### ZebFramework.ESocketState (enum)"));
    EXPECT_THAT(doc, HasSubstr("Inherits: `Node`"));
    EXPECT_THAT(doc, HasSubstr("On demand: absent until `require(\"ZebFramework.GizmosTest\")`"));
    EXPECT_THAT(doc, HasSubstr("| `Later` | static | `() -> Docs.LateDoc` |")) << "named as registered later";
    EXPECT_THAT(doc, HasSubstr("### EarlyDoc\n\n| member")) << "statics only: no instances to describe";
    EXPECT_THAT(doc, HasSubstr("### Docs.LateDoc\n\nInstances: shared object."));
    EXPECT_THAT(doc, HasSubstr("| `Title` | property (read-only) | `string` |"))
        << "a property reads as its type";
}

}  // namespace
}  // namespace engine::lua::testing
