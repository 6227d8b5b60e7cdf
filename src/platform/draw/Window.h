#pragma once
// A desktop window showing the software renderer's frames, with its mouse,
// wheel and keys fed to Input as a device's touches and keys would be.
// Closing it asks the application to quit with code 0.
#include <memory>
#include <string>

namespace engine {

class Renderer;

class DesktopWindow {
  public:
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // A window of that size titled title; null with *error when there is no
    // display (or the window cannot be made).
    static std::unique_ptr<DesktopWindow> Open(const std::string& title, int width, int height,
                                               std::string* error = nullptr);

    // Hands pending window events to Input (for the next frame's input
    // phase); false once the window was closed.
    bool Pump();
    // Shows the renderer's last frame.
    void Present(const Renderer& frame);

  private:
    DesktopWindow() = default;
    struct State;
    std::unique_ptr<State> s_;
};

// The engine's name of a key ("Return", "UpArrow", "a"), from SDL's keycode.
std::string KeyNameOfSdlKey(int sdlKeycode);

}  // namespace engine
