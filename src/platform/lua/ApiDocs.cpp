/*
 * Turns a list of class descriptions into three kinds of text: a Markdown reference, Lua language
 * server definitions and search results. Each writer sorts its own copy by full name, so the
 * caller's list keeps its order. The Markdown writer groups classes by section. The definitions
 * writer parses the binder's signature strings and maps their type names, while search prints them
 * unchanged. All three take a member's one-line text from Describe, which makes one up when the
 * registration gave none.
 */
#include "platform/lua/ApiDocs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace engine::lua {

namespace {

// Table cells must not break the row.
std::string Cell(const std::string& text) {
    // For example "a|b", a line break and "c" become "a\|b c", which Markdown shows in one cell.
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

// A chapter of the reference: key is compared with ClassDoc::section, and an empty key takes the
// classes that no other chapter claims.
struct Section {
    const char* key;
    const char* title;
    const char* intro;
};
// The order here is the order of the chapters. A class whose section has no entry here lands under
// the last one.
constexpr Section kSections[] = {
    {"runtime", "The runtime: Beat and Routine",
     "Tables the bootstrap script (`vandu.lua`) defines: the per-frame events the looper raises and the "
     "script routines built on them."},
    {"engine", "Engine globals",
     "The host engine's classes, as globals named as the engine names them (docs/lua-engine-api.md has "
     "their conventions)."},
    {"framework", "Framework modules",
     "The framework's own classes under `ScriptKit`, `ZebFramework`, `Pathwright` and `Glidepath`, and "
     "the framework's globals."},
    {"", "Other classes", ""},
};

bool InSection(const ClassDoc& c, const Section& s) {
    // A named section is a plain comparison; only the empty key goes on to the loop, which turns
    // away classes that belong to a named one. Each class therefore falls into exactly one
    // section.
    if (*s.key) return c.section == s.key;
    for (const Section& known : kSections)
        if (*known.key && c.section == known.key) return false;
    return true;
}

void SortByName(std::vector<ClassDoc>& classes) {
    // Stable, so entries that share a full name stay in the order they were given.
    std::stable_sort(classes.begin(), classes.end(),
                     [](const ClassDoc& a, const ClassDoc& b) { return a.fullName < b.fullName; });
}

// The class text is written as it stands, since line breaks are harmless outside a table; only the
// member columns need Cell.
void WriteClass(std::ostream& out, const ClassDoc& c) {
    out << "### " << c.fullName << (c.kind == "enum" ? " (enum)" : "") << "\n\n";
    if (!c.doc.empty()) out << c.doc << "\n\n";
    if (!c.bases.empty()) {
        out << "Inherits:";
        for (const auto& b : c.bases) out << " `" << b << "`";
        out << "\n\n";
    }
    if (!c.holder.empty()) out << "Instances: " << c.holder << ".\n\n";
    if (!c.onDemand.empty()) out << "On demand: absent until `require(\"" << c.onDemand << "\")`.\n\n";
    // Leaves out the table header when there would be no rows under it.
    if (c.members.empty()) return;
    out << "| member | kind | signature | description |\n|---|---|---|---|\n";
    for (const auto& m : c.members)
        out << "| `" << Cell(m.name) << "` | " << Cell(m.kind) << " | `" << Cell(m.signature) << "` | "
            << Cell(Describe(m)) << " |\n";
    out << "\n";
}

// ---- Lua language server types from the binder's type names ----

bool IsIdentifier(std::string_view name) {
    // Reserved words look like names but cannot follow a dot or name a parameter, so "end" is
    // refused.
    static const std::set<std::string_view> keywords = {
        "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
    if (name.empty() || keywords.count(name)) return false;
    // The cast is needed because isalpha and isalnum are undefined for negative values, which
    // bytes above 127 become where char is signed.
    if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Translates the binder's type names into the language server's notation, calling itself for the
// parts of compound types.
class TypeMapper {
  public:
    // Takes the full list up front, so a type can be named before its own definition is written.
    explicit TypeMapper(const std::vector<ClassDoc>& classes) {
        for (const auto& c : classes) known_.insert(c.fullName);
    }
    // "array of Vector3?" -> "(Vector3?)[]"; unknown names become "any".
    std::string Map(std::string_view t) const {
        if (t.ends_with("?")) return Map(t.substr(0, t.size() - 1)) + "?";
        if (t.starts_with("array of ")) {
            std::string inner = Map(t.substr(9));
            return (inner.ends_with("?") ? "(" + inner + ")" : inner) + "[]";
        }
        if (t.starts_with("table of ")) {
            std::string_view rest = t.substr(9);
            // Splits at the first " to ", so the value may be a table itself: "table of string to
            // table of integer to number" gives "table<string, table<integer, number>>". Without a
            // " to " the plain "table" is used.
            std::size_t to = rest.find(" to ");
            if (to == std::string_view::npos) return "table";
            return "table<" + Map(rest.substr(0, to)) + ", " + Map(rest.substr(to + 4)) + ">";
        }
        static const std::map<std::string_view, std::string_view> builtin = {
            {"integer", "integer"},   {"number", "number"},   {"boolean", "boolean"},
            {"string", "string"},     {"bytes", "string"},    {"character", "string"},
            {"function", "function"}, {"nil", "nil"},         {"any", "any"},
            {"table", "table"},       {"thread", "thread"},   {"Vector2", "Vector2"},
            {"Vector3", "Vector3"},   {"Vector4", "Vector4"}, {"Quaternion", "Quaternion"},
            {"Color", "Color"},       {"Rect", "Rect"}};
        if (auto it = builtin.find(t); it != builtin.end()) return std::string(it->second);
        // Checked after the built-in names, so a class called "Color" or "Rect" still maps to the
        // built-in entry.
        if (known_.count(std::string(t))) return std::string(t);
        return "any";
    }

  private:
    std::set<std::string> known_;
};

// A binder signature taken apart: "(integer, string) -> boolean" gives the params "integer" and
// "string" and the result "boolean".
struct Signature {
    std::vector<std::string> params;  // binder type names
    // Empty when no " -> " follows the parameters; then no return line is written.
    std::string result;
};

Signature ParseSignature(std::string_view s) {
    Signature sig;
    // Text that does not open with a parenthesis is a plain type, not a function, and gives an
    // empty Signature.
    if (!s.starts_with("(")) return sig;
    std::size_t close = s.find(')');
    if (close == std::string_view::npos) return sig;
    std::string_view params = s.substr(1, close - 1);
    while (!params.empty()) {
        std::size_t comma = params.find(", ");
        // On the last parameter comma is npos, and substr then takes the rest of the text.
        sig.params.emplace_back(params.substr(0, comma));
        if (comma == std::string_view::npos) break;
        params.remove_prefix(comma + 2);
    }
    std::string_view rest = s.substr(close + 1);
    if (rest.starts_with(" -> ")) sig.result = rest.substr(4);
    return sig;
}

// Decides how a member is defined: these kinds become functions. The definitions treat the other
// kinds of a class's members as fields, whose signature is read as a type.
bool IsFunctionKind(const std::string& kind) {
    return kind == "method" || kind == "static" || kind == "constructor";
}

// A comment line of the definitions: one line, no line breaks.
std::string Line(const std::string& text) {
    // A line break would end the comment and leave the rest of the text standing as Lua code.
    std::string out = text;
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// A name that cannot follow a dot is written as an index: "end" on Foo gives Foo["end"]. Otherwise
// a method gets a colon, which brings the implicit self, and the rest get a dot.
std::string MemberPath(const std::string& owner, const std::string& name, bool method) {
    if (!IsIdentifier(name)) return owner + "[\"" + name + "\"]";
    return owner + (method ? ":" : ".") + name;
}

// Parameter names from a description that starts with them, as many do:
// "(state, layer = -1, normalizedTime = 0): ..." gives state, layer,
// normalizedTime. Nothing unless there is one plain name per parameter.
std::vector<std::string> ParamNames(const std::string& doc, std::size_t count) {
    // A description that opens in another way names no parameters, and the caller falls back to
    // arg1, arg2 and so on.
    if (!doc.starts_with("(")) return {};
    std::size_t close = doc.find(')');
    if (close == std::string::npos) return {};
    std::vector<std::string> names;
    std::string_view list(doc.data() + 1, close - 1);
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '[')) item.remove_prefix(1);
        // Cuts off a default value or a closing bracket: "layer = -1" becomes "layer", and
        // "[count]", its opening bracket already removed, becomes "count".
        item = item.substr(0, item.find_first_of(" =]"));
        // One entry that is no plain name, such as "...", discards the whole list, because a
        // partial one could not be matched to parameters by position.
        if (!IsIdentifier(item)) return {};
        names.emplace_back(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    std::set<std::string> unique(names.begin(), names.end());
    // The count must equal the signature's, as the caller indexes this list by parameter. Repeated
    // names are refused too, and so is "self", which the colon form already declares.
    if (names.size() != count || unique.size() != count || unique.count("self")) return {};
    return names;
}

// Writes one function for a group of forms with the same name. The first form supplies the
// description, the parameter names and the body; the others become @overload lines above it. The
// forms list must not be empty.
void WriteFunction(std::ostream& out, const TypeMapper& types, const std::string& owner,
                   const std::vector<const MemberDoc*>& forms) {
    const MemberDoc& first = *forms.front();
    Signature sig = ParseSignature(first.signature);
    std::vector<std::string> given = ParamNames(first.doc, sig.params.size());
    bool method = first.kind == "method" && IsIdentifier(first.name);
    out << "---" << Line(Describe(first)) << "\n";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sig.params.size(); ++i) {
        const std::string& p = sig.params[i];
        // "integer..." is written as "... integer", and a bare "..." as "... any". The loop stops
        // there because Lua allows varargs only as the last parameter.
        if (p == "..." || p.ends_with("...")) {
            out << "---@param ... " << types.Map(p == "..." ? "any" : p.substr(0, p.size() - 3)) << "\n";
            names.emplace_back("...");
            break;
        }
        // If there are given names, there is one per parameter, so the index is in range.
        names.push_back(given.empty() ? "arg" + std::to_string(i + 1) : given[i]);
        out << "---@param " << names.back() << " " << types.Map(p) << "\n";
    }
    // A result of "..." stands for an open number of values, which the definitions write as "any
    // ...".
    if (!sig.result.empty())
        out << "---@return " << (sig.result == "..." ? "any ..." : types.Map(sig.result)) << "\n";
    for (std::size_t f = 1; f < forms.size(); ++f) {
        Signature other = ParseSignature(forms[f]->signature);
        // An overload is a function type with no colon form, so a method has to list self: a form
        // "(number) -> boolean" on Foo gives "fun(self: Foo, arg1: number): boolean".
        out << "---@overload fun(" << (method ? "self: " + owner + (other.params.empty() ? "" : ", ") : "");
        for (std::size_t i = 0; i < other.params.size(); ++i) {
            const std::string& p = other.params[i];
            if (i) out << ", ";
            if (p.ends_with("..."))
                out << "...: any";
            else
                out << "arg" << i + 1 << ": " << types.Map(p);
        }
        out << ")";
        if (!other.result.empty()) out << ": " << (other.result == "..." ? "any" : types.Map(other.result));
        out << "\n";
    }
    // Names from the @param lines above, in the same order, so that the annotations match the
    // function's own list.
    std::string args;
    for (const auto& n : names) args += (args.empty() ? "" : ", ") + n;
    if (IsIdentifier(first.name))
        out << "function " << MemberPath(owner, first.name, method) << "(" << args << ") end\n\n";
    else
        out << MemberPath(owner, first.name, false) << " = function(" << (method ? "self" : "")
            << (method && !args.empty() ? ", " : "") << args << ") end\n\n";
}

// Enumerations are finished in the first branch. Classes are written in three steps: the
// annotation with its fields, the table itself, then the functions.
void WriteDefinitionClass(std::ostream& out, const TypeMapper& types, const ClassDoc& c) {
    if (c.kind == "enum") {
        out << "---" << Line(c.doc.empty() ? "Enumeration " + c.fullName : c.doc) << "\n";
        out << "---@enum " << c.fullName << "\n" << c.fullName << " = {\n";
        for (const auto& m : c.members)
            if (m.kind == "value") out << "    " << m.name << " = " << m.signature << ",\n";
        out << "}\n\n";
        // The binder lists IntToEnum among an enumeration's members as a static, which the loop
        // above passes over; it is written here once, with the enumeration as its return type.
        out << "---The value itself, checked to be one of " << c.fullName << "\n---@param value integer\n"
            << "---@return " << c.fullName << "\nfunction " << c.fullName << ".IntToEnum(value) end\n\n";
        return;
    }
    if (!c.doc.empty()) out << "---" << Line(c.doc) << "\n";
    out << "---@class " << c.fullName;
    if (!c.bases.empty()) {
        out << " : ";
        for (std::size_t i = 0; i < c.bases.size(); ++i) out << (i ? ", " : "") << c.bases[i];
    }
    out << "\n";
    std::set<std::string> fields;
    for (const auto& m : c.members) {
        // The name is recorded only after the first two tests pass, so a function does not use up
        // a field's name. Of several fields with one name the first is kept.
        if (IsFunctionKind(m.kind) || !IsIdentifier(m.name) || !fields.insert(m.name).second) continue;
        // An indexer's signature describes its syntax and is not a type name, so it cannot go
        // through Map.
        std::string type = m.kind == "indexer" ? "table" : types.Map(m.signature);
        out << "---@field " << m.name << " " << type << " " << Line(Describe(m)) << "\n";
    }
    // Ends the annotation block and creates the table that the functions below are attached to.
    out << c.fullName << " = {}\n\n";
    // Overloads: one function, the other forms as @overload.
    std::vector<std::string> order;
    // Sorted by key, which is why order separately remembers when each name first came up. The
    // pointers refer into c.members, which does not change here.
    std::map<std::string, std::vector<const MemberDoc*>> forms;
    for (const auto& m : c.members) {
        if (!IsFunctionKind(m.kind)) continue;
        // The prefix keeps a method and a static of the same name apart, since one is written with
        // a colon and the other with a dot. Constructors share the statics' prefix.
        std::string key = (m.kind == "method" ? "m:" : "s:") + m.name;
        // Looking the key up creates an empty list, so empty means this is the name's first form.
        if (forms[key].empty()) order.push_back(key);
        forms[key].push_back(&m);
    }
    for (const auto& key : order) WriteFunction(out, types, c.fullName, forms[key]);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Tries the registration's own text, then fixed phrases for three kinds, then builds one: a static
// Find with "(string) -> Foo" gives "Static Find (string) -> Foo", and a property of type number
// gives "Property of type number".
std::string Describe(const MemberDoc& m) {
    if (!m.doc.empty()) return m.doc;
    if (m.kind == "value") return "enumeration value";
    if (m.kind == "constructor") return "Makes a new instance";
    if (m.kind == "indexer") return "Reads and writes cells by key";
    std::string what = m.kind;
    // The check guards what[0] against a member registered without a kind.
    if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    if (IsFunctionKind(m.kind)) return what + " " + m.name + " " + m.signature;
    return what + " of type " + m.signature;
}

void WriteApiReference(std::ostream& out, std::vector<ClassDoc> classes) {
    SortByName(classes);
    out << "# Lua API reference\n\n"
        << "Everything a script can reach, generated by `zeb docs` from the binder's registrations.\n"
        << "`zeb docs --search TERM` prints the matching entries; `zeb docs --luals DIR` writes the same\n"
        << "surface as Lua language server definitions. Every class also has `IsNull()`; engine objects\n"
        << "read as null once destroyed (`Runtime.IsNull(obj)` works for nil too).\n\n";
    for (const Section& s : kSections) {
        // A section without classes gets no heading.
        bool any =
            std::any_of(classes.begin(), classes.end(), [&](const ClassDoc& c) { return InSection(c, s); });
        if (!any) continue;
        out << "## " << s.title << "\n\n";
        if (*s.intro) out << s.intro << "\n\n";
        for (const ClassDoc& c : classes)
            if (InSection(c, s)) WriteClass(out, c);
    }
}

void WriteLuaLsDefinitions(std::ostream& out, std::vector<ClassDoc> classes) {
    // Sorting puts "Foo" before "Foo.Bar", so a class's table is created before the classes nested
    // in it are assigned into it.
    SortByName(classes);
    TypeMapper types(classes);
    out << "---@meta\n-- Zeb's script API for the Lua language server, generated by `zeb docs --luals`.\n"
        << "-- Definitions only: nothing here runs.\n\n";
    // Module tables first (ScriptKit = {}), then each class after its parent.
    std::set<std::string> declared;
    // Names that get a table from their own definition; a module line for one of them would create
    // it twice.
    for (const auto& c : classes) declared.insert(c.fullName);
    // Collects the prefixes before each dot: "A.B.C" adds "A" and "A.B" unless they are classes.
    // The set drops repeats and sorts a prefix ahead of longer names, so "A" exists before "A.B"
    // is assigned.
    std::set<std::string> modules;
    for (const auto& c : classes)
        for (std::size_t dot = c.fullName.find('.'); dot != std::string::npos;
             dot = c.fullName.find('.', dot + 1))
            if (std::string prefix = c.fullName.substr(0, dot); !declared.count(prefix))
                modules.insert(prefix);
    for (const auto& m : modules) out << m << " = {}\n";
    if (!modules.empty()) out << "\n";
    for (const auto& c : classes) WriteDefinitionClass(out, types, c);
}

int WriteSearchResults(std::ostream& out, const std::vector<ClassDoc>& classes, std::string_view term) {
    std::vector<ClassDoc> sorted = classes;
    SortByName(sorted);
    std::string needle = Lower(term);
    // An empty term is found in every string and would print the whole list, so it ends here with
    // nothing written.
    if (needle.empty()) return 0;
    auto inName = [&](const std::string& name) { return Lower(name).find(needle) != std::string::npos; };
    // In descriptions only at the start of a word: "tween" is not in "between".
    auto inText = [&](const std::string& text) {
        // Each hit counts only at the start of the text or after a character that is no letter or
        // digit. In "between, tween" the first hit for "tween" follows an "e" and is passed over;
        // the second follows a space and matches.
        std::string hay = Lower(text);
        for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
            if (at == 0 || !std::isalnum(static_cast<unsigned char>(hay[at - 1]))) return true;
        return false;
    };
    // Name matches first, then the entries that only mention the term.
    int lines = 0;
    // An entry is printed only in the pass that equals its own name test, so one that matches by
    // both name and description appears once, in the first pass.
    for (bool byName : {true, false}) {
        for (const ClassDoc& c : sorted) {
            if (inName(c.fullName) == byName && (byName || inText(c.doc))) {
                out << c.fullName << "  (" << c.kind << ")" << (c.doc.empty() ? "" : "  " + c.doc) << "\n";
                ++lines;
            }
            for (const MemberDoc& m : c.members) {
                // The test covers the full name, so a term that matches the class also brings up
                // its members, and a term may span the dot, as in "view.re".
                std::string name = c.fullName + "." + m.name;
                // Searches the registered text, not the sentence Describe makes up; a member
                // without a description can be found by name only.
                if (inName(name) != byName || (!byName && !inText(m.doc))) continue;
                out << name << "  " << m.kind << "  " << m.signature << "  " << Line(Describe(m)) << "\n";
                ++lines;
            }
        }
    }
    return lines;
}

}  // namespace engine::lua
