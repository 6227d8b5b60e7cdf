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
                // The gradient takes colour keys and alpha keys as two lists, while a script
                // passes whole colours. The lambda splits each colour into one key of each kind.
                std::vector<GradientColorKey> colorKeys;
                std::vector<GradientAlphaKey> alphaKeys;
                // Stops at the end of the shorter list: three colours with two times make two
                // keys, and the third colour is ignored. If either list is empty, SetKeys receives
                // two empty lists.
                for (std::size_t i = 0; i < colors.size() && i < times.size(); ++i) {
                    // Both keys of a pair carry the same time, so colour and alpha change
                    // together. A colour of (1, 0, 0, 0.5) at time 0.25 gives a red colour key and
                    // an alpha key of 0.5, both at 0.25.
                    colorKeys.push_back({colors[i], times[i]});
                    alphaKeys.push_back({colors[i].a, times[i]});
                }
                // The two lists are moved because they are not used again after this call.
                g.SetKeys(std::move(colorKeys), std::move(alphaKeys));
            },
            "(colors, times): one key per pair, alpha from each colour")
        .Method("Evaluate", &Gradient::Evaluate, "(time) -> Color");
    // Sig names the exact signature of AddKey to bind, here the one that takes a time and a value
    // and returns the index. The length property is counted from the keys at each read and has no
    // setter, so scripts change it only by changing the keys.
    b.Class<AnimationCurve>("", "AnimationCurve", "Keys with tangents, Hermite between, clamped ends")
        .New<>("No keys: 0 everywhere")
        .Static("Linear", &AnimationCurve::Linear, "(t0, v0, t1, v1)")
        .Static("Constant", &AnimationCurve::Constant, "(t0, t1, value)")
        .Method("AddKey", Sig<int(float, float)>(&AnimationCurve::AddKey), "(time, value) -> index")
        .Method("Evaluate", &AnimationCurve::Evaluate, "The curve's value at that time, between its keys")
        .Property(
            "length", [](const AnimationCurve& c) { return static_cast<int>(c.keys().size()); },
            "Number of keys");
}

void BindCamera(Binder& b) {
    // The fields are bound as pointers to members, so a script's assignment writes directly into
    // the camera without a setter in between. The main property has only a getter: scripts can't
    // assign it, and the camera it returns follows from tags and enabled states. An
    // orthographicSize of 5 shows 10 world units from bottom to top.
    b.Class<Camera, Behaviour>("", "Camera",
                               "How the scene maps onto the screen; the renderer clears to its background")
        .StaticProperty("main", &Camera::main,
                        "The enabled camera tagged MainCamera, else the first enabled one")
        .Field("orthographic", &Camera::orthographic, "Orthographic projection instead of perspective")
        .Field("orthographicSize", &Camera::orthographicSize, "Half the view's height in world units")
        .Field("fieldOfView", &Camera::fieldOfView, "Vertical, degrees")
        .Field("nearClipPlane", &Camera::nearClipPlane, "Nearest distance drawn, in world units")
        .Field("farClipPlane", &Camera::farClipPlane, "Farthest distance drawn, in world units")
        .Field("depth", &Camera::depth, "Draw order among cameras: higher draws later, on top")
        .Field("backgroundColor", &Camera::backgroundColor, "Colour the view is cleared to");
}

