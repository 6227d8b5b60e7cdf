#pragma once
// The serializable fields of the world components, listed once: the type
// registry (prefabs, Instantiate) and the script binding both read them
// (TypeRegistry's SharedFields), each with its one line of description.
#include "platform/core/TypeRegistry.h"
#include "world/CloudShadow.h"
#include "world/LineComponent.h"
#include "world/SceneUtilities.h"
#include "world/WeatherSystem.h"
#include "world/WorldData.h"

namespace engine {

template <>
struct SharedFields<ZebFramework::LineComponent> {
    template <class V>
    static void Visit(V&& visit) {
        visit("m_EndPoint", &ZebFramework::LineComponent::m_EndPoint);
        visit("m_LineLength", &ZebFramework::LineComponent::m_LineLength);
        visit("m_TotalSegment", &ZebFramework::LineComponent::m_TotalSegment);
        visit("m_LineWidth", &ZebFramework::LineComponent::m_LineWidth);
        visit("m_VerletIterations", &ZebFramework::LineComponent::m_VerletIterations);
        visit("m_SolverIterations", &ZebFramework::LineComponent::m_SolverIterations);
    }
};

template <>
struct SharedFields<ZebFramework::SmoothFollow> {
    template <class V>
    static void Visit(V&& visit) {
        visit("target", &ZebFramework::SmoothFollow::target);
        visit("offsetPostion", &ZebFramework::SmoothFollow::offsetPostion);
    }
};

template <>
struct SharedFields<ZebFramework::BoxCaster> {
    template <class V>
    static void Visit(V&& visit) {
        visit("m_MaxDistance", &ZebFramework::BoxCaster::m_MaxDistance);
        visit("origin", &ZebFramework::BoxCaster::origin);
        visit("halfSize", &ZebFramework::BoxCaster::halfSize);
        visit("direction", &ZebFramework::BoxCaster::direction);
    }
};

template <>
struct SharedFields<ZebFramework::AutoProjector> {
    template <class V>
    static void Visit(V&& visit) {
        visit("shadowProjector", &ZebFramework::AutoProjector::shadowProjector,
              "On while the renderer is seen by any camera");
    }
};

template <>
struct SharedFields<ZebFramework::Billboard> {
    template <class V>
    static void Visit(V&& visit) {
        visit("offset", &ZebFramework::Billboard::offset);
        visit("baseDistance", &ZebFramework::Billboard::baseDistance, "Distance with the base scale");
        visit("scale", &ZebFramework::Billboard::scale);
        visit("maxScale", &ZebFramework::Billboard::maxScale, "Upper bound of the distance factor");
        visit("mainCm", &ZebFramework::Billboard::mainCm);
        visit("canvas", &ZebFramework::Billboard::canvas);
        visit("minAlpha", &ZebFramework::Billboard::minAlpha, "Opacity at the ends of the fade bands");
        visit("disRegion", &ZebFramework::Billboard::disRegion,
              "{fadeInFrom, fadeInTo, fadeOutFrom, fadeOutTo}");
    }
};

template <>
struct SharedFields<ZebFramework::Cell> {
    template <class V>
    static void Visit(V&& visit) {
        visit("assetName", &ZebFramework::Cell::assetName);
        visit("number", &ZebFramework::Cell::number);
        visit("matrix", &ZebFramework::Cell::matrix);
    }
};

template <>
struct SharedFields<ZebFramework::MeshUtil> {
    template <class V>
    static void Visit(V&& visit) {
        visit("x", &ZebFramework::MeshUtil::x);
        visit("y", &ZebFramework::MeshUtil::y);
    }
};

template <>
struct SharedFields<ZebFramework::BuildConst> {
    template <class V>
    static void Visit(V&& visit) {
        visit("width", &ZebFramework::BuildConst::width);
        visit("length", &ZebFramework::BuildConst::length);
        visit("buildBlockList", &ZebFramework::BuildConst::buildBlockList);
        visit("canBuild", &ZebFramework::BuildConst::canBuild);
    }
};

template <>
struct SharedFields<ZebFramework::MoveConst> {
    template <class V>
    static void Visit(V&& visit) {
        visit("runSpeed", &ZebFramework::MoveConst::runSpeed);
        visit("walkRatio", &ZebFramework::MoveConst::walkRatio);
        visit("verticalSupport", &ZebFramework::MoveConst::verticalSupport);
        visit("rotateSpeed", &ZebFramework::MoveConst::rotateSpeed);
        visit("weight", &ZebFramework::MoveConst::weight);
        visit("idleS_count", &ZebFramework::MoveConst::idleS_count);
        visit("patrolDistance", &ZebFramework::MoveConst::patrolDistance);
        visit("max_single_patrol", &ZebFramework::MoveConst::max_single_patrol);
        visit("min_single_patrol", &ZebFramework::MoveConst::min_single_patrol);
        visit("runDistance", &ZebFramework::MoveConst::runDistance);
        visit("restDuration", &ZebFramework::MoveConst::restDuration);
    }
};

template <>
struct SharedFields<ZebFramework::TriggerConst> {
    template <class V>
    static void Visit(V&& visit) {
        visit("type", &ZebFramework::TriggerConst::type);
        visit("param", &ZebFramework::TriggerConst::param);
    }
};

template <>
struct SharedFields<ZebFramework::LightInfo> {
    template <class V>
    static void Visit(V&& visit) {
        visit("weatherId", &ZebFramework::LightInfo::weatherId, "0: clear sky");
        visit("windSpeed", &ZebFramework::LightInfo::windSpeed);
        visit("cloudShadowIntensity", &ZebFramework::LightInfo::cloudShadowIntensity);
        visit("cloudShadowColor", &ZebFramework::LightInfo::cloudShadowColor);
        visit("skyBoxRealTime", &ZebFramework::LightInfo::skyBoxRealTime);
        visit("dayEffGo", &ZebFramework::LightInfo::dayEffGo);
        visit("nightEffGo", &ZebFramework::LightInfo::nightEffGo);
        visit("asset", &ZebFramework::LightInfo::asset);
        visit("particleMax", &ZebFramework::LightInfo::particleMax);
    }
};

template <>
struct SharedFields<ZebFramework::ZebWeatherSystem> {
    template <class V>
    static void Visit(V&& visit) {
        visit("mainLight", &ZebFramework::ZebWeatherSystem::mainLight);
        visit("heroLight", &ZebFramework::ZebWeatherSystem::heroLight);
        visit("m_TimeFloat", &ZebFramework::ZebWeatherSystem::m_TimeFloat, "Day fraction, 0 <= t < 1");
        visit("timeSpeeder", &ZebFramework::ZebWeatherSystem::timeSpeeder, "1: a game day per 86400 s");
        visit("timeFlow", &ZebFramework::ZebWeatherSystem::timeFlow);
        visit("scaler_wind2FxVel", &ZebFramework::ZebWeatherSystem::scaler_wind2FxVel);
    }
};

template <>
struct SharedFields<ZebFramework::CloudShadow> {
    template <class V>
    static void Visit(V&& visit) {
        visit("isTopDown", &ZebFramework::CloudShadow::isTopDown);
        visit("cloudTiling", &ZebFramework::CloudShadow::cloudTiling);
        visit("shadowColor", &ZebFramework::CloudShadow::shadowColor);
        visit("shadowIntensity", &ZebFramework::CloudShadow::shadowIntensity);
        visit("shadowDistanceRatio", &ZebFramework::CloudShadow::shadowDistanceRatio);
    }
};

}  // namespace engine
