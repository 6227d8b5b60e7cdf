// Script exposure of the world components, names as the scripts know them.
#include "world/bind_world.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "world/LineComponent.h"
#include "world/MotionGenerator.h"
#include "world/SceneUtilities.h"
#include "world/WeatherSystem.h"
#include "world/WorldData.h"
#include "world/WorldFields.h"

// A Lua table handed in to be filled: emptied, then given the results.
namespace ZebFramework {
// Describes the world components to a Binder so that Lua scripts can use them: one helper per
// group hands over names, fields, properties and methods, and BindWorld runs the helpers in turn.
// The member pointers and lambdas passed along are not run here but later, when a script uses the
// name they stand under. FilledTable carries a script's table to a query: its Stack specialisation
// checks the argument and notes its slot, the bound lambda collects the results in a vector, and
// Fill writes them back into that same table. The struct does not own the table, so it is good
// only while the Lua call that supplied it is running. BoxCaster and ZebWeatherSystem are handed
// over as functions to run on demand instead of being registered at once.
struct FilledTable {
    lua_State* L = nullptr;
    int index = 0;
};
}  // namespace ZebFramework

// Lets a bound function simply list FilledTable among its parameters. There is Check, Is and Name
// but no Push, so the type works as an argument and not as a result. The specialisation has to
// stand before the first binding that uses the type, because C++ does not allow one after the
// general template was already instantiated for it.
template <>
struct engine::lua::Stack<ZebFramework::FilledTable> {
    // Turns the argument at idx into a FilledTable without reading or copying the table's
    // contents. Anything but a table, nil included, ends in an ArgError, so Fill can rely on
    // having a table.
    static ZebFramework::FilledTable Check(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) throw ArgError("a table to fill is needed");
        // A negative index counts from the top of the stack and would name another slot as soon as
        // Fill pushes a value, so it is made absolute here. With three values on the stack, -1
        // becomes 3 - 1 + 1 = 3; a positive index is kept as it is.
        return {L, idx < 0 ? lua_gettop(L) + idx + 1 : idx};
    }
    // The same test as in Check, but answering false where Check throws.
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
    static std::string Name() { return "table"; }
};

