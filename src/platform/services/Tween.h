#pragma once
// Numeric tweens: a float eased from a start to an end value over a duration
// of game time, handed to a setter at every update. Tweens advance in the
// frame's animation phase; a tween is killed when done, when killed by its
// owner, or when its setter throws (reported on the engine log).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Ease curves, numbered as scripts pass them.
enum class Ease {
    Unset = 0,
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
};

// The eased share of the way at t in [0, 1]; Unset eases as OutQuad.
float Evaluate(Ease ease, float t);

class Tween {
  public:
    using Setter = std::function<void(float)>;

    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && playing_; }
    bool IsComplete() const { return complete_; }
    float Elapsed() const { return elapsed_; }
    float Duration() const { return duration_; }
    void Pause() { playing_ = false; }
    void Play() { playing_ = active_; }
    // Stops at once; complete=true first sets the end value.
    void Kill(bool complete = false);
    // Jumps to the end value and ends.
    void Complete() { Kill(true); }
    void OnComplete(std::function<void()> callback) { onComplete_ = std::move(callback); }

    // Advances by dt seconds; false once the tween has ended.
    bool Advance(float dt);

  private:
    friend class Tweens;
    void Set(float value);
    Setter setter_;
    float from_ = 0, to_ = 0, duration_ = 0, elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    bool active_ = true, playing_ = true, complete_ = false;
    std::function<void()> onComplete_;
};

class Tweens {
  public:
    // Starts a tween from its first update (the next frame's animation phase).
    static std::shared_ptr<Tween> To(Tween::Setter setter, float from, float to, float duration,
                                     Ease ease = Ease::OutQuad);
    // Advances every tween by the frame's delta time (the animation phase).
    static void Update(float dt);
    static std::size_t ActiveCount();
    static void KillAll();
};

}  // namespace engine
