/*
 * Simulates particles on the CPU. The first system to wake in a world installs one hook, which
 * steps the systems on active objects after the updates. Each step moves and removes the living
 * particles, then adds births from the rate and from bursts, both passing through Emitted, which
 * enforces the particle limit. Stopping ends births but leaves the system playing until its last
 * particle is gone.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine {

namespace {

void StepAll() {
    // Systems are gathered first and stepped afterwards, so no simulation runs while the world's
    // objects are being walked; each reference is checked again before use.
    std::vector<Ref<ParticleSystem>> systems;
    for (auto& go : World::Instance().objects()) {
        if (go->IsDestroyRequested() || !go->activeInHierarchy()) continue;
        for (ParticleSystem* p : go->GetComponents<ParticleSystem>()) systems.emplace_back(p);
    }
    const float dt = Time::deltaTime();
    for (auto& p : systems)
        if (p) p->Simulate(dt);
}

void EnsureInstalled() {
    static const char key = 0;  // once per world
    if (!World::Instance().FirstInstall(&key)) return;
    World::Instance().AddSystemHook(FramePhase::AfterUpdate, StepAll);
}

}  // namespace

void ParticleSystem::RegisterType() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find(typeid(ParticleSystem))) return;  // a second registration would list each field twice
    registry.Register<ParticleSystem>("ParticleSystem").Base<Component>();
}

void ParticleSystemRenderer::RegisterType() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find(typeid(ParticleSystemRenderer))) return;
    // The base type is registered first because the next statement names it; its own guard makes a
    // repeated call harmless.
    MeshRenderer::RegisterType();
    registry.Register<ParticleSystemRenderer>("ParticleSystemRenderer")
        .Base<MeshRenderer>()
        .Field("sortingLayer", &ParticleSystemRenderer::sortingLayer)
        .Field("sortingOrder", &ParticleSystemRenderer::sortingOrder);
}

void ParticleSystem::Awake() {
    EnsureInstalled();
    if (main.playOnAwake) Play();
}

void ParticleSystem::Play() {
    // A system that is already emitting is only unpaused. One still playing out after Stop resumes
    // at its current time_, without the bursts at time 0; one that is not playing starts a new
    // cycle.
    if (!playing_ || stopped_) {
        if (!playing_) time_ = 0;
        emitAccumulator_ = 0;
        if (!playing_) RunBursts(-1, 0);  // bursts at time 0 fire on play
    }
    playing_ = true;
    stopped_ = false;
    paused_ = false;
}

void ParticleSystem::Stop(bool clear) {
    stopped_ = true;
    emitAccumulator_ = 0;
    if (clear) {
        particles_.clear();
        // With no particles left to play out, the system ends here; otherwise Simulate clears
        // playing_ once the last one dies.
        playing_ = false;
    }
}

Vector3 ParticleSystem::LifetimeVelocityWorld() const {
    if (!velocityOverLifetime.enabled) return {0, 0, 0};
    const Vector3 v{velocityOverLifetime.x, velocityOverLifetime.y, velocityOverLifetime.z};
    if (velocityOverLifetime.space == ParticleSystemSimulationSpace::World) return v;
    // Uses the object's present rotation, so turning the object also bends the path of particles
    // already alive. Scale has no effect.
    return transform()->rotation() * v;
}

void ParticleSystem::Emit(int count) {
    if (count > 0) Emitted(count);
}

void ParticleSystem::Emitted(int count) {
    // With a limit of 1000 and 995 alive, a request for 10 adds 5. Room is negative when the limit
    // was lowered below the live count, and then nothing is added.
    const int room = main.maxParticles - particleCount();
    count = std::min(count, std::max(room, 0));
    const Transform* t = transform();
    const Vector3 origin = t->position();
    const Vector3 velocity = t->forward() * main.startSpeed;
    for (int i = 0; i < count; ++i)
        particles_.push_back({origin, velocity, main.startLifetime, main.startLifetime,
                              std::isfinite(main.startSize) ? std::max(main.startSize, 0.0f) : 0.0f,
                              main.startColor});
}

// Bursts whose time lies in (from, to] of the cycle, with their repeats.
void ParticleSystem::RunBursts(float from, float to) {
    if (!emission.enabled) return;
    for (const ParticleBurst& b : emission.bursts) {
        const int cycles = std::max(b.cycleCount, 1);
        const float interval = std::max(b.repeatInterval, 1e-4f);
        for (int c = 0; c < cycles; ++c) {
            const float at = b.time + interval * static_cast<float>(c);
            // The window is open at its start so that a burst falling on the border of two steps
            // fires once. This is why callers pass -1 to include time 0. A burst at 0 with three
            // cycles and interval 0.5 fires at 0, 0.5 and 1.
            if (at > from && at <= to) Emitted(b.count);
        }
    }
}

void ParticleSystem::Simulate(float dt) {
    if (paused_ || dt <= 0) return;
    // Movement and deaths of the particles alive.
    const Vector3 extra = LifetimeVelocityWorld();
    for (Particle& p : particles_) {
        p.position += (p.velocity + extra) * dt;
        p.remainingLifetime -= dt;
    }
    // Deaths come before births, so the freed places count towards maxParticles in this same step.
    // Newborns first move in the next step.
    std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0; });
    if (!playing_ || stopped_) {
        if (stopped_ && particles_.empty()) playing_ = false;
        return;
    }
    // Births over the step, by rate and by bursts; a cycle end wraps or stops.
    float remaining = dt;
    while (remaining > 0) {
        // The floor keeps a zero duration from giving steps of zero length, which would never use
        // up remaining.
        const float duration = std::max(main.duration, 1e-4f);
        // A step is split at the cycle's end: with duration 5, time_ 4.9 and dt 0.3, 0.1 closes
        // this cycle and 0.2 goes to the next.
        const float step = std::min(remaining, duration - time_);
        if (emission.enabled && emission.rateOverTime > 0) {
            // At 10 per second and steps of 0.016, each step adds 0.16; the seventh reaches 1.12,
            // emits one particle and carries 0.12 on.
            emitAccumulator_ += emission.rateOverTime * step;
            const float whole = std::floor(emitAccumulator_);
            emitAccumulator_ -= whole;
            Emitted(static_cast<int>(whole));
        }
        RunBursts(time_, time_ + step);
        time_ += step;
        remaining -= step;
        if (time_ >= duration) {
            if (!main.loop) {
                // The rest of dt is dropped, and later calls only age the particles still alive.
                stopped_ = true;
                return;
            }
            time_ = 0;
            RunBursts(-1, 0);  // a new cycle's bursts at time 0
        }
    }
}

}  // namespace engine
