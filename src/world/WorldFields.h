/*
 * Hands a component's fields to a visitor one at a time, each as a name, a pointer to member and a
 * description. Every specialization has the same static Visit, so one generic visitor can walk any
 * of these components without knowing its class. No values are held here: the visitor needs an
 * object to apply the member pointers to. The calls run in the order written, and a member without
 * a call stays unknown to the visitor.
 */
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

// The specializations sit in engine because the primary template belongs there. C++ requires each
// to be declared before its first use that would instantiate the primary, so code that walks these
// fields has to include this header first.
template <>
struct SharedFields<ZebFramework::LineComponent> {
    // The visitor is called once per field with differing member types, so it must be generic,
    // such as a lambda with auto parameters. It is used repeatedly and therefore never forwarded
    // as an rvalue.
    template <class V>
    static void Visit(V&& visit) {
        visit("m_EndPoint", &ZebFramework::LineComponent::m_EndPoint,
              "Object the rope's last particle is pinned to");
        // With the defaults, 1.5 of rope over 10 segments averages 0.15 per segment.
        visit("m_LineLength", &ZebFramework::LineComponent::m_LineLength,
              "Rest length of the whole rope (default 1.5)");
        visit("m_TotalSegment", &ZebFramework::LineComponent::m_TotalSegment,
              "Number of segments (default 10)");
        visit("m_LineWidth", &ZebFramework::LineComponent::m_LineWidth, "Line width (default 0.01)");
        visit("m_VerletIterations", &ZebFramework::LineComponent::m_VerletIterations,
              "Kept for scenes; not read");
        visit("m_SolverIterations", &ZebFramework::LineComponent::m_SolverIterations,
              "Distance-solver passes per physics step (default 6)");
    }
};

template <>
struct SharedFields<ZebFramework::SmoothFollow> {
    template <class V>
    static void Visit(V&& visit) {
        visit("target", &ZebFramework::SmoothFollow::target, "The object followed");
        // The string repeats the member's spelling exactly. It is the name the visitor receives,
        // so correcting it here alone would make the two differ.
        visit("offsetPostion", &ZebFramework::SmoothFollow::offsetPostion,
              "Added to the target's position each frame");
    }
};

template <>
struct SharedFields<ZebFramework::BoxCaster> {
    template <class V>
    static void Visit(V&& visit) {
        visit("m_MaxDistance", &ZebFramework::BoxCaster::m_MaxDistance, "How far the box is cast");
        visit("origin", &ZebFramework::BoxCaster::origin, "Where the cast starts");
        // These are half extents: 0.5 on an axis describes a box 1 wide along it.
        visit("halfSize", &ZebFramework::BoxCaster::halfSize,
              "Half extents of the box, turned like the object");
        visit("direction", &ZebFramework::BoxCaster::direction, "Direction of the cast");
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
        visit("offset", &ZebFramework::Billboard::offset, "Added to the followed object's position");
        visit("baseDistance", &ZebFramework::Billboard::baseDistance, "Distance with the base scale");
        visit("scale", &ZebFramework::Billboard::scale, "Factor on the element's own scale (default 1)");
        visit("maxScale", &ZebFramework::Billboard::maxScale, "Upper bound of the distance factor");
        visit("mainCm", &ZebFramework::Billboard::mainCm,
              "Camera used for projection and distance (default the main camera)");
        visit("canvas", &ZebFramework::Billboard::canvas, "Canvas whose rectangle the element is placed in");
        visit("minAlpha", &ZebFramework::Billboard::minAlpha, "Opacity at the ends of the fade bands");
        // Four numbers travel in one value and their order carries the meaning: the fade-in band
        // comes first, then the fade-out band.
        visit("disRegion", &ZebFramework::Billboard::disRegion,
              "{fadeInFrom, fadeInTo, fadeOutFrom, fadeOutTo}");
    }
};

// Only plain descriptive data is visited. The piece's type and its joints are not, so a visitor
// learns nothing here about which sides connect.
template <>
struct SharedFields<ZebFramework::Cell> {
    template <class V>
    static void Visit(V&& visit) {
        visit("assetName", &ZebFramework::Cell::assetName, "Name of the room piece's asset");
        visit("number", &ZebFramework::Cell::number, "The piece's number");
        visit("matrix", &ZebFramework::Cell::matrix, "The piece's place in the level grid");
    }
};

// Only the two sizes are visited, since the vertex, index and texture arrays are derived from
// them. Start calls Generate, so sizes set before it take effect by themselves; later changes need
// another Generate to resize the arrays.
template <>
struct SharedFields<ZebFramework::MeshUtil> {
    template <class V>
    static void Visit(V&& visit) {
        visit("x", &ZebFramework::MeshUtil::x, "Quads across");
        visit("y", &ZebFramework::MeshUtil::y, "Quads down");
    }
};

// BuildConst, MoveConst and TriggerConst have no methods of their own, and all their members are
// visited. A member added to one of them needs a line here to be seen by the visitor.
template <>
struct SharedFields<ZebFramework::BuildConst> {
    template <class V>
    static void Visit(V&& visit) {
        visit("width", &ZebFramework::BuildConst::width, "Building width in cells");
        visit("length", &ZebFramework::BuildConst::length, "Building length in cells");
        visit("buildBlockList", &ZebFramework::BuildConst::buildBlockList,
              "Names of the blocks it is built from");
        visit("canBuild", &ZebFramework::BuildConst::canBuild, "Whether it may be built");
    }
};

