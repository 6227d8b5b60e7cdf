/*
 * Runs a rope as a chain of particles joined by equal segments. Start builds the chain, pins its
 * ends and readies the renderer; until then the other callbacks leave it alone. Each physics step,
 * Simulate moves the particles, and each frame Draw copies their positions to the renderer.
 * Velocity is not stored but read from the gap between curPos and oldPos, so code that places a
 * particle sets both.
 */
#include "world/LineComponent.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

namespace ZebFramework {

namespace {

// Below this the two particles give no direction to push along: the pair is
// left for this pass (the Verlet step or the other pairs separate them).
constexpr float kCoincident = 1e-6f;

}  // namespace

void LineParticle::Bind(engine::Transform* to) {
    isFree = false;
    bindTo = to;
    if (to) curPos = oldPos = to->position();
}

void LineComponent::set_EndPoint(engine::Transform* endPoint) {
    m_EndPoint = endPoint;
    if (IsSetUp()) m_LineParticles.back().Bind(endPoint);
}

void LineComponent::Start() {
    // A rope has both ends: fewer than one segment is one segment.
    segements = std::max(1, m_TotalSegment);
    m_LineParticles.assign(static_cast<std::size_t>(segements) + 1, LineParticle());
    // Binding follows the layout because LayOut places the two ends as well and would move the
    // last particle off its end point.
    LayOut();
    m_LineParticles.front().Bind(transform());
    m_LineParticles.back().Bind(m_EndPoint.get());
    engine::LineRenderer* line = gameObject()->GetComponent<engine::LineRenderer>();
    if (!line) line = gameObject()->AddComponent<engine::LineRenderer>();
    line->startWidth = line->endWidth = m_LineWidth;
    line->set_positionCount(segements + 1);
    line->sharedMaterial = m_LineMaterial;
    line->enabled = true;
    m_Line = line;
    Draw();
}

void LineComponent::OnEnable() {
    if (!IsSetUp()) return;  // the first enable comes before set-up
    if (m_Line) m_Line->enabled = true;
    // Laying out again makes oldPos equal curPos, so the rope restarts at rest instead of resuming
    // its earlier motion.
    LayOut();
    Draw();
}

void LineComponent::OnDisable() {
    if (m_Line) m_Line->enabled = false;
}

void LineComponent::LayOut() {
    const engine::Vector3 own = transform()->position();
    const engine::Vector3 end = m_EndPoint ? m_EndPoint->position() : own;
    const engine::Vector3 towards = end - own;
    const float length = glm::length(towards);
    // Ends at one place: the chain starts bunched at the own object.
    const engine::Vector3 u = length > kCoincident ? towards / length : engine::Vector3(0, 0, 0);
    const float spacing = m_LineWidth / static_cast<float>(segements);
    for (std::size_t i = 0; i < m_LineParticles.size(); ++i) {
        LineParticle& p = m_LineParticles[i];
        p.curPos = p.oldPos = own + u * (spacing * static_cast<float>(i));
    }
}

void LineComponent::FixedUpdate() {
    if (IsSetUp()) Simulate(engine::Time::fixedDeltaTime(), engine::Physics::gravity);
}

void LineComponent::Simulate(float dt, engine::Vector3 gravity) {
    // Velocity here is distance per step, hence dt twice: with gravity -10 and dt 0.02, a particle
    // at rest drops 0.004 in the first step and 0.008 in the next.
    const engine::Vector3 fall = gravity * (dt * dt);
    for (LineParticle& p : m_LineParticles) {
        if (p.isFree) {
            const engine::Vector3 v = p.curPos - p.oldPos;
            p.oldPos = p.curPos;
            p.curPos += v + fall;
        } else {
            p.oldPos = p.curPos;
            if (engine::Transform* to = p.bindTo.get()) p.curPos = to->position();
        }
    }
    const float rest = m_LineLength / static_cast<float>(segements);
    LineParticle* chain = m_LineParticles.data();
    const int pairs = static_cast<int>(m_LineParticles.size()) - 1;
    for (int pass = 0; pass < m_SolverIterations; ++pass) {
        // Correcting one pair disturbs the pair before it, so further passes bring the chain
        // closer to length. Only curPos moves, which turns the corrections into velocity in the
        // next step.
        for (int j = 0; j < pairs; ++j) {
            LineParticle& a = chain[j];
            LineParticle& b = chain[j + 1];
            const engine::Vector3 d = b.curPos - a.curPos;
            const float m = glm::length(d);
            if (m < kCoincident) continue;
            // With rest 0.15 and distance 0.2, k is 0.25: two free particles move 0.025 each, a
            // free one beside a pinned one the full 0.05. Below the rest length k is negative and
            // pushes them apart.
            const float k = (m - rest) / m;
            if (a.isFree && b.isFree) {
                a.curPos += d * (k * 0.5f);
                b.curPos -= d * (k * 0.5f);
            } else if (a.isFree) {
                a.curPos += d * k;
            } else if (b.isFree) {
                b.curPos -= d * k;
            }
        }
    }
}

void LineComponent::Update() {
    if (IsSetUp()) Draw();
}

void LineComponent::Draw() {
    engine::LineRenderer* line = m_Line.get();
    if (!line) return;
    // A width set after set-up (from a script) shows from the next frame on.
    line->startWidth = line->endWidth = m_LineWidth;
    for (std::size_t i = 0; i < m_LineParticles.size(); ++i) {
        line->SetPosition(static_cast<int>(i), m_LineParticles[i].curPos);
    }
}

}  // namespace ZebFramework
