#pragma once
// The software renderer: draws the scene as a device would show it into an
// image in memory, through cairo. First the main camera's background, then
// 3D objects as their projected bounds, then sprites, lines and particles
// by sorting layer and order, then the debug shapes when they are on, then
// every canvas from the bottom up: images, raw images and text with their
// real glyphs, clipped by RectMask2D and faded by canvas groups. Pixels
// read with the engine's screen coordinates (origin at the bottom left).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/Texture.h"

struct _cairo_surface;  // cairo_surface_t

namespace engine {

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Whether the canvases need their fit and layout pass before drawing.
    // The frame loop runs it after LateUpdate: right after World::Frame()
    // it is current, and passing Current spares doing it twice. Anything
    // else (a script's Screen.Capture, a test) runs it first.
    enum class Layout { Run, Current };

    // Draws the current frame at that size (the screen's by default).
    // False (the image cleared) for a size outside 1..16384.
    bool Render(int width, int height, Layout layout = Layout::Run);
    bool Render(Layout layout = Layout::Run);
    // The same frame as the drawing calls it makes, into a cairo recording
    // surface of that size instead of the image (the caller destroys it), or
    // null for a size Render refuses. Replayed, it is cairo's own time for
    // the frame without the scene walk: render_bench's floor.
    _cairo_surface* Record(int width, int height, Layout layout = Layout::Run);

    int width() const;
    int height() const;
    // A pixel, unpremultiplied; x right and y up from the bottom left.
    Color32 PixelAt(int x, int y) const;
    // Cairo's pixels: ARGB32, premultiplied, rows from the top, stride bytes
    // apart (for a window that shows the frame).
    const std::uint8_t* data() const;
    int stride() const;

    // Writes the last frame as a PNG; false with *error when it cannot.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;

    // The renderer of the running game (snapshots, Screen.Capture, window):
    // one per client context.
    static Renderer& Shared();
    // Renders the screen now and writes it to path.
    static bool Capture(const std::string& path, std::string* error = nullptr, Layout layout = Layout::Run);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine
