/*
 * Fills the type registry with the world components, after asking five engine types to register
 * themselves. Each component gets its name, engine::Behaviour as base and its fields, taken from
 * the SharedFields lists in WorldFields.h through Fields() or named on the spot through Field().
 * One lookup decides whether the world part has already run.
 */
#include "world/WorldTypes.h"

#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "world/CloudShadow.h"
#include "world/LineComponent.h"
#include "world/SceneUtilities.h"
#include "world/WeatherSystem.h"
#include "world/WorldData.h"
#include "world/WorldFields.h"

namespace ZebFramework {

void RegisterWorldTypes() {
    // These five calls stand ahead of the guard, so they run on every call of this function.
    engine::Camera::RegisterType();
    engine::LineRenderer::RegisterType();
    engine::Light::RegisterType();
    engine::MeshRenderer::RegisterType();
    engine::ParticleSystem::RegisterType();
    auto& r = engine::TypeRegistry::Instance();
    // LineComponent stands for the whole group: once it is found, nothing below runs. It must
    // therefore stay registered here, and a new component belongs below this line.
    if (r.Find(typeid(LineComponent))) return;  // a second registration would list each field twice
    r.Register<LineComponent>("LineComponent", "ZebFramework").Base<engine::Behaviour>().Fields();
    // This type has no SharedFields list, so its field is given directly. ActiveDelayer and
    // MotionDebugger are handled the same way.
    r.Register<CopyPosition>("CopyPosition").Base<engine::Behaviour>().Field("target", &CopyPosition::target);
    r.Register<SmoothFollow>("SmoothFollow", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<ActiveDelayer>("ActiveDelayer")
        .Base<engine::Behaviour>()
        .Field("delayTime", &ActiveDelayer::delayTime);
    r.Register<BoxCaster>("BoxCaster", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<AutoProjector>("AutoProjector", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<Billboard>("Billboard", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<MotionDebugger>("MotionDebugger")
        .Base<engine::Behaviour>()
        .Field("TextOffset", &MotionDebugger::TextOffset)
        .Field("TextScale", &MotionDebugger::TextScale)
        .Field("VelocitySpikeThreshold", &MotionDebugger::VelocitySpikeThreshold);
    r.Register<Cell>("Cell", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<MeshUtil>("MeshUtil", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<BuildConst>("BuildConst", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<MoveConst>("MoveConst", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<TriggerConst>("TriggerConst", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<LightInfo>("LightInfo", "ZebFramework").Base<engine::Behaviour>().Fields();
    r.Register<ZebWeatherSystem>("ZebWeatherSystem", "ZebFramework").Base<engine::Behaviour>().Fields();
    // Registered by name alone, without the second string most others pass, though the class lives
    // in ZebFramework.
    r.Register<CloudShadow>("CloudShadow").Base<engine::Behaviour>().Fields();
}

}  // namespace ZebFramework
