#pragma once
// The engine's touch, mouse and key state, fed by events rather than a
// device: a recorded input file (zeb run --input), the script global
// InputSimulator, or tests. An event takes effect at the input phase of the
// frame it names (Time.frameCount), by default the next frame's.
//
// Coordinates are screen pixels with the origin at the bottom left, x to the
// right, y up. Touch 0 drives the mouse too (position, button 0), as a
// device without a mouse reports it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType { Direct = 0, Indirect = 1, Stylus = 2 };

struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};
    Vector2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    TouchType type = TouchType::Direct;
    Vector2 rawPosition{0, 0};
    float deltaTime = 0;  // since the touch last changed
};

struct InputEvent {
    enum class Kind { Pointer, Scroll, Key };
    enum class Phase { Down, Move, Up, Cancel };
    Kind kind = Kind::Pointer;
    // The frame whose input phase applies it; -1: the next one.
    int frame = -1;
    int pointer = 0;
    Phase phase = Phase::Down;
    Vector2 position{0, 0};
    float scroll = 0;
    std::string key;
    bool down = true;
};

class Input {
  public:
    static int touchCount() { return static_cast<int>(S().touches_.size()); }
    // The touch at an index of this frame's touches (a default touch when out of range).
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches() { return S().touches_; }
    static bool touchSupported() { return S().touchSupported_; }
    // A host without a touch screen (a desktop) reports false; Reset restores true.
    static void SetTouchSupported(bool supported) { S().touchSupported_ = supported; }

    static Vector3 mousePosition() { return Vector3(S().mousePosition_, 0); }
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mouseScrollDelta() { return S().scrollDelta_; }

    // Keys by name ("Return", "Escape", "UpArrow", "a").
    static bool GetKey(std::string_view key);
    static bool GetKeyDown(std::string_view key);
    static bool GetKeyUp(std::string_view key);
    // Names of the keys pressed this frame, in name order.
    static std::vector<std::string> keysDownThisFrame();
    static bool anyKey() { return !S().keysHeld_.empty() || !S().touches_.empty(); }

    // Queues an event (any time on the main thread). `afterFrames` delays it
    // by that many frames past the next input phase; an event with its own
    // frame keeps it.
    static void Enqueue(InputEvent event, int afterFrames = 0);
    // Events still waiting.
    static std::size_t pending() { return S().queue_.size(); }

    // The input phase: applies the events due, one change of phase per
    // pointer and key per frame (a down and an up in one frame split over two).
    static void BeginFrame(int frame);
    // Adds the input phase to the frame loop (once).
    static void Install();
    // Forgets every touch, key and queued event.
    static void Reset();

  private:
    // This context's state (platform/core/Context.h).
    struct State {
        std::map<std::string, bool, std::less<>> keysDown_, keysUp_;
        std::vector<Touch> touches_;
        bool touchSupported_ = true;
        std::vector<InputEvent> queue_;
        Vector2 mousePosition_{0, 0};
        Vector2 scrollDelta_{0, 0};
        bool mouseHeld_ = false, mouseDown_ = false, mouseUp_ = false;
        std::map<std::string, bool, std::less<>> keysHeld_;
    };
    static State& S();
};

// Gestures for scripts and tests, queued one after another: each pointer
// (and the keys) has its own cursor, so Tap then Tap makes two taps, a
// frame apart each step. A call's first event lands no earlier than the
// next frame's input phase.
class InputSimulator {
  public:
    static void Down(Vector2 p, int pointer = 0) { Pointer(InputEvent::Phase::Down, p, pointer); }
    static void Move(Vector2 p, int pointer = 0) { Pointer(InputEvent::Phase::Move, p, pointer); }
    static void Up(Vector2 p, int pointer = 0) { Pointer(InputEvent::Phase::Up, p, pointer); }
    static void Cancel(Vector2 p, int pointer = 0) { Pointer(InputEvent::Phase::Cancel, p, pointer); }
    static void Tap(Vector2 p, int pointer = 0);
    // Down at from, `frames` moves (at least 1) ending at to, then up.
    static void Drag(Vector2 from, Vector2 to, int frames, int pointer = 0);
    static void Scroll(Vector2 p, float delta);
    static void Key(const std::string& name, bool down);
    static void Reset() { S().cursors_.clear(); }

  private:
    static void Pointer(InputEvent::Phase phase, Vector2 p, int pointer);
    static int Next(int channel);
    // This context's state (platform/core/Context.h).
    struct State {
        std::map<int, int> cursors_;
    };
    static State& S();
};

// Reads input events, one JSON object a line:
//   {"frame": 12, "pointer": 0, "phase": "down", "x": 640, "y": 360}   (down, move, up, cancel)
//   {"frame": 20, "scroll": -1, "x": 640, "y": 360}
//   {"frame": 30, "key": "Return", "down": true}
// Blank lines and lines starting with # are skipped. False with *error
// naming the line (1-based) when one is malformed; nothing is queued then.
bool ParseInputEvents(std::string_view text, std::vector<InputEvent>& out, std::string* error);

}  // namespace engine
