/*
 * Shows finished frames in an SDL window and turns that window's events into engine input. Open
 * checks that a visible display can be used, then builds the window, its renderer and one
 * streaming texture, all at one size. After that the caller alternates Pump, which drains SDL's
 * queue into Input, and Present, which uploads a frame to the texture. Both work on the same
 * State: Pump keeps the button and pointer there between calls, and Present compares the frame
 * with the size stored there.
 */
#include "platform/draw/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/draw/Renderer.h"
#include "platform/system/Application.h"
#include "platform/system/Input.h"

namespace engine {

// Exists only after the video subsystem has started, because its destructor stops that subsystem
// again.
struct DesktopWindow::State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool closed = false;
    // Whether the left button is down, as last told to Input; it pairs each Down with one Up.
    bool held = false;
    // Last pointer position in screen coordinates, kept for wheel events; (0, 0) until the pointer
    // is first seen.
    Vector2 last{0, 0};

    // The order matters: SDL frees a renderer's textures along with it, so the texture has to go
    // first and the window last.
    ~State() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // SDL counts y down from the top; the screen counts it up from the bottom.
    Vector2 ToScreen(int x, int y) const { return Vector2(float(x), float(height - y)); }
};

// Defined here, where State is complete, since unique_ptr cannot delete a type that is only
// declared.
DesktopWindow::~DesktopWindow() = default;

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const std::string& title, int width, int height,
                                                   std::string* error) {
    // Reads SDL's error text before the caller's locals are destroyed, so the cleanup calls cannot
    // replace it.
    auto fail = [&](const std::string& what) -> std::unique_ptr<DesktopWindow> {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    // Nothing to show a window on: say so plainly, before SDL probes its
    // drivers (and prints their complaints).
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable set to an empty string counts as unset.
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        if (error) *error = "no display for a window (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    // Only an X display named: try X alone (no other driver's complaints),
    // and name the display when it does not answer.
    if (!set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        // SDL picks its driver during initialisation, so the hint has to come before it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // DISPLAY cannot be null here: the check above returned unless one of the three was set,
        // and the other two are not.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail(std::string("cannot open the display \"") + std::getenv("DISPLAY") +
                        "\" named by DISPLAY");
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail("no display for a window");
    }
    // SDL falls back to drivers that show nothing (offscreen, dummy): a
    // window nobody can see is no window.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "x11" && driver != "wayland" && driver != "cocoa" && driver != "windows" &&
        driver != "kmsdrm") {
        // No State exists yet to stop the subsystem, so this path does it by hand; driver is a
        // copy and stays readable afterwards.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = "no display for a window (SDL's only video driver here is \"" + driver + "\")";
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    // From here on a failed step only has to return: w destroys whatever was made so far and stops
    // the video subsystem.
    w->s_ = std::make_unique<State>();
    State& s = *w->s_;
    s.width = width;
    s.height = height;
    // Without the resizable flag the user cannot change the size, so the stored height stays right
    // for flipping y.
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN);
    if (!s.window) return fail("cannot open a window");
    s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    // Falls back to SDL's software renderer when the default choice cannot be made.
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) return fail("cannot draw into the window");
    // Cairo's ARGB32 is a native-endian 32-bit ARGB word: SDL's ARGB8888.
    s.texture =
        SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!s.texture) return fail("cannot make the window's frame");
    return w;
}

// Empties the whole queue before it looks at closed. That flag is not reset, so each call after a
// close asks to quit again and returns false.
bool DesktopWindow::Pump() {
    State& s = *s_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                s.closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.closed = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.button != SDL_BUTTON_LEFT) break;
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // Drops a press while already held and a release without a press.
                if (down == s.held) break;
                s.held = down;
                s.last = s.ToScreen(e.button.x, e.button.y);
                InputEvent ev;
                ev.phase = down ? InputEvent::Phase::Down : InputEvent::Phase::Up;
                ev.position = s.last;
                Input::Enqueue(ev);
                break;
            }
            case SDL_MOUSEMOTION:
                // Remembered even with no button down, because a later wheel event takes its
                // position from here.
                s.last = s.ToScreen(e.motion.x, e.motion.y);
                // Movement counts only during a press, as a finger has no hover.
                if (s.held) {
                    InputEvent ev;
                    ev.phase = InputEvent::Phase::Move;
                    ev.position = s.last;
                    Input::Enqueue(ev);
                }
                break;
            case SDL_MOUSEWHEEL: {
                InputEvent ev;
                ev.kind = InputEvent::Kind::Scroll;
                ev.scroll = float(e.wheel.y);
                ev.position = s.last;
                Input::Enqueue(ev);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is dropped, so a key held down gives one event until it is released.
                if (e.key.repeat) break;
                std::string name = KeyNameOfSdlKey(e.key.keysym.sym);
                if (name.empty()) break;
                InputEvent ev;
                ev.kind = InputEvent::Kind::Key;
                ev.key = name;
                ev.down = e.type == SDL_KEYDOWN;
                Input::Enqueue(ev);
                break;
            }
            default:
                break;
        }
    }
    if (s.closed) Application::Quit(0);
    return !s.closed;
}

void DesktopWindow::Present(const Renderer& frame) {
    State& s = *s_;
    // A frame of another size is skipped and the window keeps its picture; the upload reads as
    // many rows as the texture has.
    if (!frame.data() || frame.width() != s.width || frame.height() != s.height) return;
    // Both sides store rows from the top, so nothing is flipped, and the stride lets rows carry
    // padding.
    SDL_UpdateTexture(s.texture, nullptr, frame.data(), frame.stride());
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
}

std::string KeyNameOfSdlKey(int key) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "Return";
        case SDLK_ESCAPE:
            return "Escape";
        case SDLK_SPACE:
            return "Space";
        case SDLK_BACKSPACE:
            return "Backspace";
        case SDLK_TAB:
            return "Tab";
        case SDLK_DELETE:
            return "Delete";
        case SDLK_UP:
            return "UpArrow";
        case SDLK_DOWN:
            return "DownArrow";
        case SDLK_LEFT:
            return "LeftArrow";
        case SDLK_RIGHT:
            return "RightArrow";
        case SDLK_LSHIFT:
            return "LeftShift";
        case SDLK_RSHIFT:
            return "RightShift";
        case SDLK_LCTRL:
            return "LeftControl";
        case SDLK_RCTRL:
            return "RightControl";
        default:
            break;
    }
    // SDL's codes for these keys are their ASCII characters, so the code itself is the name.
    if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    // F1 to F12 have consecutive codes: F5 is 4 past F1 and gives "F5". Keys not covered give an
    // empty name, which Pump ignores.
    if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(key - SDLK_F1 + 1);
    return {};
}

}  // namespace engine
