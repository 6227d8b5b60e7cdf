#pragma once
// A Transform kind for interface objects: a rectangle placed relative to the
// parent's rectangle by anchors (normalised corners in the parent), a pivot,
// a size delta and an anchored position. Adding a RectTransform to an object
// replaces its Transform in place.
//
// Coordinates: x right, y up, in the parent's local units; a screen space
// canvas makes world units screen pixels with the origin at the bottom left.
// The anchored position is the stored truth; the local position follows it,
// and children are placed again whenever this rectangle changes.
#include <array>

#include "platform/core/Math.h"
#include "platform/core/Transform.h"

namespace engine {

class Camera;

class RectTransform : public Transform {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    const char* TypeName() const override { return "RectTransform"; }

    Vector2 anchorMin() const { return anchorMin_; }
    void set_anchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void set_anchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void set_pivot(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void set_sizeDelta(Vector2 v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void set_anchoredPosition(Vector2 v);
    // Offsets of the lower left and upper right corners from their anchors.
    Vector2 offsetMin() const;
    void set_offsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void set_offsetMax(Vector2 v);

    // The rectangle in local space (relative to the pivot).
    Rect rect() const;
    // Lower left, upper left, upper right, lower right, in world space.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;
    // Sets the size along an axis by changing sizeDelta (anchors kept).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors both ends to one parent edge, then places and sizes.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Parent's rectangle (zero at the origin when the parent is no RectTransform).
    Rect ParentRect() const;
    // The rectangle this would have in a parent rectangle of that size (walks
    // over a tree pass the parent's rect down instead of recomputing it).
    Rect RectIn(const Rect& parent) const;
    // The local pose as a matrix (parent space from local space).
    Matrix4x4 LocalMatrix() const;

    // Re-places this transform and its children after the parent's rectangle
    // changed. The setters and re-parenting call it; a driver (canvas, layout)
    // after editing values directly does too.
    void Rebuild();

    // Counts changes of the computed rectangle (size or position in parent).
    unsigned rectVersion() const { return rectVersion_; }

  protected:
    void OnTransformChanged() override;

  private:
    Vector2 AnchorReference(const Rect& parent) const;
    void PlaceFromAnchored();
    void RectChanged();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Vector2 anchoredPosition_{0, 0};
    Rect lastRect_{};
    bool placing_ = false;
    unsigned rectVersion_ = 0;
};

// Finite values only: a NaN or infinite component becomes 0 (interface
// values come from scripts and layouts; one NaN must not poison a tree).
Vector2 FiniteOr0(Vector2 v);

// Screen point to the local point of a rectangle's plane, along the
// camera's ray through the pixel (without a camera, screen space: the ray
// runs along +z through the pixel). False when the plane is edge-on or lies
// behind the camera.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector2& local);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                  const Camera* cam = nullptr);

}  // namespace engine
