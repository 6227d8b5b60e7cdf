/*
 * Declares the widgets that react to the pointer and to the selection: a common base that tracks
 * press, hover and selection, and a button, toggle, slider and scrollbar built on it. The event
 * system calls the On... handlers; they change private state through Set, which raises the
 * widget's event unless the caller asked for silence. Toggles and their group call each other, the
 * group holding the list and each toggle its own on flag. Slider and scrollbar share
 * SliderDirection to choose their axis and which end counts as zero.
 */
#pragma once
// Selectables: widgets that take pointers and the selection. A selectable
// is interactable when its own flag is set and no CanvasGroup above it says
// otherwise; a widget that is not interactable ignores pointers and keys.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/UIEvent.h"

namespace engine {

// Computed on demand from the flags and never stored, so it cannot fall out of step with them.
enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

// One colour per SelectionState, each multiplied with the graphic's own colour. A multiplier above
// 1 can brighten a dark graphic, up to the cap of 1 per channel.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
  public:
    const char* TypeName() const override { return "Selectable"; }

    bool interactable() const { return interactable_; }
    void set_interactable(bool v);
    bool IsInteractable() const;
    // When unset, OnEnable fills it with the Graphic found on the same object.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    SelectionState currentSelectionState() const;
    // The tint the state gives the target graphic (times its colour).
    Color currentTint() const;

    // Asks the event system for the selection; hasSelection_ changes only when OnSelect or
    // OnDeselect arrives.
    void Select();
    // The nearest interactable selectable in a direction, or null.
    Selectable* FindSelectable(Vector2 direction) const;
    // Lists just the active and enabled ones, interactable or not.
    static std::vector<Selectable*> allSelectables();

    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnSelect(BaseEventData&) override;
    void OnDeselect(BaseEventData&) override;
    void OnMove(AxisEventData&) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  protected:
    // Raw input facts, kept apart from whether the widget is interactable: hover is tracked even
    // while it is off. OnDisable clears all three.
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;

  private:
    bool interactable_ = true;
};

// Click and submit both end in Press, so pointer and keys obey the same checks.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  public:
    const char* TypeName() const override { return "Button"; }
    UIEvent<> onClick;
    void OnPointerClick(PointerEventData&) override;
    void OnSubmit(BaseEventData&) override;
    // Clicks it as a pointer would (when active and interactable).
    void Press();
};

class ToggleGroup;

// While active and enabled, a toggle with a group lets the group rule on each change: turning on
// switches the others off, and turning off may be refused. An inactive toggle changes freely.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  public:
    const char* TypeName() const override { return "Toggle"; }
    bool isOn() const { return isOn_; }
    void set_isOn(bool v) { Set(v, true); }
    void SetIsOnWithoutNotify(bool v) { Set(v, false); }
    ToggleGroup* group() const { return group_.get(); }
    void set_group(ToggleGroup* g);
    // Shown while on (its enabled flag follows isOn).
    Ref<Graphic> graphic;
    // Raised after the graphic is updated, with the new state.
    UIEvent<bool> onValueChanged;

    void OnPointerClick(PointerEventData&) override;
    void OnSubmit(BaseEventData&) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void Set(bool v, bool notify);
    void InternalToggle();
    bool isOn_ = true;
    Ref<ToggleGroup> group_;
};

// Keeps at most one of its registered toggles on by switching the others off when one goes on.
// Toggles add and remove themselves as they are enabled and disabled, so inactive ones do not
// count.
class ToggleGroup : public Behaviour {
  public:
    const char* TypeName() const override { return "ToggleGroup"; }
    // Raised to true for a moment while the group itself switches toggles off, then put back; a
    // listener called in between reads true.
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* toggle, bool notify = true);
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);
    // With switching off not allowed, one toggle stays on.
    void EnsureValidState();

  private:
    // In order of registration; entries can go null, so each reader checks before use.
    std::vector<Ref<Toggle>> toggles_;
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  public:
    const char* TypeName() const override { return "Slider"; }
    float minValue() const { return minValue_; }
    void set_minValue(float v);
    float maxValue() const { return maxValue_; }
    void set_maxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void set_wholeNumbers(bool v);
    float value() const { return value_; }
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void set_normalizedValue(float v);
    SliderDirection direction = SliderDirection::LeftToRight;
    // The slider drives the anchors of the fill and the handle along its axis; either may be
    // unset.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    UIEvent<float> onValueChanged;

    void OnPointerDown(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    // Without a threshold the value follows the pointer from the first movement, as it already
    // jumped there on the press.
    void OnInitializePotentialDrag(PointerEventData& d) override { d.useDragThreshold = false; }
    void OnMove(AxisEventData&) override;
    void UpdateVisuals();

  private:
    void Set(float v, bool notify);
    void UpdateDrag(const PointerEventData& d);
    float Clamp(float v) const;
    // Invariant: minValue_ <= maxValue_. Setting one bound past the other moves both.
    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
};

class Scrollbar : public Selectable,
                  public IDragHandler,
                  public IBeginDragHandler,
                  public IInitializePotentialDragHandler {
  public:
    const char* TypeName() const override { return "Scrollbar"; }
    float value() const { return value_; }
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The handle's share of the bar, 0..1.
    float size() const { return size_; }
    void set_size(float v);
    // 0: continuous; otherwise the value snaps to that many positions.
    int numberOfSteps() const { return numberOfSteps_; }
    void set_numberOfSteps(int v);
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> handleRect;
    UIEvent<float> onValueChanged;

    void OnPointerDown(PointerEventData&) override;
    void OnBeginDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void OnInitializePotentialDrag(PointerEventData& d) override { d.useDragThreshold = false; }
    void OnMove(AxisEventData&) override;
    void UpdateVisuals();

  private:
    void Set(float v, bool notify);
    // The rectangle the handle slides in: its parent, or the bar itself without a handle. Null
    // when that is not a RectTransform.
    RectTransform* Area() const;
    bool Reversed() const {
        return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    }
    // The bool converts to an index into Vector2: 0 for x, 1 for y.
    int Axis() const {
        return direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    }
    float value_ = 0, size_ = 0.2f;
    int numberOfSteps_ = 0;
    // From the handle's centre to the point where it was pressed. OnDrag subtracts it, so the
    // handle does not jump under the pointer.
    Vector2 grabOffset_{0, 0};
};

}  // namespace engine
