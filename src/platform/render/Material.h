#pragma once
// A material: a shader, a bag of named properties (floats, colours,
// vectors, textures) and a set of enabled keywords. A property the material
// does not set reads as the shader's default.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace engine {

class Material : public Object {
  public:
    explicit Material(Shader* shader, std::string name = {});
    // A copy of another material's shader, properties and keywords.
    explicit Material(const Material* source);

    static const char* StaticTypeName() { return "Material"; }
    const char* TypeName() const override { return StaticTypeName(); }

    Shader* shader() const { return shader_.get(); }
    void set_shader(Shader* shader) { shader_ = shader; }
    int renderQueue() const;
    void set_renderQueue(int queue) { renderQueue_ = queue; }

    bool HasProperty(std::string_view name) const;
    void SetFloat(std::string_view name, float value) { Set(name, value); }
    float GetFloat(std::string_view name) const;
    void SetColor(std::string_view name, Color value) { Set(name, value); }
    Color GetColor(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value) { Set(name, value); }
    Vector4 GetVector(std::string_view name) const;
    void SetTexture(std::string_view name, Texture* value) { Set(name, Ref<Texture>(value)); }
    Texture* GetTexture(std::string_view name) const;
    // The same by property id (Shader::PropertyToID); an unknown id names nothing.
    bool HasProperty(int id) const { return HasProperty(Shader::IdToName(id)); }
    void SetColor(int id, Color value) {
        if (std::string n = Shader::IdToName(id); !n.empty()) SetColor(n, value);
    }
    Color GetColor(int id) const { return GetColor(Shader::IdToName(id)); }
    void SetFloat(int id, float value) {
        if (std::string n = Shader::IdToName(id); !n.empty()) SetFloat(n, value);
    }
    float GetFloat(int id) const { return GetFloat(Shader::IdToName(id)); }
    // "_Color" and "_MainTex", the engine's shorthand properties.
    Color color() const { return GetColor("_Color"); }
    void set_color(Color c) { SetColor("_Color", c); }
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void set_mainTexture(Texture* t) { SetTexture("_MainTex", t); }

    void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const {
        return keywords_.find(keyword) != keywords_.end();
    }
    std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

    const std::map<std::string, MaterialValue, std::less<>>& properties() const { return properties_; }

  private:
    void Set(std::string_view name, MaterialValue value) {
        properties_[std::string(name)] = std::move(value);
    }
    const MaterialValue* Lookup(std::string_view name) const;

    Ref<Shader> shader_;
    int renderQueue_ = -1;  // -1: the shader's
    std::map<std::string, MaterialValue, std::less<>> properties_;
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace engine
