#pragma once
// Shaders as the host knows them: a name, the properties they declare with
// their defaults, and a render queue. Live shaders are found by name
// (Shader::Find), as materials that name their shader need.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

namespace engine {

enum class ShaderPropertyType { Color = 0, Vector = 1, Float = 2, Range = 3, Texture = 4 };

// The value of a material or shader property.
using MaterialValue = std::variant<float, Color, Vector4, Ref<Texture>>;

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    MaterialValue defaultValue = 0.0f;
};

class Shader : public Object {
  public:
    explicit Shader(std::string name, std::vector<ShaderProperty> properties = {}, int renderQueue = 2000);
    ~Shader() override;

    static const char* StaticTypeName() { return "Shader"; }
    const char* TypeName() const override { return StaticTypeName(); }

    // The live shader of that name (the first made), or null.
    static Shader* Find(std::string_view name);

    const std::vector<ShaderProperty>& properties() const { return properties_; }
    const ShaderProperty* FindProperty(std::string_view name) const;
    int renderQueue() const { return renderQueue_; }
    bool isSupported() const { return true; }

    // Property names as ids: the same name gives the same id for the whole
    // run; ids are never 0 or negative.
    static int PropertyToID(std::string_view name);
    // The name of an id, or empty for one never given out.
    static std::string IdToName(int id);

    // Global properties, read by every shader that does not get the value
    // from its material. Main thread only.
    static void SetGlobalFloat(std::string_view name, float value) { SetGlobal(name, value); }
    static float GetGlobalFloat(std::string_view name);
    static void SetGlobalVector(std::string_view name, Vector4 value) { SetGlobal(name, value); }
    static Vector4 GetGlobalVector(std::string_view name);
    static void SetGlobalColor(std::string_view name, Color value) { SetGlobal(name, value); }
    static Color GetGlobalColor(std::string_view name);
    static bool HasGlobal(std::string_view name);
    // Drops every global (tests and the end of a run).
    static void ClearGlobals();

  private:
    static void SetGlobal(std::string_view name, MaterialValue value);
    static const MaterialValue* FindGlobal(std::string_view name);

    std::vector<ShaderProperty> properties_;
    int renderQueue_;
};

}  // namespace engine
