// The generated descriptions of everything a script can reach: the editor
// definitions are valid Lua holding every registered member, the reference
// names no C++ type, the search finds by name and description, and the
// described bootstrap tables are the ones vandu.lua defines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lua/ApiDocs.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"
#include "startup/Bindings.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Registers the whole script surface in a fresh Lua state and checks the texts generated from its
// class descriptions. The definitions, the reference and the search results are each written to a
// string stream and searched for expected pieces, while the runtime tables are compared with what
// the bootstrap script really defines. The fixture takes the class list after registration, and
// the tests all read that same list.
class ScriptApiDocs : public ::testing::Test {
  protected:
    void SetUp() override {
        ScriptKit::RegisterScriptSurface(state.binder());
        classes = state.binder().Classes();
    }
    engine::lua::LuaState state;
    std::vector<engine::lua::ClassDoc> classes;
};

TEST_F(ScriptApiDocs, DefinitionsAreLuaAndHoldEveryMember) {
    std::ostringstream out;
    engine::lua::WriteLuaLsDefinitions(out, classes);
    const std::string defs = out.str();
    ASSERT_THAT(defs, ::testing::StartsWith("---@meta\n"));
    // A bare state is enough, because loading only compiles the text and runs none of it. The
    // leading = in the chunk name makes Lua print zeb.lua as it stands in a syntax error.
    lua_State* L = luaL_newstate();
    int parsed = luaL_loadbuffer(L, defs.data(), defs.size(), "=zeb.lua");
    // The message belongs to the Lua state, so it has to be read before lua_close frees it.
    EXPECT_EQ(parsed, 0) << (parsed ? lua_tostring(L, -1) : "");
    lua_close(L);

    int members = 0;
    for (const auto& c : classes) {
        const bool isEnum = c.kind == "enum";
        // An enum's name must end its line, but a class's may be followed by its base, as in
        // ScriptKit.LuaBehaviour : View, so there the match stays open at the end.
        EXPECT_THAT(defs,
                    HasSubstr((isEnum ? "---@enum " : "---@class ") + c.fullName + (isEnum ? "\n" : "")))
            << c.fullName;
        // A member may be written in several ways, and one match is enough: a field line, a
        // function with a dot, a method with a colon, or a quoted index, which Lua needs for a
        // name that is not a plain identifier. An enum's member is either a value in its table or
        // a function such as IntToEnum.
        for (const auto& m : c.members) {
            ++members;
            std::vector<std::string> forms;
            if (isEnum)
                forms = {"    " + m.name + " = ", c.fullName + "." + m.name + "("};
            else
                forms = {"---@field " + m.name + " ", c.fullName + "." + m.name + "(",
                         c.fullName + ":" + m.name + "(", c.fullName + "[\"" + m.name + "\"]"};
            bool found = false;
            for (const auto& f : forms) found = found || defs.find(f) != std::string::npos;
            EXPECT_TRUE(found) << c.fullName << "." << m.name << " (" << m.kind
                               << ") is not in the definitions";
        }
    }
    // Keeps the loops above from passing on an empty or badly shrunken class list.
    EXPECT_GT(members, 1000);
    // Typed parameters and returns, in the server's own type syntax.
    for (const char* snippet :
         {"---@param arg1 number\n---@return integer\nfunction ScriptKit.Util.Int(arg1) end",
          "function ScriptKit.LuaManager:DoFile(arg1) end", "---@class ScriptKit.LuaBehaviour : View\n",
          "---@enum ZebFramework.ESocketState\nZebFramework.ESocketState = {\n    GOSS_None = 0,",
          "function Routine.Frames(arg1) end", "function Animator:Play(state, layer, normalizedTime) end",
          "---@field relativeVelocity Vector3 ", "---@field contacts ContactPoint[] "})
        EXPECT_NE(defs.find(snippet), std::string::npos) << snippet;
}

TEST_F(ScriptApiDocs, ReferenceCoversEngineFrameworkAndRuntimeInScriptNames) {
    std::ostringstream out;
    engine::lua::WriteApiReference(out, classes);
    const std::string ref = out.str();
    for (const char* heading :
         {"## The runtime: Beat and Routine", "## Engine globals", "## Framework modules", "### PlayerPrefs",
          "### Routine", "### Beat.Event", "### ZebFramework.Log", "### ZebFramework.ZebWeatherSystem"})
        EXPECT_THAT(ref, HasSubstr(heading));
    // One full table row, to pin the column layout and the way an optional integer is written.
    EXPECT_THAT(ref, HasSubstr("| `Frames` | static | `(integer?)` |"));
    EXPECT_THAT(ref, Not(HasSubstr("::"))) << "a C++ name in the reference";
}

