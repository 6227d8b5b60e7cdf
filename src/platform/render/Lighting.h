#pragma once
// Scene lighting as the host keeps it: lights with a colour and intensity,
// the ambient colours and skybox of the render settings, and what the device
// offers for image effects. Nothing is drawn; code that picks the look sets
// these and tests read them back.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light : public Behaviour {
  public:
    static const char* StaticTypeName() { return "Light"; }
    static void RegisterType();

    LightType type = LightType::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
};

enum class AmbientMode { Skybox = 0, Trilight = 1, Flat = 3 };

// Process-wide, main thread only, like the scene.
class RenderSettings {
  public:
    static inline AmbientMode ambientMode = AmbientMode::Skybox;
    static inline Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1};
    static inline Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1};
    static inline Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1};
    static inline float ambientIntensity = 1;
    static inline Ref<Material> skybox;
    // ambientLight is the sky colour, as in flat mode.
    static Color ambientLight() { return ambientSkyColor; }
    static void set_ambientLight(Color c) { ambientSkyColor = c; }
    // Back to the values above (tests and the end of a run).
    static void Reset();
};

// What the device supports for full-screen and depth effects. The headless
// host supports all of it; tests switch parts off.
class RenderCapabilities {
  public:
    static inline bool supportsImageEffects = true;
    static inline bool supportsRenderTextures = true;
    static inline bool supportsDepthTextures = true;
};

}  // namespace engine
