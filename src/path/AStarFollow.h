#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "path/AStarAgent.h"
#include "path/Grid3di.h"
#include "path/Vec3.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace ZebFramework {

// Drives a scene object from an AStarAgent: grid x goes to scene x, grid y to
// scene z, the heading to the yaw. Each frame, while the agent walks, the
// object is placed (optionally on the "Terrian" layer below it), and the
// animator's "speed" follows the walk.
class AStarFollow : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> trf;  // own transform, read at creation
    engine::Ref<Pathwright::AStarAgent> agent;
    float moveSpeed = 1.0f;  // for scripts; not read here
    bool AllowDiagonals = false;
    bool CalY = false;                   // take the height from the terrain below
    int32_t zoneId = 0;                  // for scripts; not read here
    engine::Vector2 offset{0.0f, 0.0f};  // added to scene x and z
    std::vector<Pathwright::Vec3di> curPath;
    std::vector<engine::Vector3> solutions;  // curPath as (x, 0, y)
    engine::Ref<engine::Animator> animator;  // own animator at creation, if any

    void Awake() override;
    void Update() override;

    // These three raise std::logic_error without an agent.
    void BindGrid3di(std::shared_ptr<Pathwright::Grid3di> map);
    void SetPosition(const Pathwright::Vec3di& pos);
    // Finds a path from the agent's cell and walks it; without a path the
    // agent only stops.
    void NavTo(const Pathwright::Vec3di& pos);
    void Stop();

    void SetOffset(float x, float y) { offset = engine::Vector2(x, y); }
    // (x * cell size, current local y, y * cell size); a cell size of 1
    // while the agent has no grid.
    engine::Vector3 gridToPos(const Pathwright::Vec3df& grid) const;
    // Places the object at the agent's position and heading.
    void UpdatePosition();

  private:
    Pathwright::AStarAgent& Agent(const char* operation) const;
    void SetAnimatorSpeed(float speed);
    // The height of the "Terrian" layer below position, if any is near.
    std::optional<float> TerrainHeight(const engine::Vector3& position) const;
};

}  // namespace ZebFramework