namespace ZebFramework {

namespace {

// Replaces the list held in the script's table while keeping the table itself, so other references
// the script has to it see the new contents. T can be any type whose Stack has a Push. The Lua
// stack is as high afterwards as before, since each value pushed is popped again by lua_rawseti.
template <class T>
void Fill(const FilledTable& table, const std::vector<T>& values) {
    lua_State* L = table.L;
    // The old length is read once, then the slots are cleared from the end, so what remains is a
    // list without holes at every step. Clearing first matters when the new list is shorter: with
    // five old entries and two new ones, slots 3 to 5 would otherwise keep stale values. Keys
    // outside 1 to the length are not touched.
    for (int i = static_cast<int>(lua_objlen(L, table.index)); i > 0; --i) {
        // Assigning nil is how Lua removes an entry; lua_rawseti takes the value from the top of
        // the stack, so the nil has to be pushed first.
        lua_pushnil(L);
        lua_rawseti(L, table.index, i);
    }
    // C++ counts from 0 and Lua lists from 1, so values[0] goes to slot 1. An empty vector writes
    // nothing and leaves the list at length 0.
    for (std::size_t i = 0; i < values.size(); ++i) {
        engine::lua::Stack<T>::Push(L, values[i]);
        // The raw write bypasses metamethods, so a __newindex on the script's table is not called.
        lua_rawseti(L, table.index, static_cast<int>(i + 1));
    }
}

using engine::lua::ArgError;
using engine::lua::Binder;
using engine::lua::LuaFunction;
using engine::lua::Overloads;
using engine::lua::Sig;
using Glidepath::MotionGenerator;
using Glidepath::PlaybackEvent;
using Keyframe = MotionGenerator::Keyframe;

// Registers the keyframe and event types ahead of the generator, whose properties hand them out.
void BindMotion(Binder& b) {
    // InterpolationTime is a gap and not a timestamp: if the second keyframe carries 0.10 and the
    // third 0.15, the third lies 0.25 s after the first.
    b.Class<Keyframe>("Glidepath", "Keyframe", "One received pose of a MotionGenerator")
        .New<>("A keyframe at the origin, not moving or turning")
        .Field("InterpolationTime", &Keyframe::InterpolationTime, "Seconds from the previous keyframe")
        .Field("Position", &Keyframe::Position, "Position at this keyframe")
        .Field("Velocity", &Keyframe::Velocity, "Velocity from this keyframe on, in units per second")
        .Field("Rotation", &Keyframe::Rotation, "Rotation at this keyframe")
        .Field("AngularVelocity", &Keyframe::AngularVelocity, "Euler degrees per second");
    // No New is registered for this type: a script gets at an event through a generator's
    // PlaybackUpdateEvent property. The number AddListener returns is the handle for
    // RemoveListener, so a script that wants to unsubscribe has to keep it.
    b.Class<PlaybackEvent>("Glidepath", "PlaybackEvent",
                           "A generator's PlaybackUpdateEvent: functions told each corrected step")
        .Method(
            "AddListener",
            [](PlaybackEvent& e, LuaFunction fn) {
                // Tested when subscribing, so that the error appears at the script line that
                // passed the wrong value and not later, in the middle of a playback step. The
                // message counts arguments without the event itself.
                if (!fn.IsSet()) throw ArgError("argument 1: a function is needed");
                // The listener captures its own copy of fn, because the parameter ends with this
                // call while the subscription goes on. The id leaves as a double, the number type
                // of Lua, which holds whole numbers exactly up to 2^53.
                return static_cast<double>(e.Subscribe([fn](float step) { fn.Call(step); }));
            },
            "(function(step)) -> id for RemoveListener")
        .Method(
            "RemoveListener",
            [](PlaybackEvent& e, double id) {
                // Undoes the conversion made in AddListener; the number must be one that
                // AddListener of the same event returned.
                return e.Unsubscribe(static_cast<PlaybackEvent::SubscriptionId>(id));
            },
            "(id) -> whether it was subscribed")
        .Method(
            "GetListenerCount", [](const PlaybackEvent& e) { return static_cast<int>(e.Count()); },
            "Number of listeners subscribed");
    using G = MotionGenerator;
    // The two AddKeyframe overloads differ in their third argument, a rotation in the short form
    // and a velocity in the long one, so each signature is spelled out to pick the C++ function.
    // TimeDrift is signed: at a latency of 0.13 s, 0.10 s of buffered time gives 0.03, and 0.20 s
    // gives -0.07. The angle helpers change only values above 180, so 270 becomes -90 while 180
    // stays.
    b.Class<G>("Glidepath", "MotionGenerator",
               "Smooth pose from irregular keyframes, played one latency behind the newest")
        .New<>("Latency 0.13 s")
        .New<float>("With the given latency in seconds")
        .Method(
            "AddKeyframe",
            Overloads(Sig<void(float, engine::Vector3, engine::Quaternion)>(&G::AddKeyframe),
                      Sig<void(float, engine::Vector3, engine::Vector3, engine::Quaternion,
                               std::optional<engine::Vector3>)>(&G::AddKeyframe)),
            "(interpolationTime, position, rotation) or (interpolationTime, position, velocity, rotation, "
            "angularVelocity)")
        .Method("UpdatePlayback", &G::UpdatePlayback, "Once per frame with the frame time")
        .Method("ClearKF", &G::ClearKF, "Empties the buffer; the clock and offsets stay")
        .Property(
            "PlaybackUpdateEvent",
            [](G& g) {
                // Finds the shared owner of the generator, since a plain reference cannot prolong
                // its life. The result is null when no shared_ptr owns the object.
                std::shared_ptr<G> self = g.weak_from_this().lock();
                // Without an owner, the event pointer returned below would have nothing to keep
                // its generator alive, so the read fails with an error. With one, a script may
                // keep the event and drop the generator, and the event stays valid.
                if (!self) throw ArgError("self: a generator made by New is needed");
                // Shares the generator's life, as a field object does.
                return std::shared_ptr<PlaybackEvent>(self, &g.PlaybackUpdateEvent);
            },
            "Told the corrected step of every advance: AddListener(fn) -> id, RemoveListener(id)")
        .Field("InterpolationLatency", &G::InterpolationLatency,
               "Seconds kept between the playback point and the newest keyframe (default 0.13)")
        .Field("ErrorCorrectionSpeed", &G::ErrorCorrectionSpeed,
               "Rate per second at which the correction offsets fade (default 10)")
        .Field("TimeCorrectionSpeed", &G::TimeCorrectionSpeed,
               "Rate per second at which the playback clock absorbs the time drift (default 0.75)")
        .Field("DisableExtrapolation", &G::DisableExtrapolation,
               "Whether one buffered keyframe holds its pose instead of extrapolating")
        .Property(
            "Position", [](const G& g) { return g.Position(); }, "The played position, correction included")
        .Property(
            "Velocity", [](const G& g) { return g.Velocity(); },
            "The current keyframe's velocity; zero with no keyframes")
        .Property(
            "Rotation", [](const G& g) { return g.Rotation(); }, "The played rotation, correction included")
        .Property(
            "AngularVelocity", [](const G& g) { return g.AngularVelocity(); },
            "The current keyframe's rotation rate, in Euler degrees per second")
        .Property(
            "HasKeyframes", [](const G& g) { return g.HasKeyframes(); }, "Whether any keyframe is buffered")
        .Property(
            "IsExtrapolating", [](const G& g) { return g.IsExtrapolating(); },
            "Whether exactly one keyframe is buffered, so motion runs past it")
        .Property(
            "LastReceivedKeyframe", [](const G& g) { return g.LastReceivedKeyframe(); },
            "The newest buffered keyframe")
        .Property(
            "CurrentKeyframe", [](const G& g) { return g.CurrentKeyframe(); },
            "The keyframe being played from")
        .Property("PlaybackTime", &G::PlaybackTime, "Seconds played since the first buffered keyframe")
        .Property("TimeDrift", &G::TimeDrift,
                  "Seconds the buffered time falls short of the latency target (negative past it)")
        .Property("ExtrapolationPositionDrift", &G::ExtrapolationPositionDrift,
                  "Position correction offset, fading out")
        .Property("ExtrapolationRotationDrift", &G::ExtrapolationRotationDrift,
                  "Rotation correction offset, fading out")
        .Static("GetRotationDifference", &G::GetRotationDifference, "inverse(from) * to")
        .Static("FormatEulerRotation180", &G::FormatEulerRotation180, "Each angle above 180 less 360")
        .Static("FormatEulerAngle180", &G::FormatEulerAngle180, "Above 180: less 360");
}

// Registers the components that sit on scene objects. They name engine::Behaviour as their base
// and none gets a New here, unlike the plain Keyframe and Joint.
void BindScene(Binder& b) {
    // EndPoint and LineLength are bound through getter and setter, so an assignment in a script
    // runs the component's own setter code instead of just overwriting a member.
    b.Class<LineComponent, engine::Behaviour>("ZebFramework", "LineComponent",
                                              "A sagging rope from its object to an end point")
        .Fields()
        .Property("EndPoint", &LineComponent::EndPoint, &LineComponent::set_EndPoint,
                  "Object the rope's last particle is pinned to")
        .Property("LineLength", &LineComponent::LineLength, &LineComponent::set_LineLength,
                  "Rest length of the whole rope");
    b.Class<SmoothFollow, engine::Behaviour>("ZebFramework", "SmoothFollow",
                                             "Placed at the target plus the offset after all updates")
        .Fields();
    // The followed object can be set in two ways, through BindBaseInfo together with offset,
    // canvas and scale, or alone through fld. The latter is a property because its setter does
    // more than store the value, whereas baseScale and canvasGroup are written directly.
    b.Class<Billboard, engine::Behaviour>(
         "ZebFramework", "Billboard",
         "An interface element over a scene point: follows it on screen, shrinks and fades with distance")
        .Fields()
        .Method("BindBaseInfo", &Billboard::BindBaseInfo,
                "(fldTrf, offset, canvas, scale, baseDistance): follow fldTrf's position plus offset")
        .Property("fld", &Billboard::fld, &Billboard::set_fld,
                  "The followed object; setting it hides the element")
        .Field("baseScale", &Billboard::baseScale, "Scale at the base distance")
        .Field("canvasGroup", &Billboard::canvasGroup, "Group that receives the distance fade");
    b.Class<AutoProjector, engine::Behaviour>("ZebFramework", "AutoProjector",
                                              "Its projector is on while its renderer is seen")
        .Fields();
    // Only the name and the description are given now; the class is described when the function
    // runs. That function captures nothing and works on the Binder passed to it, so it does not
    // depend on b still existing by then.
    b.OnDemand(
        "ZebFramework", "BoxCaster",
        [](Binder& binder) {
            // HitCount is worked out from m_Hits at each read, so it always agrees with the list
            // the last Raycast left. It has no setter.
            binder
                .Class<BoxCaster, engine::Behaviour>("ZebFramework", "BoxCaster",
                                                     "A box-shaped physics probe, turned like its object")
                .Fields()
                .Method("Raycast", &BoxCaster::Raycast, "Fills m_Hits, m_Hit and m_HitDetect")
                .Field("m_HitDetect", &BoxCaster::m_HitDetect, "Whether the last cast hit anything")
                .Property(
                    "HitCount", [](const BoxCaster& c) { return static_cast<int>(c.m_Hits.size()); },
                    "Colliders met by the last cast");
        },
        "A box-shaped physics probe");
}

// Registers the room pieces and their joints, then the mesh helper and the settings components.
// Joint and Cell each have an enum called Type; they stay apart because each is registered under
// its own class.
void BindLayout(Binder& b) {
    // The one class of this group with a New: a script creates joints itself, sets their fields
    // and gives them to a Cell through AddJoint.
    b.Class<Joint>("ZebFramework", "Joint", "A side of a room piece, used once")
        .New<>("A joint facing Up, not placed, unused")
        .Enum<Joint::Type>("Type",
                           {{"Up", Joint::Type::Up},
                            {"Right", Joint::Type::Right},
                            {"Down", Joint::Type::Down},
                            {"Left", Joint::Type::Left}},
                           "The side of a room piece a joint faces")
        .Field("type", &Joint::type, "Which side it faces: Up, Right, Down or Left")
        .Field("transform", &Joint::transform, "Its place on the piece")
        .Field("isUsed", &Joint::isUsed, "Whether another piece is attached there")
        .Method("GetLocalLeft", &Joint::GetLocalLeft, "A quarter turn counter-clockwise")
        .Method("GetLocalRight", &Joint::GetLocalRight, "A quarter turn clockwise")
        .Method("GetTypeInt", &Joint::GetTypeInt, "0 to 3, or -1");
    // Reading joints yields a copy, so inserting into the table just read does not change the
    // piece: a cell with two joints still has two. AddJoint appends to the real list and makes it
    // three; assigning a whole table replaces the list.
    b.Class<Cell, engine::Behaviour>("ZebFramework", "Cell", "A room piece with joints on its sides")
        .Fields()
        .Enum<Cell::Type>("Type",
                          {{"Room", Cell::Type::Room},
                           {"ILShaped", Cell::Type::ILShaped},
                           {"TShaped", Cell::Type::TShaped},
                           {"Hall", Cell::Type::Hall},
                           {"Seal", Cell::Type::Seal},
                           {"Road", Cell::Type::Road}},
                          "The shape of a room piece")
        .Field("type", &Cell::type, "Room, ILShaped, TShaped, Hall, Seal or Road")
        .Field("joints", &Cell::joints, "Read as a new table; assign a table to change them")
        .Method(
            "AddJoint", [](Cell& c, std::shared_ptr<Joint> j) { c.joints.push_back(std::move(j)); },
            "Appends a joint to joints")
        .Method(
            "GetAvailableJoints",
            [](const Cell& c, FilledTable results) {
                // A fresh vector for each call, so nothing of an earlier query can slip into the
                // result.
                std::vector<std::shared_ptr<Joint>> available;
                c.GetAvailableJoints(available);
                // The script's table is changed only now, after the query has finished. If it held
                // three entries and one joint is unused, it ends up with a length of 1, which lets
                // a script reuse one table for many calls.
                Fill(results, available);
            },
            "(results): empties the table and appends the unused joints in order")
        .Method("GetAvailableJointsCount", &Cell::GetAvailableJointsCount, "Number of unused joints")
        .Method("GetJoint", &Cell::GetJoint, "The first joint of that type, or nil")
        .Method("HasJoint", &Cell::HasJoint, "(jointType): whether the piece has such a joint")
        .Method("IsJointAvailable", &Cell::IsJointAvailable, "Present and unused");
    b.Class<MeshUtil, engine::Behaviour>("ZebFramework", "MeshUtil",
                                         "A checkerboard mesh of x by y unit quads")
        .Fields()
        .Method("Generate", &MeshUtil::Generate, "New arrays for x * y quads, then UpdateMesh")
        .Method("UpdateMesh", &MeshUtil::UpdateMesh, "Refills every quad of the checkerboard mesh");
    // The three settings classes add no methods of their own here; they expose what Fields
    // registers for them and what their base offers.
    b.Class<BuildConst, engine::Behaviour>("ZebFramework", "BuildConst", "Building settings").Fields();
    b.Class<MoveConst, engine::Behaviour>("ZebFramework", "MoveConst", "Movement settings").Fields();
    b.Class<TriggerConst, engine::Behaviour>("ZebFramework", "TriggerConst", "Trigger settings").Fields();
}

// Registers the weather profile and the cloud overlay at once, and the weather system on demand.
// LightInfo is thus known before the system, whose lightInfo field refers to one.
void BindWeather(Binder& b) {
    // Two time scales are in use, and a script that builds a profile must not mix them up: 18:00
    // lies at 18 / 24 = 0.75 on a colour gradient, but at 18 on a curve such as intensity or
    // cloudOpacity.
    b.Class<LightInfo, engine::Behaviour>(
         "ZebFramework", "LightInfo",
         "One weather's look over the day: gradients over 0..1, curves over hours")
        .Fields()
        .Field("lightColor", &LightInfo::lightColor, "Main light colour over the day (0..1 is 0 to 24 h)")
        .Field("heroLight", &LightInfo::heroLight, "Hero light colour over the day")
        .Field("intensity", &LightInfo::intensity, "Main light intensity by hour (0..24)")
        .Field("ambientSkyColor", &LightInfo::ambientSkyColor, "Ambient sky colour over the day")
        .Field("ambientEquatorColor", &LightInfo::ambientEquatorColor, "Ambient equator colour over the day")
        .Field("ambientGroundColor", &LightInfo::ambientGroundColor, "Ambient ground colour over the day")
        .Field("waterNames", &LightInfo::waterNames, "Only its length is used")
        .Field("waterDepthShallow", &LightInfo::waterDepthShallow,
               "Shallow water colour over the day, one per registered water renderer")
        .Field("waterDepthDeep", &LightInfo::waterDepthDeep,
               "Deep water colour over the day, one per registered water renderer")
        .Field("cloudOpacity", &LightInfo::cloudOpacity, "Skybox cloud opacity by hour")
        .Field("skyColor", &LightInfo::skyColor, "Skybox sky colour over the day")
        .Field("skylineColor", &LightInfo::skylineColor, "Skybox skyline colour over the day")
        .Field("skyLinePower", &LightInfo::skyLinePower, "Skybox skyline power by hour")
        .Field("dayNightTime", &LightInfo::dayNightTime, ">= 1: day objects; <= -1: night objects")
        .Field("starIntensity", &LightInfo::starIntensity, "Skybox star intensity by hour");
    // Assigning cloudTexture just stores the picture in the component; Refresh is the call that
    // writes it to the material.
    b.Class<CloudShadow, engine::Behaviour>("", "CloudShadow", "The cloud-shadow overlay the weather tints")
        .Fields()
        .Field("cloudTexture", &CloudShadow::cloudTexture, "The cloud picture the shadows come from")
        .Method("Refresh", &CloudShadow::Refresh,
                "Writes texture, shadow factor and keyword to the material");
    // As with BoxCaster, the function captures nothing and describes the class to the Binder it is
    // given.
    b.OnDemand(
        "ZebFramework", "ZebWeatherSystem",
        [](Binder& binder) {
            using W = ZebWeatherSystem;
            // The script's Update is bound to Tick with the current frame's delta, so it adds to
            // the regular step and does not replace it: in a frame of 0.02 s, one extra call makes
            // the clock's steps add up to 0.04 s.
            binder
                .Class<W, engine::Behaviour>("ZebFramework", "ZebWeatherSystem",
                                             "The game clock and the weather, turned into the scene's look")
                .Fields()
                .Method(
                    "SetLuaBehaviourFunc",
                    [](W& w, std::vector<std::string> names, std::vector<LuaFunction> funcs,
                       std::string displayName) {
                        // The weather system takes C++ callbacks, so each Lua function is wrapped
                        // in one. Order and number stay as the script gave them, which keeps the
                        // functions in step with names.
                        std::vector<W::HourCallback> callbacks;
                        // fn is a reference into funcs, but the capture copies the function
                        // object, so the callback remains usable after funcs is gone at the end of
                        // this call.
                        for (LuaFunction& fn : funcs)
                            callbacks.emplace_back([fn](double hour) { W::LuaCall(fn, hour); });
                        w.SetLuaBehaviourFunc(names, callbacks, std::move(displayName));
                    },
                    "(names, functions, displayName): \"HourlyUpdate\" is called with each new hour")
                .Method("SetDate", &W::SetDate, "(hour, minute): the day fraction becomes hour / 24")
                .Method("AddWaterRender", &W::AddWaterRender,
                        "Registers a water renderer; the next frame colours it")
                .Method("HourlyUpdate", &W::HourlyUpdate,
                        "(hour): refreshes the water, shows the day or night objects, calls the script's "
                        "HourlyUpdate")
                .Method("RefreshWater", &W::RefreshWater, "Writes the water colours of the current profile")
                .Method("BindPlayerAndCamer", &W::BindPlayerAndCamer,
                        "(transform, camera): the weather effects follow the player")
                .Method("RebindPlayer", &W::RebindPlayer, "Does nothing")
                .Method(
                    "TransitionWeather",
                    [](W& w, int id, float length, float passed, engine::ParticleSystem* particle) {
                        // Both times are in seconds: a length of 10 with 4 passed describes a
                        // ten-second blend of which four seconds are already over.
                        w.TransitionWeather(id, length, passed, particle);
                    },
                    "(weatherId, seconds, secondsPassed[, particle]): blend into another weather")
                .Method(
                    "ChangeWeatherInstantly",
                    [](W& w, int id, engine::ParticleSystem* particle) {
                        w.ChangeWeatherInstantly(id, particle);
                    },
                    "(weatherId[, particle])")
                .Method("IsTransition", &W::IsTransition, "Whether a change of weather is under way")
                .Method(
                    "Update", [](W& w) { w.Tick(engine::Time::deltaTime()); },
                    "The per-frame step, run once more now")
                .Field("lightInfo", &W::lightInfo, "The current weather profile")
                .Field("PlayerTransform", &W::PlayerTransform, "The player the weather effects follow")
                .Field("PlayerCamera", &W::PlayerCamera, "The player's camera")
                .Field("dateStr", &W::dateStr,
                       "A date text for scripts; the weather system does not write it");
        },
        "The game clock and the weather");
}

}  // namespace

// The only function of the binding code visible outside; the helpers are in the unnamed namespace.
// A new component belongs in the helper of its group, and a new group needs a call here to reach
// the scripts.
void BindWorld(Binder& binder) {
    BindMotion(binder);
    BindScene(binder);
    BindLayout(binder);
    BindWeather(binder);
}

}  // namespace ZebFramework