void BindLighting(Binder& b) {
    // Plain fields without range checks in the binding: what a script assigns is what the light
    // holds.
    b.Class<Light, Behaviour>("", "Light", "A light's colour and intensity")
        .Field("color", &Light::color, "The light's colour")
        .Field("intensity", &Light::intensity, "Brightness multiplier")
        .Field("range", &Light::range, "Reach of a point or spot light, in world units");
    // These are static values with no instance behind them, so a change by one script is seen by
    // every other reader at once. A day cycle that blends several of them should set all of them
    // in the same frame to keep the ambient light consistent.
    b.Class<RenderSettings>("", "RenderSettings", "Ambient colours and the skybox")
        .StaticField("ambientSkyColor", &RenderSettings::ambientSkyColor, "Ambient light from above")
        .StaticField("ambientEquatorColor", &RenderSettings::ambientEquatorColor,
                     "Ambient light from the sides")
        .StaticField("ambientGroundColor", &RenderSettings::ambientGroundColor, "Ambient light from below")
        .StaticField("ambientIntensity", &RenderSettings::ambientIntensity, "Ambient light multiplier");
    // Where Sig appears it selects the form that takes the property's name as text. The color and
    // mainTexture properties are pairs of getter and setter, so an assignment in a script runs
    // set_color or set_mainTexture instead of writing a member. They are shorthands for the
    // properties named in their descriptions.
    b.Class<Material, Object>("", "Material", "A shader's properties and keywords")
        .Method("HasProperty", Sig<bool(std::string_view) const>(&Material::HasProperty),
                "(name): whether the shader has that property")
        .Method("GetFloat", Sig<float(std::string_view) const>(&Material::GetFloat),
                "(name): a float property")
        .Method("SetFloat", Sig<void(std::string_view, float)>(&Material::SetFloat),
                "(name, value): sets a float property")
        .Method("GetColor", Sig<Color(std::string_view) const>(&Material::GetColor),
                "(name): a colour property")
        .Method("SetColor", Sig<void(std::string_view, Color)>(&Material::SetColor),
                "(name, color): sets a colour property")
        .Method("GetVector", &Material::GetVector, "(name): a vector property")
        .Method("SetVector", &Material::SetVector, "(name, vector): sets a vector property")
        .Method("EnableKeyword", &Material::EnableKeyword, "Turns a shader keyword on for this material")
        .Method("DisableKeyword", &Material::DisableKeyword, "Turns a shader keyword off for this material")
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled, "Whether that shader keyword is on")
        .Property("color", &Material::color, &Material::set_color, "\"_Color\"")
        .Property("mainTexture", &Material::mainTexture, &Material::set_mainTexture, "\"_MainTex\"");
    // Everything here is static and called on the Shader class itself. The Set and Get functions
    // come in pairs by value type: float, vector and colour. A global value is a fallback, so
    // setting one does not change a material that has its own value for that name.
    b.Class<Shader, Object>("", "Shader", "Shaders by name, property ids and global properties")
        .Static("Find", &Shader::Find, "(name): the shader of that name, nil when none")
        .Static("PropertyToID", &Shader::PropertyToID, "(name): the number that stands for a property name")
        .Static("SetGlobalFloat", &Shader::SetGlobalFloat,
                "(name, value): a float every material reads unless it sets its own")
        .Static("GetGlobalFloat", &Shader::GetGlobalFloat, "(name): a global float property")
        .Static("SetGlobalVector", &Shader::SetGlobalVector,
                "(name, vector): a vector every material reads unless it sets its own")
        .Static("GetGlobalVector", &Shader::GetGlobalVector, "(name): a global vector property")
        .Static("SetGlobalColor", &Shader::SetGlobalColor,
                "(name, color): a colour every material reads unless it sets its own")
        .Static("GetGlobalColor", &Shader::GetGlobalColor, "(name): a global colour property");
    // The two material members differ in what a change reaches. Editing sharedMaterial affects
    // every renderer that uses the same one, while material gives this renderer its own copy. The
    // getter takes the renderer by non-const reference because merely reading material can create
    // that copy, so scripts that only want to look should read sharedMaterial.
    b.Class<MeshRenderer, Component>("", "MeshRenderer", "Draws its object's mesh with a material")
        .Field("enabled", &MeshRenderer::enabled, "Whether it draws")
        .Field("sharedMaterial", &MeshRenderer::sharedMaterial,
               "The material it draws with, shared with other renderers")
        .Property(
            "material", [](MeshRenderer& r) { return r.material(); }, "Its own copy, made on first use");
    // Here material is a plain field, unlike the one on MeshRenderer: reading it makes no copy,
    // and a script that edits it edits the very material that was assigned.
    b.Class<Projector, Component>("", "Projector", "A projected shadow or decal: on or off, and its material")
        .Field("enabled", &Projector::enabled, "Whether it projects")
        .Field("material", &Projector::material, "The material it projects (the shadow or decal)");
}

void BindParticles(Binder& b) {
    using P = ParticleSystem;
    // The settings live in the nested emission and main parts of the particle system, and scripts
    // see them as flat properties. The small getter and setter lambdas reach through to the nested
    // member, so emissionRate reads and writes emission.rateOverTime. Stop treats a missing
    // argument as false, which lets the particles already in the air live out their time.
    // Properties given a single lambda, such as burstCount and lifetimeVelocity, are read-only.
    b.Class<P, Component>("", "ParticleSystem", "Particles by rate and bursts, stepped every frame")
        .Method("Play", &P::Play, "Starts emitting and simulating")
        .Method(
            "Stop", [](P& p, std::optional<bool> clear) { p.Stop(clear.value_or(false)); },
            "([clear]): stops emitting; clear drops the particles too")
        .Method("Clear", &P::Clear, "Removes every live particle")
        .Method("Emit", &P::Emit, "(count) at once")
        .Method("Simulate", &P::Simulate, "(seconds)")
        .Property("isPlaying", &P::isPlaying, "Whether it simulates now")
        .Property("isEmitting", &P::isEmitting, "Whether it makes new particles now")
        .Property("particleCount", &P::particleCount, "Number of live particles")
        .Property(
            "emissionEnabled", [](const P& p) { return p.emission.enabled; },
            [](P& p, bool on) { p.emission.enabled = on; }, "Whether the emission makes particles")
        .Property(
            "emissionRate", [](const P& p) { return p.emission.rateOverTime; },
            [](P& p, float rate) { p.emission.rateOverTime = rate; }, "Particles per second")
        .Method(
            "AddBurst",
            [](P& p, float time, int count) {
                // Adds to the bursts already there instead of replacing them: AddBurst(0, 10)
                // followed by AddBurst(0.5, 20) leaves two more entries than before. A script that
                // sets up the same system repeatedly should call ClearBursts first, or the bursts
                // pile up.
                p.emission.bursts.push_back({time, count});
            },
            "(time, count): count particles at that time of each cycle")
        .Method(
            "ClearBursts", [](P& p) { p.emission.SetBursts({}); }, "Removes every burst of the emission")
        .Property(
            "burstCount", [](const P& p) { return p.emission.burstCount(); },
            "Number of bursts of the emission")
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
    // Names MeshRenderer as its base, so enabled, sharedMaterial and material are not bound a
    // second time. The layer decides before the order does: layer 1 with order 0 draws above layer
    // 0 with order 100.
    b.Class<ParticleSystemRenderer, MeshRenderer>(
         "", "ParticleSystemRenderer",
         "Draws its object's particles as squares of their size and colour, textured by the material's "
         "main texture")
        .Field("sortingLayer", &ParticleSystemRenderer::sortingLayer, "Higher draws on top")
        .Field("sortingOrder", &ParticleSystemRenderer::sortingOrder, "Within the layer");
}

}  // namespace

// BindLighting runs before BindParticles because it declares MeshRenderer, the base that
// ParticleSystemRenderer names. Keep that order when adding or moving a group.
void BindRender(Binder& binder) {
    BindCurves(binder);
    BindCamera(binder);
    BindLighting(binder);
    BindParticles(binder);
}

}  // namespace engine::lua