template <>
struct SharedFields<ZebFramework::MoveConst> {
    template <class V>
    static void Visit(V&& visit) {
        visit("runSpeed", &ZebFramework::MoveConst::runSpeed, "Running speed (default 3)");
        // A ratio, not a speed: with the defaults, walking comes to 3 * 0.5 = 1.5, and changing
        // runSpeed changes the walking speed too.
        visit("walkRatio", &ZebFramework::MoveConst::walkRatio,
              "Walking speed as a fraction of runSpeed (default 0.5)");
        visit("verticalSupport", &ZebFramework::MoveConst::verticalSupport, "Whether it may move vertically");
        visit("rotateSpeed", &ZebFramework::MoveConst::rotateSpeed, "Turning speed (default 30)");
        visit("weight", &ZebFramework::MoveConst::weight, "Weight (default 0)");
        // Stored as a float although it is a count, so the visitor gets a pointer to a float
        // member.
        visit("idleS_count", &ZebFramework::MoveConst::idleS_count, "Number of idle animations (default 1)");
        visit("patrolDistance", &ZebFramework::MoveConst::patrolDistance,
              "Farthest distance of a patrol from its start (default 20)");
        visit("max_single_patrol", &ZebFramework::MoveConst::max_single_patrol,
              "Longest single patrol leg (default 12)");
        visit("min_single_patrol", &ZebFramework::MoveConst::min_single_patrol,
              "Shortest single patrol leg (default 4)");
        visit("runDistance", &ZebFramework::MoveConst::runDistance,
              "Distance beyond which it runs instead of walking (default 8)");
        visit("restDuration", &ZebFramework::MoveConst::restDuration, "Rest between patrols (default 10)");
    }
};

template <>
struct SharedFields<ZebFramework::TriggerConst> {
    template <class V>
    static void Visit(V&& visit) {
        visit("type", &ZebFramework::TriggerConst::type, "The trigger's kind (default -1)");
        visit("param", &ZebFramework::TriggerConst::param, "The trigger's parameter text");
    }
};

// The gradients, the animation curves and the water lists are not visited. Code that relies on
// this list alone sees only part of a profile.
template <>
struct SharedFields<ZebFramework::LightInfo> {
    template <class V>
    static void Visit(V&& visit) {
        visit("weatherId", &ZebFramework::LightInfo::weatherId, "0: clear sky");
        // The second component belongs to scene z, not to height, so {0, 1} is wind along z.
        visit("windSpeed", &ZebFramework::LightInfo::windSpeed,
              "Wind: x drifts particles along scene x, y along scene z");
        visit("cloudShadowIntensity", &ZebFramework::LightInfo::cloudShadowIntensity,
              "Cloud-shadow strength");
        visit("cloudShadowColor", &ZebFramework::LightInfo::cloudShadowColor, "Cloud-shadow tint");
        visit("skyBoxRealTime", &ZebFramework::LightInfo::skyBoxRealTime,
              "Whether this profile writes the skybox each frame");
        visit("dayEffGo", &ZebFramework::LightInfo::dayEffGo, "Object shown by day");
        visit("nightEffGo", &ZebFramework::LightInfo::nightEffGo, "Object shown by night");
        visit("asset", &ZebFramework::LightInfo::asset,
              "A name for scripts; the weather system does not read it");
        visit("particleMax", &ZebFramework::LightInfo::particleMax,
              "Emission rate of the weather's particles at full strength");
    }
};

// Settings and the clock's position are visited; running state is not, such as the current
// profile, the blend's progress and the Hour and Minute counters.
template <>
struct SharedFields<ZebFramework::ZebWeatherSystem> {
    template <class V>
    static void Visit(V&& visit) {
        visit("mainLight", &ZebFramework::ZebWeatherSystem::mainLight, "The main light it colours");
        visit("heroLight", &ZebFramework::ZebWeatherSystem::heroLight, "The hero light it colours");
        // Midnight is 0 and noon is 0.5. The value 1 lies outside the range, as it would be the
        // next day's 0.
        visit("m_TimeFloat", &ZebFramework::ZebWeatherSystem::m_TimeFloat, "Day fraction, 0 <= t < 1");
        // A larger value shortens the day: 24 gives a game day in 86400 / 24 = 3600 real seconds.
        visit("timeSpeeder", &ZebFramework::ZebWeatherSystem::timeSpeeder, "1: a game day per 86400 s");
        visit("timeFlow", &ZebFramework::ZebWeatherSystem::timeFlow, "Whether the clock runs (default true)");
        // At 360, a wind of 0.01 stands for a particle velocity of 3.6.
        visit("scaler_wind2FxVel", &ZebFramework::ZebWeatherSystem::scaler_wind2FxVel,
              "Factor from wind to particle velocity (default 360)");
    }
};

template <>
struct SharedFields<ZebFramework::CloudShadow> {
    template <class V>
    static void Visit(V&& visit) {
        visit("isTopDown", &ZebFramework::CloudShadow::isTopDown,
              "Whether the shadows are projected straight down (default true)");
        visit("cloudTiling", &ZebFramework::CloudShadow::cloudTiling,
              "How often the cloud texture repeats across the view (default 2, 2)");
        visit("shadowColor", &ZebFramework::CloudShadow::shadowColor, "Tint of the shadows");
        visit("shadowIntensity", &ZebFramework::CloudShadow::shadowIntensity,
              "Strength of the shadows (default 0.3)");
        // Scales shadowIntensity: a ratio of 0.5 turns the default strength of 0.3 into 0.15.
        visit("shadowDistanceRatio", &ZebFramework::CloudShadow::shadowDistanceRatio,
              "Multiplier of the shadow strength (default 1)");
    }
};

}  // namespace engine
