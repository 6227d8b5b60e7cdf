#pragma once
// Pointer events that go on below an overlay. The toolkit delivers an event
// only to the topmost object under the pointer; these components let the
// objects beneath still react:
// - UITouchPass: an overlay that hands pointer and drag events to the first
//   object beneath that handles them, unless something beneath blocks.
// - PointerPassEvent: handles down, up and click and also hands them to the
//   first object beneath whose own components handle them.
// - UIPermeate: a full-screen catcher that, inside a script-set area, forwards
//   presses, releases, clicks and drag-exits to the button beneath and tells
//   scripts about presses and clicks inside and outside the area.
// "Beneath" is the toolkit's raycast at the event's position, nearest first.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/RectTransform.h"

namespace ZebFramework {

class UITouchPass : public engine::Behaviour,
                    public engine::IPointerClickHandler,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerEnterHandler,
                    public engine::ISelectHandler,
                    public engine::IDeselectHandler,
                    public engine::ISubmitHandler,
                    public engine::IMoveHandler,
                    public engine::IInitializePotentialDragHandler,
                    public engine::IBeginDragHandler,
                    public engine::IDragHandler,
                    public engine::IEndDragHandler,
                    public engine::IScrollHandler {
  public:
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    // Selection, submit and move carry no position to raycast from: they stop here.
    void OnSelect(engine::BaseEventData&) override {}
    void OnDeselect(engine::BaseEventData&) override {}
    void OnSubmit(engine::BaseEventData&) override {}
    void OnMove(engine::AxisEventData&) override {}
    void OnInitializePotentialDrag(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnScroll(engine::PointerEventData& e) override;

    engine::GameObject* dragTarget() const { return dragTarget_.get(); }

  private:
    template <class H, class F>
    engine::GameObject* Pass(engine::PointerEventData& e, F&& f);

    std::vector<engine::RaycastResult> result_;
    engine::Ref<engine::GameObject> dragTarget_;
};

class PointerPassEvent : public engine::Behaviour,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler,
                         public engine::IPointerClickHandler {
  public:
    bool hasPassedEvent = false;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;

  private:
    template <class H, class F>
    void Pass(engine::PointerEventData& e, F&& f);
};

class UIPermeate : public engine::Behaviour,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler,
                   public engine::IPointerClickHandler,
                   public engine::IPointerExitHandler,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
  public:
    using Callback = std::function<void()>;
    static constexpr const char* kCanvasPath = "CanvasParent/UICanvas(Clone)";

    // Taken when it starts from the canvas at kCanvasPath; without one the
    // area is seen through its own canvas's camera.
    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<engine::RectTransform> touchRect;
    engine::Ref<engine::Component> curBtn;
    bool isDragExit = false;
    Callback onPointerRectDown;
    Callback clickCallBack;
    Callback notClickCallBack;

    // Registered type names of the buttons a press is forwarded to, the
    // first found on an object winning.
    static inline std::vector<std::string> buttonTypes{"ButtonExtension", "ButtonBase"};

    void SetPermeateAreaWithRectTrf(engine::RectTransform* rect) {
        touchRect = rect;
        curBtn.reset();
    }
    void ClearPermeateArea() {
        touchRect.reset();
        curBtn.reset();
    }
    // The button beneath the event's position (not on the hit object itself), or null.
    engine::Component* GetPermeateBtn(const engine::PointerEventData& e) const;

    void Start() override;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData&) override {}
    void OnBeginDrag(engine::PointerEventData&) override {}
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData&) override {}

  private:
    bool InArea(const engine::PointerEventData& e) const;
};

}  // namespace ZebFramework
