#pragma once
// A sagging rope between its own object and an end point: point particles
// moved by Verlet integration under gravity, held at a fixed segment length
// by a distance solver, the first pinned to its own object and the last to
// the end point, drawn by a line renderer it adds to its object.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"

namespace ZebFramework {

class LineParticle {
  public:
    LineParticle() = default;
    explicit LineParticle(engine::Vector3 newPosition) : curPos(newPosition), oldPos(newPosition) {}

    engine::Vector3 curPos{0, 0, 0};
    engine::Vector3 oldPos{0, 0, 0};
    bool isFree = true;
    engine::Ref<engine::Transform> bindTo;

    // Pins the particle to the object, at its position now (a missing object
    // pins it where it is).
    void Bind(engine::Transform* to);
};

class LineComponent : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> m_EndPoint;
    engine::Ref<engine::Material> m_LineMaterial;
    float m_LineLength = 1.5f;
    int m_TotalSegment = 10;
    int segements = 0;  // set up from m_TotalSegment, at least 1
    float m_LineWidth = 0.01f;
    int m_VerletIterations = 1;  // not read
    int m_SolverIterations = 6;
    engine::Ref<engine::LineRenderer> m_Line;
    std::vector<LineParticle> m_LineParticles;

    engine::Transform* EndPoint() const { return m_EndPoint.get(); }
    // Re-pins the last particle when the rope is set up.
    void set_EndPoint(engine::Transform* endPoint);
    float LineLength() const { return m_LineLength; }
    void set_LineLength(float length) { m_LineLength = length; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void Update() override;

    // One physics step of length dt: the Verlet step, then the solver passes.
    void Simulate(float dt, engine::Vector3 gravity);
    bool IsSetUp() const { return !m_LineParticles.empty(); }

  private:
    void LayOut();
    void Draw();
};

}  // namespace ZebFramework
