#include "platform/render/Shader.h"

#include <algorithm>

namespace engine {

namespace {
// Main thread only, like the objects. Never freed: shaders owned by other
// statics may end after this list would have.
std::vector<Shader*>& LiveShaders() {
    static auto* shaders = new std::vector<Shader*>();
    return *shaders;
}
}  // namespace

Shader::Shader(std::string name, std::vector<ShaderProperty> properties, int renderQueue)
    : Object(std::move(name)), properties_(std::move(properties)), renderQueue_(renderQueue) {
    LiveShaders().push_back(this);
}

Shader::~Shader() {
    std::erase(LiveShaders(), this);
}

Shader* Shader::Find(std::string_view name) {
    for (Shader* s : LiveShaders())
        if (s->name() == name) return s;
    return nullptr;
}

const ShaderProperty* Shader::FindProperty(std::string_view name) const {
    auto it = std::find_if(properties_.begin(), properties_.end(),
                           [&](const ShaderProperty& p) { return p.name == name; });
    return it == properties_.end() ? nullptr : &*it;
}

}  // namespace engine
