/*
 * Turns the state of a grid agent into the pose and animation of a scene object. NavTo has the
 * agent find a path in cells and passes it back to the agent to follow; from then on Update only
 * reads the agent, converting its fractional grid position and heading into a local position and
 * rotation. Placement does nothing until trf is set, which Awake does, and until the agent has an
 * ownPosition.
 */
#include "path/AStarFollow.h"

#include <stdexcept>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"

namespace ZebFramework {

namespace {

constexpr float kTerrainRayRise = 5.0f;     // the ray starts this far above the placed position
constexpr float kTerrainRayLength = 20.0f;  // and reaches this far down

}  // namespace

void AStarFollow::Awake() {
    trf = transform();
    animator = GetComponent<engine::Animator>();
}

void AStarFollow::Update() {
    if (!agent) return;
    const bool walking = agent->IsWalking();
    if (walking) UpdatePosition();
    // Written while standing too, so the animation falls back to 0 when a walk ends without a call
    // to Stop.
    SetAnimatorSpeed(walking ? agent->AgentMoveSpeed : 0.0f);
}

void AStarFollow::BindGrid3di(std::shared_ptr<Pathwright::Grid3di> map) {
    Agent("BindGrid3di").map = std::move(map);
}

void AStarFollow::SetPosition(const Pathwright::Vec3di& pos) {
    Agent("SetPosition").ownPosition = std::make_shared<Pathwright::Vec3df>(pos);
    // Update places the object only while the agent walks, so a standing agent needs this call to
    // show its new cell.
    UpdatePosition();
}

void AStarFollow::NavTo(const Pathwright::Vec3di& pos) {
    Pathwright::AStarAgent& walker = Agent("NavTo");
    curPath.clear();
    walker.FindPath(pos, curPath, AllowDiagonals);  // no path leaves curPath empty
    walker.Follow(curPath);
    solutions.clear();
    for (const Pathwright::Vec3di& cell : curPath) {
        // Plain cell coordinates: neither cellSize nor offset is applied, unlike in gridToPos and
        // UpdatePosition.
        solutions.emplace_back(static_cast<float>(cell.x), 0.0f, static_cast<float>(cell.y));
    }
}

void AStarFollow::Stop() {
    curPath.clear();
    solutions.clear();
    SetAnimatorSpeed(0.0f);
    if (agent) agent->Stop();
}

engine::Vector3 AStarFollow::gridToPos(const Pathwright::Vec3df& grid) const {
    // With a cell size of 2, grid (3, 4) becomes scene x 6, z 8.
    const float cellSize = agent && agent->map ? agent->map->cellSize : 1.0f;
    const float height = trf ? trf->localPosition().y : 0.0f;
    return {grid.x * cellSize, height, grid.y * cellSize};
}

void AStarFollow::UpdatePosition() {
    if (!agent || !agent->ownPosition || !trf) return;
    const engine::Vector3 p = gridToPos(*agent->ownPosition);
    // Yaw = heading + 90: a walk along grid +x (heading 0) faces scene +x, one along grid +y (-90) faces +z.
    trf->set_rotation(
        engine::QuaternionFromEuler(engine::Vector3(0.0f, agent->curAimXYAnimated + 90.0f, 0.0f)));
    engine::Vector3 position(p.x + offset.x, p.y, p.z + offset.y);
    if (CalY) {
        // Without a hit the object keeps its current height.
        if (const std::optional<float> ground = TerrainHeight(position)) position.y = *ground;
    }
    trf->set_localPosition(position);
}

Pathwright::AStarAgent& AStarFollow::Agent(const char* operation) const {
    if (!agent) throw std::logic_error(std::string("AStarFollow.") + operation + ": no agent is set");
    return *agent;
}

void AStarFollow::SetAnimatorSpeed(float speed) {
    if (animator) animator->SetFloat("speed", speed);
}

std::optional<float> AStarFollow::TerrainHeight(const engine::Vector3& position) const {
    const int layer = engine::LayerMask::NameToLayer("Terrian");
    // An unknown layer name gives a negative number, which must not reach the shift below.
    if (layer < 0) return std::nullopt;
    engine::RaycastHit hit;
    // The ray thus covers heights from 5 above the position to 15 below it.
    const engine::Vector3 origin = position + engine::Vector3(0.0f, kTerrainRayRise, 0.0f);
    if (!engine::Physics::Raycast(origin, engine::Vector3(0.0f, -1.0f, 0.0f), hit, kTerrainRayLength,
                                  1 << layer)) {
        return std::nullopt;
    }
    return hit.point.y;
}

}  // namespace ZebFramework
