#include "platform/lua/ApiDocs.h"

#include <algorithm>

namespace engine::lua {

namespace {
// Table cells must not break the row.
std::string Cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

void WriteClass(std::ostream& out, const ClassDoc& c) {
    out << "## " << c.fullName << (c.kind == "enum" ? " (enum)" : "") << "\n\n";
    if (!c.doc.empty()) out << c.doc << "\n\n";
    if (!c.bases.empty()) {
        out << "Inherits:";
        for (const auto& b : c.bases) out << " `" << b << "`";
        out << "\n\n";
    }
    if (!c.holder.empty()) out << "Instances: " << c.holder << ".\n\n";
    if (!c.onDemand.empty()) out << "On demand: absent until `require(\"" << c.onDemand << "\")`.\n\n";
    if (c.members.empty()) return;
    out << "| member | kind | signature | description |\n|---|---|---|---|\n";
    for (const auto& m : c.members)
        out << "| `" << Cell(m.name) << "` | " << Cell(m.kind) << " | `" << Cell(m.signature) << "` | "
            << Cell(m.doc) << " |\n";
    out << "\n";
}
}  // namespace

void WriteApiReference(std::ostream& out, std::vector<const ClassDoc*> classes) {
    std::stable_sort(classes.begin(), classes.end(),
                     [](const ClassDoc* a, const ClassDoc* b) { return a->fullName < b->fullName; });
    out << "# Lua API reference\n\n"
        << "Generated from the binder registrations. Every class also has `IsNull()`; engine objects read "
           "as\n"
        << "null once destroyed (`Runtime.IsNull(obj)` works for nil too).\n\n";
    for (const ClassDoc* c : classes) WriteClass(out, *c);
}

}  // namespace engine::lua
