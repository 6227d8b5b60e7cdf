#pragma once
// Canvas: the root of an interface tree. A root canvas in screen space
// covers the screen: its RectTransform is sized to the screen divided by the
// scale factor and scaled back, so world units are screen pixels (origin at
// the bottom left). Canvases draw and take pointers in order: overlay ones
// above camera ones, then by sort order, then by place in the hierarchy.
//
// A camera-space canvas with a worldCamera stands planeDistance in front
// of that camera, facing it, scaled so that one canvas unit times the scale
// factor still covers one screen pixel; pointers reach it along the
// camera's rays. Without a camera it is placed like an overlay (the engine
// does the same when worldCamera is unset); it still sorts below every
// overlay canvas. A world-space canvas is placed by its transform; its
// worldCamera, when set, is the camera its pointers come through.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/toolkit/RectTransform.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
  public:
    const char* TypeName() const override { return "Canvas"; }

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    float planeDistance = 100;
    Ref<Camera> worldCamera;
    // A nested canvas sorts on its own only with overrideSorting.
    bool overrideSorting = false;

    int sortingOrder() const { return sortingOrder_; }
    void set_sortingOrder(int v) { sortingOrder_ = v; }
    float scaleFactor() const { return scaleFactor_; }
    // Kept above zero: a zero or negative factor would fold the canvas away.
    void set_scaleFactor(float v);
    float referencePixelsPerUnit = 100;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The canvas this one sorts with: itself when root or overriding.
    bool SortsOnItsOwn() const { return isRootCanvas() || overrideSorting; }
    RectTransform* rectTransform() const;
    // The camera pointers reach this canvas through (the root canvas's
    // worldCamera when it is camera or world space and enabled), or null:
    // screen pixels are world units.
    Camera* eventCamera() const;
    // World point on this canvas's plane to screen pixels (x, y) and the
    // distance along the view (z); identity without an event camera.
    // Affine: exact on a plane facing the camera, as a root camera canvas is.
    Matrix4x4 WorldToScreenMatrix() const;

    // Sizes a root screen-space canvas to the screen (and places a camera
    // one in front of its camera).
    void FitToScreen();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Every enabled canvas that sorts on its own, topmost first.
    static std::vector<Canvas*> SortedCanvases();
    // Fits every root canvas to the screen (applying scalers) and, with
    // layout, runs the layout pass; the toolkit fits before pointers are
    // processed and fits and lays out before render.
    static void UpdateCanvases(bool layout = true);

  private:
    int sortingOrder_ = 0;
    float scaleFactor_ = 1;
};

// Sets the root canvas's scale factor from the screen size.
class CanvasScaler : public Behaviour {
  public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    const char* TypeName() const override { return "CanvasScaler"; }

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0: match width, 1: match height, between: a logarithmic blend.
    float matchWidthOrHeight = 0;
    float referencePixelsPerUnit = 100;

    // The factor for a screen of that size.
    float ComputeScaleFactor(Vector2 screen) const;
    void Apply();
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }
};

// Alpha, interactable and raycast blocking for a subtree. Groups nest:
// alphas multiply; a false anywhere up the chain wins, unless a group
// ignores its parents.
class CanvasGroup : public Behaviour {
  public:
    const char* TypeName() const override { return "CanvasGroup"; }

    float alpha() const { return alpha_; }
    void set_alpha(float v);
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

  private:
    float alpha_ = 1;
};

// The event camera of the nearest enabled canvas at or above a component
// (null: screen space), the camera its rectangles are hit through.
Camera* EventCameraOf(const Component& c);

// What the groups above (and on) an object say.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject& go);

}  // namespace engine
