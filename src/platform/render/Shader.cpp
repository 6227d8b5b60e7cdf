/*
 * Backs shaders with three process-wide tables: the live shaders, the global property values and
 * the property names given ids. A shader enters the first table when constructed and leaves it
 * when destroyed, which is what lets lookup by name work without owning anything. Global values
 * share one variant map, and the typed getters fall back to zero when a name is missing or holds
 * an unsuitable type.
 */
#include "platform/render/Shader.h"

#include <algorithm>
#include <map>
#include <string>

namespace engine {

namespace {
// Main thread only, like the objects. Never freed: shaders owned by other
// statics may end after this list would have.
std::vector<Shader*>& LiveShaders() {
    static auto* shaders = new std::vector<Shader*>();
    return *shaders;
}
// Main thread only, as above; never freed for the same reason.
std::map<std::string, MaterialValue, std::less<>>& Globals() {
    static auto* globals = new std::map<std::string, MaterialValue, std::less<>>();
    return *globals;
}

// A name's id is its position here plus one, so entries may only be appended: removing or sorting
// them would change ids already given out.
std::vector<std::string>& PropertyNames() {
    static auto* names = new std::vector<std::string>();
    return *names;
}
}  // namespace

Shader::Shader(std::string name, std::vector<ShaderProperty> properties, int renderQueue)
    : Object(std::move(name)), properties_(std::move(properties)), renderQueue_(renderQueue) {
    LiveShaders().push_back(this);
}

Shader::~Shader() {
    // Must happen before the object is gone, or Find would read a dangling pointer.
    std::erase(LiveShaders(), this);
}

Shader* Shader::Find(std::string_view name) {
    // Creation order decides between shaders of the same name; when the first is destroyed, the
    // next one is found.
    for (Shader* s : LiveShaders())
        if (s->name() == name) return s;
    return nullptr;
}

const ShaderProperty* Shader::FindProperty(std::string_view name) const {
    auto it = std::find_if(properties_.begin(), properties_.end(),
                           [&](const ShaderProperty& p) { return p.name == name; });
    // Points into properties_, so the result must not outlive the shader.
    return it == properties_.end() ? nullptr : &*it;
}

int Shader::PropertyToID(std::string_view name) {
    auto& names = PropertyNames();
    auto it = std::find(names.begin(), names.end(), name);
    // An unknown name is added on first request: the first name asked for gets id 1, the second 2,
    // and asking again for the first gives 1.
    if (it == names.end()) it = names.insert(names.end(), std::string(name));
    return static_cast<int>(it - names.begin()) + 1;
}

std::string Shader::IdToName(int id) {
    const auto& names = PropertyNames();
    if (id < 1 || id > static_cast<int>(names.size())) return {};
    return names[static_cast<std::size_t>(id - 1)];
}

void Shader::SetGlobal(std::string_view name, MaterialValue value) {
    // Replaces the former value whatever its type, so a name set as a float and then as a colour
    // is a colour.
    Globals()[std::string(name)] = std::move(value);
}

const MaterialValue* Shader::FindGlobal(std::string_view name) {
    auto& globals = Globals();
    auto it = globals.find(name);
    return it == globals.end() ? nullptr : &it->second;
}

float Shader::GetGlobalFloat(std::string_view name) {
    const MaterialValue* v = FindGlobal(name);
    // No conversion between types: a global set as a vector or colour reads as 0 here.
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : 0.0f;
}

Vector4 Shader::GetGlobalVector(std::string_view name) {
    const MaterialValue* v = FindGlobal(name);
    if (!v) return Vector4(0);
    if (const Vector4* q = std::get_if<Vector4>(v)) return *q;
    // Colours and vectors are interchangeable when read, with r, g, b, a as x, y, z, w; a float or
    // texture gives zeros.
    if (const Color* c = std::get_if<Color>(v)) return Vector4(c->r, c->g, c->b, c->a);
    return Vector4(0);
}

Color Shader::GetGlobalColor(std::string_view name) {
    // Goes through the vector getter to accept both types; a missing global is therefore
    // transparent black, alpha 0.
    const Vector4 v = GetGlobalVector(name);
    return Color{v.x, v.y, v.z, v.w};
}

bool Shader::HasGlobal(std::string_view name) {
    return FindGlobal(name) != nullptr;
}

void Shader::ClearGlobals() {
    Globals().clear();
}

}  // namespace engine
