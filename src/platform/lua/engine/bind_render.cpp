// Lighting, materials, shader globals, gradients, curves and particle
// systems for scripts: what the weather and day cycle drive.
#include <optional>
#include <string>

#include "platform/core/Curves.h"
#include "platform/lua/Binder.h"
#include "platform/lua/engine/BindEngine.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Projector.h"
#include "platform/render/Shader.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace engine::lua {

namespace {

void BindCurves(Binder& b) {
    b.Class<Gradient>("", "Gradient", "Colour keys over 0..1, blended or stepped")
        .New<>("Opaque white everywhere")
        .Static("TwoColor", &Gradient::TwoColor, "(a, b): a at 0 blended to b at 1")
        .Method(
            "SetKeys",
            [](Gradient& g, std::vector<Color> colors, std::vector<float> times) {
                std::vector<GradientColorKey> colorKeys;
                std::vector<GradientAlphaKey> alphaKeys;
                for (std::size_t i = 0; i < colors.size() && i < times.size(); ++i) {
                    colorKeys.push_back({colors[i], times[i]});
                    alphaKeys.push_back({colors[i].a, times[i]});
                }
                g.SetKeys(std::move(colorKeys), std::move(alphaKeys));
            },
            "(colors, times): one key per pair, alpha from each colour")
        .Method("Evaluate", &Gradient::Evaluate, "(time) -> Color");
    b.Class<AnimationCurve>("", "AnimationCurve", "Keys with tangents, Hermite between, clamped ends")
        .New<>("No keys: 0 everywhere")
        .Static("Linear", &AnimationCurve::Linear, "(t0, v0, t1, v1)")
        .Static("Constant", &AnimationCurve::Constant, "(t0, t1, value)")
        .Method("AddKey", Sig<int(float, float)>(&AnimationCurve::AddKey), "(time, value) -> index")
        .Method("Evaluate", &AnimationCurve::Evaluate)
        .Property("length", [](const AnimationCurve& c) { return static_cast<int>(c.keys().size()); });
}

void BindCamera(Binder& b) {
    b.Class<Camera, Behaviour>("", "Camera",
                               "How the scene maps onto the screen; the renderer clears to its background")
        .StaticProperty("main", &Camera::main,
                        "The enabled camera tagged MainCamera, else the first enabled one")
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize, "Half the view's height in world units")
        .Field("fieldOfView", &Camera::fieldOfView, "Vertical, degrees")
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor);
}

void BindLighting(Binder& b) {
    b.Class<Light, Behaviour>("", "Light", "A light's colour and intensity")
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range);
    b.Class<RenderSettings>("", "RenderSettings", "Ambient colours and the skybox")
        .StaticField("ambientSkyColor", &RenderSettings::ambientSkyColor)
        .StaticField("ambientEquatorColor", &RenderSettings::ambientEquatorColor)
        .StaticField("ambientGroundColor", &RenderSettings::ambientGroundColor)
        .StaticField("ambientIntensity", &RenderSettings::ambientIntensity);
    b.Class<Material, Object>("", "Material", "A shader's properties and keywords")
        .Method("HasProperty", Sig<bool(std::string_view) const>(&Material::HasProperty))
        .Method("GetFloat", Sig<float(std::string_view) const>(&Material::GetFloat))
        .Method("SetFloat", Sig<void(std::string_view, float)>(&Material::SetFloat))
        .Method("GetColor", Sig<Color(std::string_view) const>(&Material::GetColor))
        .Method("SetColor", Sig<void(std::string_view, Color)>(&Material::SetColor))
        .Method("GetVector", &Material::GetVector)
        .Method("SetVector", &Material::SetVector)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled)
        .Property("color", &Material::color, &Material::set_color, "\"_Color\"")
        .Property("mainTexture", &Material::mainTexture, &Material::set_mainTexture, "\"_MainTex\"");
    b.Class<Shader, Object>("", "Shader", "Shaders by name, property ids and global properties")
        .Static("Find", &Shader::Find)
        .Static("PropertyToID", &Shader::PropertyToID)
        .Static("SetGlobalFloat", &Shader::SetGlobalFloat)
        .Static("GetGlobalFloat", &Shader::GetGlobalFloat)
        .Static("SetGlobalVector", &Shader::SetGlobalVector)
        .Static("GetGlobalVector", &Shader::GetGlobalVector)
        .Static("SetGlobalColor", &Shader::SetGlobalColor)
        .Static("GetGlobalColor", &Shader::GetGlobalColor);
    b.Class<MeshRenderer, Component>("", "MeshRenderer", "Draws its object's mesh with a material")
        .Field("enabled", &MeshRenderer::enabled)
        .Field("sharedMaterial", &MeshRenderer::sharedMaterial)
        .Property(
            "material", [](MeshRenderer& r) { return r.material(); }, "Its own copy, made on first use");
    b.Class<Projector, Component>("", "Projector", "A projected shadow or decal: on or off, and its material")
        .Field("enabled", &Projector::enabled)
        .Field("material", &Projector::material);
}

