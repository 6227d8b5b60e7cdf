/*
 * Turns queued events into the touch, mouse and key state that the query methods read. Enqueue
 * gives an event its frame, and BeginFrame, run as a hook in the input phase, applies what is due
 * and puts the rest back in the queue. InputSimulator feeds the same queue, spacing its pointer
 * and key steps over frames with cursors. ParseInputEvents only turns text into events; queueing
 * them is up to its caller. All state is reached through the current Context, so switching context
 * switches the input seen.
 */
#include "platform/system/Input.h"

#include "platform/core/Context.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <simdjson.h>

#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace engine {

Input::State& Input::S() {
    return Context::Current().Get<Input::State>();
}

InputSimulator::State& InputSimulator::S() {
    return Context::Current().Get<InputSimulator::State>();
}

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount()) return Touch{};
    return S().touches_[static_cast<std::size_t>(index)];
}

bool Input::GetMouseButton(int button) {
    return button == 0 && S().mouseHeld_;
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && S().mouseDown_;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && S().mouseUp_;
}

// Presence in the map is the state: the stored bool is not read, so a release has to erase the
// entry rather than set it to false.
bool Input::GetKey(std::string_view key) {
    return S().keysHeld_.find(key) != S().keysHeld_.end();
}
bool Input::GetKeyDown(std::string_view key) {
    return S().keysDown_.find(key) != S().keysDown_.end();
}
bool Input::GetKeyUp(std::string_view key) {
    return S().keysUp_.find(key) != S().keysUp_.end();
}

std::vector<std::string> Input::keysDownThisFrame() {
    std::vector<std::string> out;
    for (auto& [k, v] : S().keysDown_) out.push_back(k);
    return out;
}

void Input::Enqueue(InputEvent event, int afterFrames) {
    // At frame 10, afterFrames 2 gives frame 13, and a negative delay counts as 0. A frame set by
    // the caller is kept even if it has passed; the next BeginFrame then applies it.
    if (event.frame < 0) event.frame = Time::frameCount() + 1 + std::max(0, afterFrames);
    if (!std::isfinite(event.position.x)) event.position.x = 0;
    if (!std::isfinite(event.position.y)) event.position.y = 0;
    if (!std::isfinite(event.scroll)) event.scroll = 0;
    S().queue_.push_back(std::move(event));
}

