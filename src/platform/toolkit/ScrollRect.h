#pragma once
// A scroll view: a content rectangle dragged and scrolled inside a
// viewport. Elastic movement lets the content overshoot and springs it
// back (elasticity: seconds to settle); clamped movement never leaves the
// viewport; unrestricted has no bounds. With inertia a released drag keeps
// its velocity, slowed by decelerationRate per second. normalizedPosition
// is (0,0) at the bottom left of the content and (1,1) at the top right.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/RectTransform.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/UIEvent.h"

namespace engine {

struct Bounds2 {
    Vector2 min{0, 0}, max{0, 0};
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
};

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    const char* TypeName() const override { return "ScrollRect"; }

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // the ScrollRect's own rectangle when unset
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    UIEvent<Vector2> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void set_velocity(Vector2 v) { velocity_ = FiniteOr0(v); }
    Vector2 normalizedPosition();
    void set_normalizedPosition(Vector2 v);
    float horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity_ = Vector2(0); }

    // Bounds of the viewport and of the content, in the viewport's space.
    Bounds2 viewBounds();
    Bounds2 contentBounds();

    void OnInitializePotentialDrag(PointerEventData&) override { velocity_ = Vector2(0); }
    void OnBeginDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void OnEndDrag(PointerEventData&) override;
    void OnScroll(PointerEventData&) override;
    void LateUpdate() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    RectTransform* View();
    void UpdateBounds();
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void SetNormalizedPosition(float value, int axis);
    void UpdateScrollbars();
    void Notify();

    Bounds2 view_, content_;
    Vector2 velocity_{0, 0};
    Vector2 pointerStart_{0, 0};
    Vector2 contentStart_{0, 0};
    Vector2 prevPosition_{0, 0};
    Bounds2 prevView_, prevContent_;
    bool dragging_ = false;
    int dragPointer_ = -2;
    void ConnectScrollbars();
    Ref<Scrollbar> connected_[2];
    UIEvent<float>::Id listeners_[2] = {0, 0};
    bool updatingBars_ = false;
};

// Smoothly moves toward a target (the engine's damped spring).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

}  // namespace engine
