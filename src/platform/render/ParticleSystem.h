#pragma once
// A particle system as the host simulates it: particles born at the object
// by the emission rate and by bursts, moved by their start velocity plus the
// velocity over lifetime, and dropped when their life ends. The frame loop
// steps every playing system on an active object once per frame (after the
// updates), so code that sets rates in Update sees them take effect that
// frame. A ParticleSystemRenderer on the same object draws them as
// sprites; without one the renderer shows each as a small white point.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace engine {

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };

struct ParticleBurst {
    float time = 0;  // seconds into each cycle
    int count = 0;
    int cycleCount = 1;
    float repeatInterval = 0.01f;
};

struct Particle {
    Vector3 position{0, 0, 0};
    Vector3 velocity{0, 0, 0};  // the start velocity; velocity over lifetime adds to it
    float remainingLifetime = 0;
    float startLifetime = 0;
    float startSize = 1;  // world units across
    Color startColor{1, 1, 1, 1};
};

class ParticleSystem : public Component {
  public:
    static const char* StaticTypeName() { return "ParticleSystem"; }
    static void RegisterType();

    struct MainModule {
        float duration = 5;
        bool loop = true;
        float startLifetime = 5;
        float startSpeed = 5;  // along the object's forward
        int maxParticles = 1000;
        bool playOnAwake = true;
        float startSize = 1;  // world units across, given to each particle at birth
        Color startColor{1, 1, 1, 1};
    } main;

    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;  // particles per second
        std::vector<ParticleBurst> bursts;
        int burstCount() const { return static_cast<int>(bursts.size()); }
        void SetBursts(std::vector<ParticleBurst> list) { bursts = std::move(list); }
    } emission;

    // A constant velocity added over each particle's life, in the given space
    // (Local turns it with the object).
    struct VelocityOverLifetimeModule {
        bool enabled = false;
        ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
        float x = 0, y = 0, z = 0;
    } velocityOverLifetime;

    void Awake() override;

    void Play();
    // Stops emitting; the particles alive play out. clear: drop them too.
    void Stop(bool clear = false);
    void Pause() { paused_ = true; }
    void Clear() { particles_.clear(); }
    bool isPlaying() const { return playing_ && !paused_; }
    bool isEmitting() const { return playing_ && !stopped_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }

    // Emits count particles at once, playing or not.
    void Emit(int count);
    // Advances by dt seconds: births, movement, deaths.
    void Simulate(float dt);

    float time() const { return time_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // The velocity over lifetime in world space, as it moves particles now.
    Vector3 LifetimeVelocityWorld() const;

  private:
    void Emitted(int count);
    void RunBursts(float from, float to);

    std::vector<Particle> particles_;
    float time_ = 0;             // seconds into the current cycle
    float emitAccumulator_ = 0;  // fractional births carried to the next step
    bool playing_ = false;
    bool stopped_ = false;  // playing out without emitting
    bool paused_ = false;
};

// Draws the particle system on its object: each particle an upright square
// of its size facing the camera, in its colour, times the material's main
// texture when it has one (a plain square of the colour otherwise). Sorted
// with sprites by layer and order. The material is the MeshRenderer's own,
// as every renderer of the engine has one.
class ParticleSystemRenderer : public MeshRenderer {
  public:
    static const char* StaticTypeName() { return "ParticleSystemRenderer"; }
    static void RegisterType();

    int sortingLayer = 0;
    int sortingOrder = 0;
};

}  // namespace engine