void Input::BeginFrame(int frame) {
    State& s = S();
    // The usual frame of a headless client: nothing held, nothing queued.
    if (s.touches_.empty() && s.queue_.empty()) {
        // keysHeld_ is left alone here: a key stays held through quiet frames until its up event,
        // while its down and up marks last one frame.
        s.scrollDelta_ = Vector2(0);
        s.keysDown_.clear();
        s.keysUp_.clear();
        s.mouseDown_ = false;
        s.mouseUp_ = s.mouseHeld_;
        s.mouseHeld_ = false;
        return;
    }
    // Last frame's ends go; the rest stand still until moved.
    std::erase_if(S().touches_, [](const Touch& t) {
        // An ended touch stays listed for the whole frame in which it ended, so readers can see
        // the final phase before it goes here.
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : S().touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0);
    }
    S().scrollDelta_ = Vector2(0);
    S().mouseDown_ = S().mouseUp_ = false;
    S().keysDown_.clear();
    S().keysUp_.clear();

    // Changed means a phase or key change was already applied this frame; blocked means an event
    // was put off, so later ones of that pointer or key must wait too. With down, move and up of
    // one pointer all due at frame 10, the down and move apply at 10 and the up at 11.
    std::set<int> changedPointers, blockedPointers;
    std::set<std::string, std::less<>> changedKeys, blockedKeys;
    std::vector<InputEvent> later;
    // Stable, so events of one frame keep their queue order. Events put off keep their old frame
    // number and thus sort ahead of those due later.
    std::stable_sort(S().queue_.begin(), S().queue_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    for (InputEvent& e : S().queue_) {
        if (e.frame > frame) {
            later.push_back(std::move(e));
            continue;
        }
        if (e.kind == InputEvent::Kind::Scroll) {
            // Several scrolls in one frame add up. They set the mouse position too, but touch 0,
            // if present, overrides it at the end of the frame.
            S().scrollDelta_.y += e.scroll;
            S().mousePosition_ = e.position;
            continue;
        }
        if (e.kind == InputEvent::Kind::Key) {
            // A second change of the same key waits a frame, keeping order.
            if (blockedKeys.count(e.key) || changedKeys.count(e.key)) {
                // The name must go into the set before the event, and its string with it, is moved
                // away.
                blockedKeys.insert(e.key);
                later.push_back(std::move(e));
                continue;
            }
            // A repeated down of a held key, or an up of a free one, changes nothing and is not
            // marked as a change, so it does not delay the next event of that key.
            bool held = GetKey(e.key);
            if (e.down && !held) {
                S().keysHeld_[e.key] = true;
                S().keysDown_[e.key] = true;
                changedKeys.insert(e.key);
            } else if (!e.down && held) {
                S().keysHeld_.erase(e.key);
                S().keysUp_[e.key] = true;
                changedKeys.insert(e.key);
            }
            continue;
        }
        // Searched again for each event, because adding a touch can move the vector's storage and
        // invalidate earlier iterators.
        auto it = std::find_if(S().touches_.begin(), S().touches_.end(),
                               [&](const Touch& t) { return t.fingerId == e.pointer; });
        bool isMove = e.phase == InputEvent::Phase::Move;
        if (blockedPointers.count(e.pointer) || (!isMove && changedPointers.count(e.pointer))) {
            blockedPointers.insert(e.pointer);
            later.push_back(std::move(e));
            continue;
        }
        switch (e.phase) {
            case InputEvent::Phase::Down:
                if (it != S().touches_.end()) break;  // already down: a repeated down is ignored
                S().touches_.push_back(Touch{e.pointer, e.position, Vector2(0), TouchPhase::Began, 1});
                changedPointers.insert(e.pointer);
                break;
            case InputEvent::Phase::Move:
                // A move without a touch, or after the touch ended this frame, is dropped.
                if (it == S().touches_.end() || it->phase == TouchPhase::Ended ||
                    it->phase == TouchPhase::Canceled)
                    break;
                // Moves within a frame accumulate: x going from 10 to 14 to 20 leaves a delta of
                // 10.
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                // A touch that began this frame stays Began even when it also moves, so readers do
                // not miss its start.
                if (it->phase == TouchPhase::Stationary) it->phase = TouchPhase::Moved;
                break;
            case InputEvent::Phase::Up:
            case InputEvent::Phase::Cancel:
                if (it == S().touches_.end()) break;
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                it->phase = e.phase == InputEvent::Phase::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                changedPointers.insert(e.pointer);
                break;
        }
    }
    S().queue_ = std::move(later);

    for (auto& t : S().touches_) {
        t.rawPosition = t.position;
        t.deltaTime = Time::deltaTime();
    }

    // Touch 0 is the mouse as well.
    auto first = std::find_if(S().touches_.begin(), S().touches_.end(),
                              [](const Touch& t) { return t.fingerId == 0; });
    // Also guards the phase read below, where first may be the end iterator.
    bool held = first != S().touches_.end() && first->phase != TouchPhase::Ended &&
                first->phase != TouchPhase::Canceled;
    if (first != S().touches_.end()) S().mousePosition_ = first->position;
    S().mouseDown_ = held && first->phase == TouchPhase::Began;
    // Needs last frame's mouseHeld_, so it must come before that is overwritten.
    S().mouseUp_ = S().mouseHeld_ && !held;
    S().mouseHeld_ = held;
}

void Input::Install() {
    // The address serves as the key; the value is irrelevant.
    static const char key = 0;  // once per world
    if (!World::Instance().FirstInstall(&key)) return;
    World::Instance().AddSystemHook(FramePhase::Input, [] { BeginFrame(Time::frameCount()); });
}

// Hands out the channel's next free frame, never one already begun. At frame 10 a new channel gets
// 11, then 12 on a second call; if the game has meanwhile reached frame 50, the cursor jumps to
// 51.
int InputSimulator::Next(int channel) {
    int& cursor = S().cursors_[channel];
    cursor = std::max(cursor, Time::frameCount() + 1);
    return cursor++;
}

void InputSimulator::Pointer(InputEvent::Phase phase, Vector2 p, int pointer) {
    InputEvent e;
    e.phase = phase;
    e.position = p;
    // The clamp keeps pointer channels at 0 to 63, clear of the keys' channel -1.
    e.pointer = std::clamp(pointer, 0, 63);
    e.frame = Next(e.pointer);
    Input::Enqueue(std::move(e));
}

void InputSimulator::Tap(Vector2 p, int pointer) {
    Down(p, pointer);
    Up(p, pointer);
}

void InputSimulator::Drag(Vector2 from, Vector2 to, int frames, int pointer) {
    // At least one move avoids dividing by zero. At frame 10 with a fresh cursor, a drag from x 0
    // to 100 in 4 frames puts the down at 11, moves to 25, 50, 75 and 100 at 12 to 15, and the up
    // at 16.
    frames = std::clamp(frames, 1, 100000);
    Down(from, pointer);
    for (int i = 1; i <= frames; ++i) Move(from + (to - from) * (float(i) / float(frames)), pointer);
    Up(to, pointer);
}

// Takes no cursor: the frame stays -1, so Enqueue picks the next one and scrolls made in the same
// frame are summed.
void InputSimulator::Scroll(Vector2 p, float delta) {
    InputEvent e;
    e.kind = InputEvent::Kind::Scroll;
    e.position = p;
    e.scroll = delta;
    Input::Enqueue(std::move(e));
}

void InputSimulator::Key(const std::string& name, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = name;
    e.down = down;
    // All key names share one channel, so simulated key events land on separate frames in call
    // order.
    e.frame = Next(-1);
    Input::Enqueue(std::move(e));
}

void Input::Reset() {
    // Clears the cursors as well; otherwise new gestures would wait behind the frames of the
    // events dropped here.
    InputSimulator::Reset();
    S().touches_.clear();
    S().touchSupported_ = true;
    S().queue_.clear();
    S().mousePosition_ = S().scrollDelta_ = Vector2(0);
    S().mouseHeld_ = S().mouseDown_ = S().mouseUp_ = false;
    S().keysHeld_.clear();
    S().keysDown_.clear();
    S().keysUp_.clear();
}

namespace {

bool ReadNumber(simdjson::dom::object& o, const char* key, double& out, std::string& why) {
    simdjson::dom::element v;
    // simdjson's get returns an error code, so a true condition means failure, here and in the
    // checks below.
    if (o[key].get(v)) {
        why = std::string("no \"") + key + "\"";
        return false;
    }
    if (v.get(out) != simdjson::SUCCESS) {
        why = std::string("\"") + key + "\" is not a number";
        return false;
    }
    if (!std::isfinite(out)) {
        why = std::string("\"") + key + "\" is not finite";
        return false;
    }
    return true;
}

// Fills e from one line, or explains the failure in why. The fields are tried in the order key,
// scroll, phase, so a line with both a key and a phase is read as a key event.
bool ParseLine(simdjson::dom::parser& parser, std::string_view line, InputEvent& e, std::string& why) {
    simdjson::padded_string padded(line);
    simdjson::dom::element root;
    if (auto err = parser.parse(padded).get(root)) {
        why = std::string("not JSON: ") + simdjson::error_message(err);
        return false;
    }
    simdjson::dom::object o;
    if (root.get(o)) {
        why = "not a JSON object";
        return false;
    }
    double frame = 0;
    if (!ReadNumber(o, "frame", frame, why)) return false;
    // The upper bound keeps the cast to int in range; 12.5 is refused rather than rounded.
    if (frame < 0 || frame != std::floor(frame) || frame > 1e9) {
        why = "\"frame\" must be a whole number from 0";
        return false;
    }
    e.frame = static_cast<int>(frame);
    simdjson::dom::element v;
    if (!o["key"].get(v)) {
        std::string_view key;
        bool down = true;
        if (v.get(key) || key.empty()) {
            why = "\"key\" must be a non-empty string";
            return false;
        }
        if (o["down"].get(v) || v.get(down)) {
            why = "a key event needs \"down\": true or false";
            return false;
        }
        e.kind = InputEvent::Kind::Key;
        // Copied because the view points into the parser's buffer, which the next line's parse
        // reuses.
        e.key = std::string(key);
        e.down = down;
        return true;
    }
    double x = 0, y = 0;
    if (!o["scroll"].get(v)) {
        double delta = 0;
        if (!ReadNumber(o, "scroll", delta, why) || !ReadNumber(o, "x", x, why) ||
            !ReadNumber(o, "y", y, why))
            return false;
        e.kind = InputEvent::Kind::Scroll;
        e.scroll = static_cast<float>(delta);
        e.position = Vector2(x, y);
        return true;
    }
    if (o["phase"].get(v)) {
        why = "neither \"phase\", \"scroll\" nor \"key\"";
        return false;
    }
    std::string_view phase;
    if (v.get(phase)) {
        why = "\"phase\" must be a string";
        return false;
    }
    static const std::pair<std::string_view, InputEvent::Phase> phases[] = {
        {"down", InputEvent::Phase::Down},
        {"move", InputEvent::Phase::Move},
        {"up", InputEvent::Phase::Up},
        {"cancel", InputEvent::Phase::Cancel}};
    auto found =
        std::find_if(std::begin(phases), std::end(phases), [&](auto& p) { return p.first == phase; });
    if (found == std::end(phases)) {
        why = "unknown phase \"" + std::string(phase) + "\" (down, move, up, cancel)";
        return false;
    }
    double pointer = 0;
    // A missing pointer means 0, but one that is present must be a number.
    if (!o["pointer"].get(v) && !ReadNumber(o, "pointer", pointer, why)) return false;
    if (pointer < 0 || pointer != std::floor(pointer) || pointer > 63) {
        why = "\"pointer\" must be a whole number 0..63";
        return false;
    }
    if (!ReadNumber(o, "x", x, why) || !ReadNumber(o, "y", y, why)) return false;
    e.kind = InputEvent::Kind::Pointer;
    e.phase = found->second;
    e.pointer = static_cast<int>(pointer);
    e.position = Vector2(x, y);
    return true;
}

}  // namespace

bool ParseInputEvents(std::string_view text, std::vector<InputEvent>& out, std::string* error) {
    simdjson::dom::parser parser;
    // Collected apart from out, so a bad line leaves the caller's list as it was.
    std::vector<InputEvent> events;
    int lineNo = 0;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline takes all the remaining text, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the text.
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        InputEvent e;
        std::string why;
        if (!ParseLine(parser, line, e, why)) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        events.push_back(std::move(e));
    }
    out.insert(out.end(), events.begin(), events.end());
    return true;
}

}  // namespace engine
