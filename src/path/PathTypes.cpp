/*
 * Connects the path code to the engine at startup. It registers the component types with their
 * fields, sends debug messages to the engine's log and makes the engine's world the shared random
 * source. One conversion at the top lets a sprite definition be stored as a field value and read
 * back. RegisterPathTypes drives it all and does nothing once the agent type is known.
 */
#include "path/PathTypes.h"

#include <string>
#include <string_view>

#include "path/AStarAgent.h"
#include "path/AStarFollow.h"
#include "path/AStarMaze.h"
#include "path/DebugLog.h"
#include "path/RandomSource.h"
#include "path/Tilemap.h"
#include "platform/core/Debug.h"
#include "platform/core/FieldConvert.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/render/SpriteRenderer.h"

// A sprite definition is stored as the list [code, stringRep, sprite, color].
template <>
struct engine::FieldConvert<Tilemap::SpriteDefinitions> {
    // The element order is the stored format: From reads by position, so a change here needs the
    // same change there.
    static FieldValue To(const Tilemap::SpriteDefinitions& d) {
        return FieldValue(FieldList{FieldValue(d.code), FieldValue(d.stringRep),
                                    FieldConvert<Ref<Sprite>>::To(d.sprite), FieldValue(d.color)});
    }
    // Fills a local first and assigns out only after all four elements convert, so a failed read
    // leaves out untouched. A value that is no list, or a list of any other length, is refused.
    static bool From(const FieldValue& f, Tilemap::SpriteDefinitions& out) {
        const FieldList* list = f.Get<FieldList>();
        if (!list || list->size() != 4) return false;
        Tilemap::SpriteDefinitions d;
        if (!FieldConvert<int32_t>::From((*list)[0], d.code) ||
            !FieldConvert<std::string>::From((*list)[1], d.stringRep) ||
            !FieldConvert<Ref<Sprite>>::From((*list)[2], d.sprite) ||
            !FieldConvert<Color>::From((*list)[3], d.color)) {
            return false;
        }
        out = std::move(d);
        return true;
    }
};

namespace Pathwright {

namespace {

void RegisterAgents(engine::TypeRegistry& r) {
    r.Register<AStarAgent>("AStarAgent", "Pathwright")
        .Base<engine::Behaviour>()
        .Field("curAimXY", &AStarAgent::curAimXY)
        .Field("curAimXYAnimated", &AStarAgent::curAimXYAnimated)
        .Field("aimXYAnimationSpeed", &AStarAgent::aimXYAnimationSpeed)
        .Field("AgentMoveSpeed", &AStarAgent::AgentMoveSpeed)
        .Field("luaName", &AStarAgent::luaName);
    using ZebFramework::AStarFollow;
    r.Register<AStarFollow>("AStarFollow", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("agent", &AStarFollow::agent)
        .Field("moveSpeed", &AStarFollow::moveSpeed)
        .Field("AllowDiagonals", &AStarFollow::AllowDiagonals)
        .Field("CalY", &AStarFollow::CalY)
        .Field("zoneId", &AStarFollow::zoneId)
        .Field("offset", &AStarFollow::offset);
}

void RegisterDisplay(engine::TypeRegistry& r) {
    engine::SpriteRenderer::RegisterType();
    r.Register<Tile>("Tile")
        .Base<engine::Behaviour>()
        .Field("code", &Tile::code)
        .Field("sprite", &Tile::sprite)
        .Field("spriteRenderer", &Tile::spriteRenderer);
    r.Register<Tilemap>("Tilemap").Base<engine::Behaviour>().Fields();
    using ZebFramework::AStarMaze;
    r.Register<AStarMaze>("AStarMaze", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("tilemap", &AStarMaze::tilemap)
        .Field("mapNeedUpdate", &AStarMaze::mapNeedUpdate);
}

}  // namespace

void RegisterPathTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    // This one type stands for the whole set: if it were registered elsewhere beforehand, the
    // other types, the log sink and the random source would all be skipped.
    if (registry.Find(typeid(AStarAgent))) return;  // a second registration would list each field twice
    RegisterAgents(registry);
    RegisterDisplay(registry);
    DebugLog::SetSink([](std::string_view message) { engine::Debug::Log(message); });
    // The world is looked up at each draw, not once here. The upper bound is exclusive, as in
    // Maze, where a draw from 0 to w picks a column. Mazes built without their own source draw
    // through this.
    SharedRandom::Set([](int32_t minInclusive, int32_t maxExclusive) {
        return engine::World::Instance().RandomRange(minInclusive, maxExclusive);
    });
}

}  // namespace Pathwright