// A new class or member needs its own line where it is registered
// (enumeration values are described by their enumeration), and a class is
// registered in one place.
TEST_F(ScriptApiDocs, EveryClassAndMemberHasItsOwnDescriptionAndIsListedOnce) {
    // Both lists are gathered over all classes before anything is checked, so one run names every
    // member that needs attention.
    std::vector<std::string> undescribed, twice;
    for (const auto& c : classes) {
        if (c.doc.empty()) undescribed.push_back(c.fullName + " (" + c.kind + ")");
        std::set<std::string> seen;
        for (const auto& m : c.members) {
            std::string name = c.fullName + "." + m.name + " (" + m.kind + " " + m.signature + ")";
            if (m.kind != "value" && m.doc.empty()) undescribed.push_back(name);
            // The key holds kind and signature as well as the name, so overloads with different
            // signatures may stand side by side. insert gives false in second when the same key
            // came before within this class.
            if (!seen.insert(m.kind + " " + m.name + " " + m.signature).second) twice.push_back(name);
        }
    }
    EXPECT_THAT(undescribed, ::testing::IsEmpty())
        << "pass a description to each of these where it is registered";
    EXPECT_THAT(twice, ::testing::IsEmpty()) << "registered more than once";
}

TEST_F(ScriptApiDocs, SearchFindsByNameAndDescription) {
    struct Case {
        const char* term;
        const char* expected;
    };
    // The three terms cover a plain name, a name in other letter case, and words that do not occur
    // in the expected member's name and so must be found through its description.
    for (const Case& c : std::vector<Case>{{"frames", "Routine.Frames  static  (integer?)"},
                                           {"PLAYERPREFS", "PlayerPrefs  (class)"},
                                           {"exception chain", "ZebFramework.Log.GetExceptionTrack"}}) {
        std::ostringstream out;
        EXPECT_GT(engine::lua::WriteSearchResults(out, classes, c.term), 0) << c.term;
        EXPECT_THAT(out.str(), HasSubstr(c.expected)) << c.term;
    }
    // Names first; a description matches at a word's start only ("tween" is not in "between").
    std::ostringstream tween;
    engine::lua::WriteSearchResults(tween, classes, "tween");
    // The class whose name matches must come before KelmoraTo, whose name lacks the term and which
    // is found by its description. Slider must stay out altogether.
    EXPECT_THAT(tween.str(), ::testing::StartsWith("Tween  (class)"));
    EXPECT_THAT(tween.str(), HasSubstr("ScriptKit.LuaHelper.KelmoraTo  static"));
    EXPECT_THAT(tween.str(), Not(HasSubstr("Slider  (class)")));
    std::ostringstream none;
    // With no match the count is 0 and nothing is written, so a caller can print its own message.
    EXPECT_EQ(engine::lua::WriteSearchResults(none, classes, "no such thing anywhere"), 0);
    EXPECT_EQ(none.str(), "");
}

TEST_F(ScriptApiDocs, DescribedBootstrapTablesAreWhatVanduDefines) {
    // The source directory and the path join into one literal at compile time. loadfile returns
    // nil and a message when it fails, which assert turns into an error; the last pair of
    // parentheses runs the loaded chunk.
    state.DoString("assert(loadfile('" ZEB_SOURCE_DIR "/runtime/lua/vandu.lua'))()");
    int checked = 0;
    for (const auto& c : classes) {
        if (c.section != "runtime") continue;
        for (const auto& m : c.members) {
            ++checked;
            // Fields of a type with New are its values' fields.
            bool ofValues =
                std::any_of(c.members.begin(), c.members.end(), [](auto& x) { return x.name == "New"; });
            // Builds the Lua expression that reads the member. In a table T with New, a field f is
            // read as T.New().f, since it exists only on the value made; functions, and fields of
            // a table without New, are read from T itself.
            std::string path =
                (m.kind == "field" && ofValues ? c.fullName + ".New()" : c.fullName) + "." + m.name;
            // Functions of any kind must be of type function. A field must be a number on a value
            // made by New, and otherwise a nested table.
            std::string want = m.kind != "field" ? "function" : ofValues ? "number" : "table";
            state.DoString("assert(type(" + path + ") == '" + want + "', '" + path + " is ' .. type(" + path +
                           "))");
        }
    }
    // Without a lower bound the test would pass if no class were in the runtime section.
    EXPECT_GE(checked, 12);
}

}  // namespace
