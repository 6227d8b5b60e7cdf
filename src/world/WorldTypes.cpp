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

namespace ZebFramework {

void RegisterWorldTypes() {
    engine::Camera::RegisterType();
    engine::LineRenderer::RegisterType();
    engine::Light::RegisterType();
    engine::MeshRenderer::RegisterType();
    engine::ParticleSystem::RegisterType();
    auto& r = engine::TypeRegistry::Instance();
    if (r.Find(typeid(LineComponent))) return;  // a second registration would list each field twice
    r.Register<LineComponent>("LineComponent", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("m_EndPoint", &LineComponent::m_EndPoint)
        .Field("m_LineLength", &LineComponent::m_LineLength)
        .Field("m_TotalSegment", &LineComponent::m_TotalSegment)
        .Field("m_LineWidth", &LineComponent::m_LineWidth)
        .Field("m_VerletIterations", &LineComponent::m_VerletIterations)
        .Field("m_SolverIterations", &LineComponent::m_SolverIterations);
    r.Register<CopyPosition>("CopyPosition").Base<engine::Behaviour>().Field("target", &CopyPosition::target);
    r.Register<SmoothFollow>("SmoothFollow", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("target", &SmoothFollow::target)
        .Field("offsetPostion", &SmoothFollow::offsetPostion);
    r.Register<ActiveDelayer>("ActiveDelayer")
        .Base<engine::Behaviour>()
        .Field("delayTime", &ActiveDelayer::delayTime);
    r.Register<BoxCaster>("BoxCaster", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("m_MaxDistance", &BoxCaster::m_MaxDistance)
        .Field("origin", &BoxCaster::origin)
        .Field("halfSize", &BoxCaster::halfSize)
        .Field("direction", &BoxCaster::direction);
    r.Register<AutoProjector>("AutoProjector", "ZebFramework").Base<engine::Behaviour>();
    r.Register<Billboard>("Billboard", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("offset", &Billboard::offset)
        .Field("baseDistance", &Billboard::baseDistance)
        .Field("scale", &Billboard::scale)
        .Field("maxScale", &Billboard::maxScale)
        .Field("mainCm", &Billboard::mainCm)
        .Field("canvas", &Billboard::canvas)
        .Field("minAlpha", &Billboard::minAlpha)
        .Field("disRegion", &Billboard::disRegion);
    r.Register<MotionDebugger>("MotionDebugger")
        .Base<engine::Behaviour>()
        .Field("TextOffset", &MotionDebugger::TextOffset)
        .Field("TextScale", &MotionDebugger::TextScale)
        .Field("VelocitySpikeThreshold", &MotionDebugger::VelocitySpikeThreshold);
    r.Register<Cell>("Cell", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("assetName", &Cell::assetName)
        .Field("number", &Cell::number)
        .Field("matrix", &Cell::matrix);
    r.Register<MeshUtil>("MeshUtil", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("x", &MeshUtil::x)
        .Field("y", &MeshUtil::y);
    r.Register<BuildConst>("BuildConst", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("width", &BuildConst::width)
        .Field("length", &BuildConst::length)
        .Field("buildBlockList", &BuildConst::buildBlockList)
        .Field("canBuild", &BuildConst::canBuild);
    r.Register<MoveConst>("MoveConst", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("runSpeed", &MoveConst::runSpeed)
        .Field("walkRatio", &MoveConst::walkRatio)
        .Field("verticalSupport", &MoveConst::verticalSupport)
        .Field("rotateSpeed", &MoveConst::rotateSpeed)
        .Field("weight", &MoveConst::weight)
        .Field("idleS_count", &MoveConst::idleS_count)
        .Field("patrolDistance", &MoveConst::patrolDistance)
        .Field("max_single_patrol", &MoveConst::max_single_patrol)
        .Field("min_single_patrol", &MoveConst::min_single_patrol)
        .Field("runDistance", &MoveConst::runDistance)
        .Field("restDuration", &MoveConst::restDuration);
    r.Register<TriggerConst>("TriggerConst", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("type", &TriggerConst::type)
        .Field("param", &TriggerConst::param);
    r.Register<LightInfo>("LightInfo", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("weatherId", &LightInfo::weatherId)
        .Field("windSpeed", &LightInfo::windSpeed)
        .Field("cloudShadowIntensity", &LightInfo::cloudShadowIntensity)
        .Field("cloudShadowColor", &LightInfo::cloudShadowColor)
        .Field("skyBoxRealTime", &LightInfo::skyBoxRealTime)
        .Field("dayEffGo", &LightInfo::dayEffGo)
        .Field("nightEffGo", &LightInfo::nightEffGo)
        .Field("asset", &LightInfo::asset)
        .Field("particleMax", &LightInfo::particleMax);
    r.Register<ZebWeatherSystem>("ZebWeatherSystem", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("mainLight", &ZebWeatherSystem::mainLight)
        .Field("heroLight", &ZebWeatherSystem::heroLight)
        .Field("m_TimeFloat", &ZebWeatherSystem::m_TimeFloat)
        .Field("timeSpeeder", &ZebWeatherSystem::timeSpeeder)
        .Field("timeFlow", &ZebWeatherSystem::timeFlow)
        .Field("scaler_wind2FxVel", &ZebWeatherSystem::scaler_wind2FxVel);
    r.Register<CloudShadow>("CloudShadow")
        .Base<engine::Behaviour>()
        .Field("isTopDown", &CloudShadow::isTopDown)
        .Field("cloudTiling", &CloudShadow::cloudTiling)
        .Field("shadowColor", &CloudShadow::shadowColor)
        .Field("shadowIntensity", &CloudShadow::shadowIntensity)
        .Field("shadowDistanceRatio", &CloudShadow::shadowDistanceRatio);
}

}  // namespace ZebFramework
