/*
 * Describes a light's fields to the type registry and restores the process-wide render settings to
 * their defaults.
 */
#include "platform/render/Lighting.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void Light::RegisterType() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find(typeid(Light))) return;  // a second registration would list each field twice
    registry.Register<Light>("Light")
        .Base<Behaviour>()
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range);
}

// The literals repeat the initialisers in the class, so a default changed there must change here
// too, or the two starting states differ.
void RenderSettings::Reset() {
    ambientMode = AmbientMode::Skybox;
    ambientSkyColor = {0.212f, 0.227f, 0.259f, 1};
    ambientEquatorColor = {0.114f, 0.125f, 0.133f, 1};
    ambientGroundColor = {0.047f, 0.043f, 0.035f, 1};
    ambientIntensity = 1;
    skybox = nullptr;
}

}  // namespace engine