void BindParticles(Binder& b) {
    using P = ParticleSystem;
    b.Class<P, Component>("", "ParticleSystem", "Particles by rate and bursts, stepped every frame")
        .Method("Play", &P::Play)
        .Method(
            "Stop", [](P& p, std::optional<bool> clear) { p.Stop(clear.value_or(false)); },
            "([clear]): stops emitting; clear drops the particles too")
        .Method("Clear", &P::Clear)
        .Method("Emit", &P::Emit, "(count) at once")
        .Method("Simulate", &P::Simulate, "(seconds)")
        .Property("isPlaying", &P::isPlaying)
        .Property("isEmitting", &P::isEmitting)
        .Property("particleCount", &P::particleCount)
        .Property(
            "emissionEnabled", [](const P& p) { return p.emission.enabled; },
            [](P& p, bool on) { p.emission.enabled = on; })
        .Property(
            "emissionRate", [](const P& p) { return p.emission.rateOverTime; },
            [](P& p, float rate) { p.emission.rateOverTime = rate; }, "Particles per second")
        .Method(
            "AddBurst",
            [](P& p, float time, int count) {
                p.emission.bursts.push_back({time, count});
            },
            "(time, count): count particles at that time of each cycle")
        .Method("ClearBursts", [](P& p) { p.emission.SetBursts({}); })
        .Property("burstCount", [](const P& p) { return p.emission.burstCount(); })
        .Property(
            "lifetimeVelocity", [](const P& p) { return p.LifetimeVelocityWorld(); },
            "Velocity over lifetime in world space (zero when off)")
        .Property(
            "startSize", [](const P& p) { return p.main.startSize; },
            [](P& p, float size) { p.main.startSize = size; },
            "World units across, for particles born from now")
        .Property(
            "startColor", [](const P& p) { return p.main.startColor; },
            [](P& p, Color c) { p.main.startColor = c; }, "For particles born from now");
    b.Class<ParticleSystemRenderer, MeshRenderer>(
         "", "ParticleSystemRenderer",
         "Draws its object's particles as squares of their size and colour, textured by the material's "
         "main texture")
        .Field("sortingLayer", &ParticleSystemRenderer::sortingLayer, "Higher draws on top")
        .Field("sortingOrder", &ParticleSystemRenderer::sortingOrder, "Within the layer");
}

void BindImages(Binder& b) {
    b.Class<Texture, Object>("", "Texture", "An image in pixels")
        .Property("width", &Texture::width)
        .Property("height", &Texture::height);
    b.Class<Texture2D, Texture>("", "Texture2D", "A texture whose pixels live in memory");
    b.Class<Sprite, Object>("", "Sprite", "A rectangle of a texture with a pivot and a nine-slice border")
        .Property("texture", &Sprite::texture)
        .Property("rect", &Sprite::rect, "In pixels of the texture")
        .Property("pivot", &Sprite::pivot, "In pixels from the rect's lower left corner")
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Property("border", &Sprite::border, "Left, bottom, right, top in pixels")
        .Property("size", &Sprite::size, "In world units");
}

}  // namespace

void BindRender(Binder& binder) {
    BindImages(binder);
    BindCurves(binder);
    BindCamera(binder);
    BindLighting(binder);
    BindParticles(binder);
}

}  // namespace engine::lua
