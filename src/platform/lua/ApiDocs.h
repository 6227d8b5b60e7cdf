#pragma once
// The registered surface as data, written out as the Lua API reference.
#include <functional>
#include <ostream>
#include <string>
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
    std::vector<std::string> bases;
    std::vector<MemberDoc> members;
};

// Markdown: one section per class or enumeration, sorted by name.
void WriteApiReference(std::ostream& out, std::vector<const ClassDoc*> classes);

}  // namespace engine::lua
