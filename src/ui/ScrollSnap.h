#pragma once
// Scroll views that come to rest on a child or a page, and a pad that moves
// a handle to the pointer.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/RectTransform.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/UIEvent.h"

// lerp with t clamped to [0, 1].
float ZebLerp(float a, float b, float t);

// Centres the child nearest to the viewport's centre after a drag.
class ScrollRectCenterChild : public engine::Behaviour,
                              public engine::IBeginDragHandler,
                              public engine::IDragHandler,
                              public engine::IEndDragHandler {
  public:
    enum class ScrollDir { Horizontal = 0, Vertical = 1 };
    const char* TypeName() const override { return "ScrollRectCenterChild"; }

    ScrollDir Dir = ScrollDir::Vertical;
    float MoveToCenterSpeed = 10;
    int centerIndex = 0;
    int dragStartIndex = 0;
    std::function<void(int)> dbValueChangeFunc;

    // Computes the content positions that centre each active child; writes
    // the reason to the error log and leaves them empty when it cannot.
    void Init();
    void SetValueChangeFunc(std::function<void(int)> f) { dbValueChangeFunc = std::move(f); }
    void DOBeginDrag();
    void DOEndDrag();
    void CheckValueChange();
    engine::GameObject* CurCenterChildItem() const;
    const std::vector<float>& childrenPos() const { return childrenPos_; }
    bool isCentering() const { return isCentering_; }
    float targetPos() const { return targetPos_; }

    void OnBeginDrag(engine::PointerEventData&) override { DOBeginDrag(); }
    void OnDrag(engine::PointerEventData&) override {}
    void OnEndDrag(engine::PointerEventData&) override { DOEndDrag(); }
    void Update() override;

  private:
    float ContentCoord() const;
    bool isCentering_ = false;
    engine::Ref<engine::ScrollRect> scrollView_;
    engine::Ref<engine::RectTransform> content_;
    std::vector<float> childrenPos_;
    float targetPos_ = 0;
};

// Pages of an endlessly looping horizontal scroll view: one per active
// child of its content, eased to after each drag.
class PageView : public engine::Behaviour, public engine::IBeginDragHandler, public engine::IEndDragHandler {
  public:
    const char* TypeName() const override { return "PageView"; }

    engine::Ref<engine::ScrollRect> rect;
    std::vector<float> pages;
    float smooting = 8;
    float targethorizontal = 0;
    bool isDrag = false;
    float startime = 0;
    float delay = 0.1f;

    void Start() override;
    void Update() override;
    void OnBeginDrag(engine::PointerEventData&) override { isDrag = true; }
    void OnEndDrag(engine::PointerEventData&) override { EndDrag(); }
    void EndDrag();
};

// Moves its handle to the point pressed or dragged inside its own rectangle
// (clamped to it) and reports the point, relative to the pad's pivot. In
// screen space the pointer's pixel is the world point; otherwise the
// pointer is carried to the pad's depth through the interface camera.
class ZebScrollRectClick : public engine::Behaviour,
                           public engine::IPointerDownHandler,
                           public engine::IDragHandler {
  public:
    const char* TypeName() const override { return "ZebScrollRectClick"; }

    engine::Ref<engine::RectTransform> content;
    engine::UIEvent<engine::Vector2> onValueChanged;
    static constexpr const char* kCameraPath = "CanvasParent/UICanvas(Clone)/GuiCamera";
    bool isScreenSpace = true;
    // Found at kCameraPath when created; without one, the pad's own
    // canvas's camera is used.
    engine::Ref<engine::Camera> m_camera;
    // Minimum x, maximum x, minimum y, maximum y.
    float limitBounds[4] = {0, 0, 0, 0};
    engine::Vector3 contentPoint{0, 0, 0};
    engine::Vector3 screenPoint{0, 0, 0};

    void Awake() override;
    void OnPointerDown(engine::PointerEventData& e) override { Track(e.position); }
    void OnDrag(engine::PointerEventData& e) override { Track(e.position); }
    // The press or drag at a screen point.
    void Track(engine::Vector2 screen);
};
