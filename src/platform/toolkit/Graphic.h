#pragma once
// Graphics: what a canvas draws and what pointers hit. A Graphic is a
// rectangle with a colour; raycastTarget makes it catch pointers. Meshes are
// triangle streams (three vertices per triangle, six per quad) in the
// RectTransform's local space.
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/toolkit/RectTransform.h"

namespace engine {

class Camera;
class Canvas;

struct UIVertex {
    Vector3 position{0, 0, 0};
    Color color{1, 1, 1, 1};
    Vector2 uv0{0, 0};
};

// A component that narrows where the graphics of its object and of the
// objects below it catch pointers (a custom hit area, a pass-through). The
// camera is the one the pointer reaches the canvas through (null: screen
// pixels are world units).
struct ICanvasRaycastFilter {
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

// A component that changes the mesh of the graphic on its object after the
// graphic built it (gradients, letter spacing): the stream is the graphic's
// triangle stream, six vertices per quad.
struct IMeshModifier {
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(std::vector<UIVertex>& stream) = 0;
};

class Graphic : public Behaviour {
  public:
    const char* TypeName() const override { return "Graphic"; }

    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    Ref<Material> material;  // none: the canvas's default

    RectTransform* rectTransform() const;
    // A graphic's object gets a RectTransform at once, as the engine requires.
    void Awake() override { rectTransform(); }
    // The nearest enabled canvas up the chain, or null.
    Canvas* canvas() const;

    // Whether a screen point hits this graphic: inside its rectangle and
    // accepted by every enabled ICanvasRaycastFilter on it and above it up
    // to its canvas (the event system does the same, without masks and
    // groups, which it checks on its walk). The camera defaults to the
    // canvas's event camera.
    bool Raycast(Vector2 screenPoint) const;
    bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
    // The filters' verdict alone.
    bool PassesRaycastFilters(Vector2 screenPoint, const Camera* eventCamera) const;

    // Builds the mesh; colours carry the graphic's colour.
    virtual void PopulateMesh(std::vector<UIVertex>& out) const;
    // The mesh as drawn: PopulateMesh, then every enabled IMeshModifier on
    // the object in component order.
    std::vector<UIVertex> GetMesh() const;

    // Layout sizes (the layout groups read them).
    virtual float preferredWidth() const { return 0; }
    virtual float preferredHeight() const { return 0; }

    void SetNativeSize();

  protected:
    static void AddQuad(std::vector<UIVertex>& out, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                        Color c);
};

// An image with alphaHitTestMinimumThreshold above 0 catches pointers only
// where its sprite's pixel under the pointer is at least that opaque (the
// mapping follows the drawing: simple, preserved aspect, sliced borders,
// tiles); above 1 it catches none. A texture without pixels in memory
// cannot be tested: the image then catches pointers everywhere, with one
// error.
class Image : public Graphic, public ICanvasRaycastFilter {
  public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    const char* TypeName() const override { return "Image"; }

    Ref<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount() const { return fillAmount_; }
    void set_fillAmount(float v);
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: the
    // starting edge (0 bottom, 1 right, 2 top, 3 left).
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;
    float alphaHitTestMinimumThreshold = 0;

    void PopulateMesh(std::vector<UIVertex>& out) const override;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;
    // The sprite pixel (texture coordinates, in pixels) drawn at a local
    // point of the rectangle, or none without a sprite.
    std::optional<Vector2> SpritePixelAt(Vector2 local) const;

    // A tiled image as it is drawn: each part of the rectangle repeats a part
    // of the sprite (texture pixels) at tile's size (canvas units) from the
    // part's lower left corner, cut at its far sides. A sprite pixel is
    // referencePixelsPerUnit / pixelsPerUnit canvas units. Without borders one
    // part; with borders the corners once, the edges repeated along their
    // length and the centre both ways (left out without fillCenter); borders
    // wider than the rectangle shrink in proportion, as sliced ones do.
    struct TilePart {
        Rect area;
        Rect source;
        Vector2 tile;
    };
    std::vector<TilePart> TiledParts() const;
    float preferredWidth() const override;
    float preferredHeight() const override;

  private:
    // The rectangle the sprite fills (narrowed by preserveAspect).
    Rect DrawingRect() const;
    float fillAmount_ = 1;
    mutable bool reportedUnreadable_ = false;
    void Sliced(std::vector<UIVertex>& out, const Rect& r) const;
    void Filled(std::vector<UIVertex>& out, const Rect& r) const;
    void Tiled(std::vector<UIVertex>& out) const;
};

class RawImage : public Graphic {
  public:
    const char* TypeName() const override { return "RawImage"; }
    Ref<Texture> texture;
    Rect uvRect{0, 0, 1, 1};
    void PopulateMesh(std::vector<UIVertex>& out) const override;
    float preferredWidth() const override;
    float preferredHeight() const override;
};

// Clips the graphics below it to its rectangle: they draw only inside it
// and catch no pointer outside it.
class RectMask2D : public Behaviour {
  public:
    const char* TypeName() const override { return "RectMask2D"; }
    // Insets from the edges: left, bottom, right, top.
    Vector4 padding{0, 0, 0, 0};
    RectTransform* rectTransform() const;
    // The clip rectangle on screen (axis-aligned bounds of the corners, seen
    // through the canvas's event camera).
    Rect ScreenRect() const;
};

}  // namespace engine
