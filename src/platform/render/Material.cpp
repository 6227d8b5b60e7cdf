/*
 * Resolves material properties and the render queue, with the shader as fallback. The typed
 * getters all go through Lookup, then check which type the value holds, so a missing name or an
 * unsuitable type gives a neutral value instead of an error.
 */
#include "platform/render/Material.h"

namespace engine {

Material::Material(Shader* shader, std::string name) : Object(std::move(name)), shader_(shader) {}

Material::Material(const Material* source) : Object(source ? source->name() : std::string()) {
    // A null source leaves an unnamed material with no shader, whose queue then reads as 2000.
    if (!source) return;
    shader_ = source->shader_;
    renderQueue_ = source->renderQueue_;
    properties_ = source->properties_;
    keywords_ = source->keywords_;
}

int Material::renderQueue() const {
    if (renderQueue_ >= 0) return renderQueue_;
    return shader_ ? shader_->renderQueue() : 2000;
}

// The material's own value wins even when its type is not the one the getter wants; the shader's
// default is then not tried. The pointer refers to stored data, so use it before the properties or
// shader change.
const MaterialValue* Material::Lookup(std::string_view name) const {
    if (auto it = properties_.find(name); it != properties_.end()) return &it->second;
    if (Shader* s = shader_.get())
        if (const ShaderProperty* p = s->FindProperty(name)) return &p->defaultValue;
    return nullptr;
}

bool Material::HasProperty(std::string_view name) const {
    return Lookup(name) != nullptr;
}

float Material::GetFloat(std::string_view name) const {
    const MaterialValue* v = Lookup(name);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : 0.0f;
}

Color Material::GetColor(std::string_view name) const {
    const MaterialValue* v = Lookup(name);
    if (!v) return Color{};
    if (const Color* c = std::get_if<Color>(v)) return *c;
    // Colours and vectors stand in for each other, component by component.
    if (const Vector4* q = std::get_if<Vector4>(v)) return Color{q->x, q->y, q->z, q->w};
    return Color{};
}

Vector4 Material::GetVector(std::string_view name) const {
    const MaterialValue* v = Lookup(name);
    if (!v) return Vector4(0);
    if (const Vector4* q = std::get_if<Vector4>(v)) return *q;
    if (const Color* c = std::get_if<Color>(v)) return Vector4(c->r, c->g, c->b, c->a);
    return Vector4(0);
}

Texture* Material::GetTexture(std::string_view name) const {
    const MaterialValue* v = Lookup(name);
    const Ref<Texture>* t = v ? std::get_if<Ref<Texture>>(v) : nullptr;
    return t ? t->get() : nullptr;
}

void Material::DisableKeyword(std::string_view keyword) {
    // Erasing through the iterator avoids building a std::string, which erase by key would need
    // before C++23.
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

}  // namespace engine
