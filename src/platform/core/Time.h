#pragma once
// The frame clock. World::Frame advances it; everything else reads it.
// Either real time or a fixed step per frame (deterministic runs and tests).
// One clock per context (platform/core/Context.h), like the world.
namespace engine {

class Time {
  public:
    static float deltaTime() { return S().deltaTime_; }
    static float unscaledDeltaTime() { return S().unscaledDeltaTime_; }
    static float fixedDeltaTime() { return S().fixedDeltaTime_; }
    static void set_fixedDeltaTime(float v) { S().fixedDeltaTime_ = v > 0 ? v : S().fixedDeltaTime_; }
    static float time() { return static_cast<float>(S().time_); }
    static double timeAsDouble() { return S().time_; }
    static float unscaledTime() { return static_cast<float>(S().unscaledTime_); }
    static float fixedTime() { return static_cast<float>(S().fixedTime_); }
    static float timeScale() { return S().timeScale_; }
    static void set_timeScale(float v) { S().timeScale_ = v < 0 ? 0 : v; }
    static float maximumDeltaTime() { return S().maximumDeltaTime_; }
    static void set_maximumDeltaTime(float v) { S().maximumDeltaTime_ = v; }
    // Seconds since the engine started, real time (or the fixed-step clock).
    static float realtimeSinceStartup();
    static int frameCount() { return S().frameCount_; }
    // True while the fixed-step phase runs, so deltaTime reads the fixed step.
    static bool inFixedTimeStep() { return S().inFixedStep_; }

  private:
    friend class World;
    // The clock of the current context's world.
    struct State {
        float deltaTime_ = 0;
        float unscaledDeltaTime_ = 0;
        float fixedDeltaTime_ = 0.02f;
        double time_ = 0;
        double unscaledTime_ = 0;
        double fixedTime_ = 0;
        float timeScale_ = 1;
        float maximumDeltaTime_ = 1.0f / 3.0f;
        int frameCount_ = 0;
        bool inFixedStep_ = false;
    };
    static State& S();
};

}  // namespace engine
