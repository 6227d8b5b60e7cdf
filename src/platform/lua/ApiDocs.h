#pragma once
// The registered surface as data, written out as the Lua API reference, as
// Lua language server definitions and as search results.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace engine::lua {

struct MemberDoc {
    std::string kind;  // "method", "static", "property", "field", ...
    std::string name;
    std::string signature;  // "(integer, string) -> boolean", or a type
    std::string doc;
    // Recomputes the signature when the reference is written, so that
    // classes registered later show their script names.
    std::function<std::string()> signatureLater;
};

struct ClassDoc {
    std::string fullName;  // "ZebFramework.TableView", or a global name
    std::string kind;      // "class" or "enum"
    std::string doc;
    std::string holder;    // how instances are held, for classes
    std::string onDemand;  // the require name when opened on demand
    std::string section;   // "runtime", "engine", "framework"
    std::vector<std::string> bases;
    std::vector<MemberDoc> members;
};

// The one line a member is described by: its own text, or one made from its
// kind and signature when the registration gave none.
std::string Describe(const MemberDoc& member);

// Markdown: the runtime's tables, the engine's globals, then the framework's
// modules, each sorted by name.
void WriteApiReference(std::ostream& out, std::vector<ClassDoc> classes);

// One `---@meta` file for the Lua language server: classes with their
// fields, functions with typed parameters and returns, enumerations.
void WriteLuaLsDefinitions(std::ostream& out, std::vector<ClassDoc> classes);

// The classes and members whose name contains `term` (ignoring case), then
// those whose description has a word starting with it, one line each.
// Returns the number of lines written.
int WriteSearchResults(std::ostream& out, const std::vector<ClassDoc>& classes, std::string_view term);

}  // namespace engine::lua
