/*
 * Turns pointer, selection and move events into widget state: press and hover flags, exclusive
 * toggles, and the values of sliders and scrollbars. Enabled widgets share one list, which
 * directional navigation searches. The value setters of toggles, sliders and scrollbars funnel
 * into a private Set that returns early when nothing changes and updates the visuals before it
 * tells listeners. Geometry runs both ways: UpdateVisuals writes a value into anchors, and the
 * drag code turns a screen point back into a value along the same axis. Overriding handlers call
 * the Selectable one where they still need its effect.
 */
#include "platform/toolkit/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/toolkit/Canvas.h"

namespace engine {

namespace {
// Built on first use, so a widget enabled during start-up finds it ready. Entries stand in the
// order of their last enabling; null refs may linger until the next enable or disable purges them.
std::vector<Ref<Selectable>>& AllSelectables() {
    static std::vector<Ref<Selectable>> all;
    return all;
}

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Alpha is scaled like the colour channels, and results are capped at 1. With m = 2, 0.8 * 1 * 2 =
// 1.6 becomes 1, while 0.3 * 1 * 2 stays 0.6.
Color Mul(Color a, Color b, float m) {
    return {std::min(1.0f, a.r * b.r * m), std::min(1.0f, a.g * b.g * m), std::min(1.0f, a.b * b.b * m),
            std::min(1.0f, a.a * b.a * m)};
}

// The pointer in the rectangle's normalised space along an axis; false
// when the plane is edge-on.
bool NormalisedOnAxis(const RectTransform& area, Vector2 screen, int axis, float& out) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(area, screen, EventCameraOf(area), local)) return false;
    Rect r = area.rect();
    float size = axis == 0 ? r.width : r.height;
    // The negated test also rejects NaN, so the division below has a positive size. With r.x = -50
    // and a width of 200, a local x of 0 gives 50 / 200 = 0.25.
    if (!(size > 0)) return false;
    out = std::clamp((local[axis] - (axis == 0 ? r.x : r.y)) / size, 0.0f, 1.0f);
    return true;
}
}  // namespace

// ---- Selectable ----

void Selectable::set_interactable(bool v) {
    interactable_ = v;
    // A widget switched off gives up the selection if it holds it; switching it on again does not
    // bring the selection back.
    if (!v)
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
}

bool Selectable::IsInteractable() const {
    return interactable_ && gameObject() && GroupStateOf(*gameObject()).interactable;
}

// The order of the tests is the priority. A press counts only while the pointer is inside, so
// dragging off the held widget drops the pressed look and coming back restores it. Selected hides
// Highlighted.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Selectable::currentTint() const {
    const Color* c = &colors.normalColor;
    switch (currentSelectionState()) {
        case SelectionState::Highlighted:
            c = &colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = &colors.pressedColor;
            break;
        case SelectionState::Selected:
            c = &colors.selectedColor;
            break;
        case SelectionState::Disabled:
            c = &colors.disabledColor;
            break;
        default:
            break;
    }
    // Without a target graphic the base is white, so the state colour and the multiplier alone
    // decide the tint.
    Color base = targetGraphic ? targetGraphic->color : Color{1, 1, 1, 1};
    return Mul(base, *c, colors.colorMultiplier);
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // A request made while the event system is already changing the selection is dropped, not
    // queued.
    if (es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject());
}

// Builds a fresh list of raw pointers, so callers can enable or disable widgets while walking it,
// but should not store it beyond the life of the widgets.
std::vector<Selectable*> Selectable::allSelectables() {
    std::vector<Selectable*> out;
    for (auto& r : AllSelectables())
        if (r && r->isActiveAndEnabled()) out.push_back(r.get());
    return out;
}

// The nearest by distance, among those whose centre lies within 90 degrees
// of the direction, preferring the most aligned.
Selectable* Selectable::FindSelectable(Vector2 direction) const {
    if (glm::length(direction) < 1e-6f) return nullptr;
    direction = glm::normalize(direction);
    Vector2 from(transform()->position());
    Selectable* best = nullptr;
    float bestScore = -1;
    for (Selectable* s : allSelectables()) {
        if (s == this || !s->IsInteractable()) continue;
        Vector2 to = Vector2(s->transform()->position()) - from;
        float along = glm::dot(direction, to);
        if (along <= 0) continue;
        // This is the cosine of the angle divided by the distance, so near and aligned both raise
        // it. Going right, a widget at offset (10, 0) scores 10 / 100 = 0.1 and one at (10, 10)
        // scores 10 / 200 = 0.05. A widget at the same position has along = 0 and was skipped
        // above, which keeps the divisor from being zero.
        float score = along / glm::dot(to, to);
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    Select();
    pointerDown_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) {
    // Cleared without asking IsInteractable, so a widget disabled in the middle of a press does
    // not stay down.
    pointerDown_ = false;
}
void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
}
void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
}
void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
}
void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
}
void Selectable::OnMove(AxisEventData& d) {
    // With no neighbour that way the event is left unused and the selection stays where it is.
    if (Selectable* next = FindSelectable(d.moveVector)) {
        next->Select();
        d.Use();
    }
}

void Selectable::Awake() {
    if (GameObject* go = gameObject(); go && !dynamic_cast<RectTransform*>(go->transform()))
        go->AddComponent<RectTransform>();
}

void Selectable::OnEnable() {
    // Removing this widget before adding it keeps it in the list once, however often it is
    // enabled, and moves it to the end.
    std::erase_if(AllSelectables(), [this](const Ref<Selectable>& r) { return !r || r.get() == this; });
    AllSelectables().emplace_back(this);
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    std::erase_if(AllSelectables(), [this](const Ref<Selectable>& r) { return !r || r.get() == this; });
    // The matching exit, up or deselect event may not reach a disabled widget, so the flags are
    // reset here; otherwise it could come back looking pressed.
    pointerDown_ = pointerInside_ = hasSelection_ = false;
}

// ---- Button ----

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}
void Button::OnPointerClick(PointerEventData&) {
    Press();
}
void Button::OnSubmit(BaseEventData&) {
    Press();
}

// ---- Toggle ----

void Toggle::Set(bool v, bool notify) {
    if (isOn_ == v) return;
    // Stored before the group is asked, because AnyTogglesOn must see the new value. When B goes
    // on while A is on, the group first turns A off, with A's own event, and only then does B's
    // event fire.
    isOn_ = v;
    if (ToggleGroup* g = group_.get(); g && isActiveAndEnabled()) {
        if (isOn_) {
            g->NotifyToggleOn(this, notify);
        } else if (!g->allowSwitchOff && !g->AnyTogglesOn()) {
            // Returning here skips the graphic and the event, so listeners never hear of the
            // refused change.
            isOn_ = true;  // the group keeps one on
            return;
        }
    }
    if (Graphic* gr = graphic.get()) gr->set_enabled(isOn_);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::set_group(ToggleGroup* g) {
    // Leaves the old group before the new one is stored. An inactive toggle only remembers the
    // group; OnEnable registers it later.
    if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
    group_ = g;
    if (g && isActiveAndEnabled()) {
        g->RegisterToggle(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
}

void Toggle::InternalToggle() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    set_isOn(!isOn_);
}
void Toggle::OnPointerClick(PointerEventData&) {
    InternalToggle();
}
void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}
void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.get()) {
        g->RegisterToggle(this);
        // Enabling turns the other toggles off without events, unlike joining through set_group,
        // which does notify.
        if (isOn_) g->NotifyToggleOn(this, false);
    }
    if (Graphic* gr = graphic.get()) gr->set_enabled(isOn_);
}
void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}
void Toggle::OnDestroy() {
    // Harmless when OnDisable has already unregistered it, since removing an absent toggle does
    // nothing.
    if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

void ToggleGroup::RegisterToggle(Toggle* t) {
    // Both set_group and OnEnable register, so a toggle already present is not added twice.
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}
void ToggleGroup::UnregisterToggle(Toggle* t) {
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}
void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
    // Listeners run inside this loop and may register or unregister toggles, which would
    // invalidate iterators into toggles_. The copy keeps the walk valid.
    auto copy = toggles_;
    for (auto& r : copy) {
        Toggle* t = r.get();
        if (!t || t == toggle || !t->isOn()) continue;
        bool keep = allowSwitchOff;
        allowSwitchOff = true;  // turning others off must not bounce
        if (notify)
            t->set_isOn(false);
        else
            t->SetIsOnWithoutNotify(false);
        allowSwitchOff = keep;
    }
}
bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& r) { return r && r->isOn(); });
}
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}
void ToggleGroup::SetAllTogglesOff(bool notify) {
    // Lifting the rule for the whole loop lets the last toggle go off too, so none may be on
    // afterwards even in a group that forbids it. EnsureValidState can turn one back on.
    bool keep = allowSwitchOff;
    allowSwitchOff = true;
    auto copy = toggles_;
    for (auto& r : copy)
        if (Toggle* t = r.get()) notify ? t->set_isOn(false) : t->SetIsOnWithoutNotify(false);
    allowSwitchOff = keep;
}
void ToggleGroup::EnsureValidState() {
    // Picks the toggle registered first, and turns it on with its event.
    if (allowSwitchOff || AnyTogglesOn() || toggles_.empty()) return;
    if (Toggle* t = toggles_.front().get()) t->set_isOn(true);
}

// ---- Slider ----

float Slider::Clamp(float v) const {
    // NaN or infinity falls back to the current value. std::clamp needs min <= max, which the two
    // range setters keep by pushing the other bound along. Rounding comes last: 2.5 becomes 3.
    v = std::clamp(Finite(v, value_), minValue_, maxValue_);
    return wholeNumbers_ ? std::round(v) : v;
}
void Slider::set_minValue(float v) {
    minValue_ = Finite(v, minValue_);
    // Raising the minimum past the maximum drags the maximum with it: from 0..1, a minimum of 5
    // gives 5..5 and a value of 5.
    if (maxValue_ < minValue_) maxValue_ = minValue_;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::set_maxValue(float v) {
    maxValue_ = Finite(v, maxValue_);
    if (minValue_ > maxValue_) minValue_ = maxValue_;
    Set(value_, true);
    // Needed even when the value did not change, since its share of the range did: 5 in 0..10 sits
    // at 0.5, but at 0.25 once the maximum is 20.
    UpdateVisuals();
}
void Slider::set_wholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
}
float Slider::normalizedValue() const {
    // An empty range would divide by zero, so it reads as 0.
    return maxValue_ == minValue_ ? 0 : (value_ - minValue_) / (maxValue_ - minValue_);
}
void Slider::set_normalizedValue(float v) {
    set_value(minValue_ + (maxValue_ - minValue_) * std::clamp(Finite(v, 0), 0.0f, 1.0f));
}
void Slider::Set(float v, bool notify) {
    float next = Clamp(v);
    // Compared after limiting, so pushing past an end raises no further events, and a listener
    // that writes the same value back does not loop.
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // The fill stretches from its starting edge and the handle's two anchors meet in one point.
    // For 3 in 0..10 the fill spans 0..0.3 with the handle at 0.3; reversed, the fill spans 0.7..1
    // with the handle at 0.7. Anchors on the other axis are kept.
    float n = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Vector2 amin = fill->anchorMin(), amax = fill->anchorMax();
        if (reversed) {
            amin[axis] = 1 - n;
            amax[axis] = 1;
        } else {
            amin[axis] = 0;
            amax[axis] = n;
        }
        fill->set_anchorMin(amin);
        fill->set_anchorMax(amax);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 amin = handle->anchorMin(), amax = handle->anchorMax();
        amin[axis] = amax[axis] = reversed ? 1 - n : n;
        handle->set_anchorMin(amin);
        handle->set_anchorMax(amax);
    }
}

void Slider::UpdateDrag(const PointerEventData& d) {
    // Anchors are fractions of the parent, so the pointer is measured in the handle's parent, then
    // the fill's, and only then in the slider's own rectangle.
    RectTransform* area = nullptr;
    if (handleRect && dynamic_cast<RectTransform*>(handleRect->parent()))
        area = static_cast<RectTransform*>(handleRect->parent());
    else if (fillRect && dynamic_cast<RectTransform*>(fillRect->parent()))
        area = static_cast<RectTransform*>(fillRect->parent());
    else
        area = dynamic_cast<RectTransform*>(transform());
    if (!area) return;
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    float n = 0;
    if (!NormalisedOnAxis(*area, d.position, axis, n)) return;
    set_normalizedValue(reversed ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& d) {
    if (!IsInteractable()) return;
    Selectable::OnPointerDown(d);
    UpdateDrag(d);
}
void Slider::OnDrag(PointerEventData& d) {
    if (!IsInteractable()) return;
    UpdateDrag(d);
}
void Slider::OnMove(AxisEventData& d) {
    if (!IsInteractable()) return Selectable::OnMove(d);
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    float along = d.moveVector[axis];
    // A move across the slider's axis is left to navigation, so the selection can leave it that
    // way.
    if (along == 0) return Selectable::OnMove(d);
    float step = wholeNumbers_ ? 1 : (maxValue_ - minValue_) * 0.1f;
    set_value(value_ + (reversed ? -along : along) * step);
    // Used even when the value is already at its end, so a move along the axis does not jump to
    // another widget.
    d.Use();
}

// ---- Scrollbar ----

void Scrollbar::set_size(float v) {
    size_ = std::clamp(Finite(v, size_), 0.0f, 1.0f);
    UpdateVisuals();
}
void Scrollbar::set_numberOfSteps(int v) {
    numberOfSteps_ = std::max(0, v);
    Set(value_, true);
}
void Scrollbar::Set(float v, bool notify) {
    float next = std::clamp(Finite(v, value_), 0.0f, 1.0f);
    // With 5 steps the positions are 0, 0.25, 0.5, 0.75 and 1: 0.6 * 4 = 2.4 rounds to 2, giving
    // 0.5. A count of 1 would divide by zero, so it stays continuous like 0.
    if (numberOfSteps_ > 1) next = std::round(next * (numberOfSteps_ - 1)) / (numberOfSteps_ - 1);
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

RectTransform* Scrollbar::Area() const {
    if (handleRect) return dynamic_cast<RectTransform*>(handleRect->parent());
    return dynamic_cast<RectTransform*>(transform());
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.get();
    if (!handle) return;
    int axis = Axis();
    // The handle travels only over the part of the bar it does not cover. Value 0.25 with size 0.2
    // starts at 0.2 and ends at 0.4; reversed it starts at 1 - 0.2 - 0.2 = 0.6.
    float start = value_ * (1 - size_);
    if (Reversed()) start = 1 - size_ - start;
    Vector2 amin = handle->anchorMin(), amax = handle->anchorMax();
    amin[axis] = start;
    amax[axis] = start + size_;
    handle->set_anchorMin(amin);
    handle->set_anchorMax(amax);
}

// A press on the handle grabs it where it was pressed; a press beside it
// pages one handle's size toward the pointer.
void Scrollbar::OnPointerDown(PointerEventData& d) {
    if (!IsInteractable()) return;
    Selectable::OnPointerDown(d);
    // Reset first, so a drag that begins beside the handle centres the handle on the pointer
    // instead of using an older grab.
    grabOffset_ = Vector2(0);
    RectTransform* handle = handleRect.get();
    if (!handle) return;
    if (RectangleContainsScreenPoint(*handle, d.position, EventCameraOf(*this))) {
        Vector2 local;
        if (!ScreenPointToLocalPointInRectangle(*handle, d.position, EventCameraOf(*this), local)) return;
        Rect r = handle->rect();
        grabOffset_ = local - Vector2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        return;
    }
    RectTransform* area = Area();
    float n = 0;
    if (!area || !NormalisedOnAxis(*area, d.position, Axis(), n)) return;
    float start = value_ * (1 - size_);
    if (Reversed()) start = 1 - size_ - start;
    // A press past the handle raises the value, or lowers it when reversed. With value 0.5 and
    // size 0.2 the handle covers 0.4..0.6, so a press at 0.9 moves the value to 0.7. A handle of
    // size 0 pages by 0.1.
    bool after = n > start + size_;
    float page = size_ > 0 ? size_ : 0.1f;
    set_value(value_ + ((after != Reversed()) ? page : -page));
}

void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& d) {
    if (!IsInteractable()) return;
    RectTransform* area = Area();
    if (!area) return;
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(*area, d.position, EventCameraOf(*this), local)) return;
    int axis = Axis();
    Rect r = area->rect();
    // The distance the handle's centre can travel. For a 100 wide bar starting at -50 with size
    // 0.2, that is 80, beginning at -40, so a centre at 0 gives 40 / 80 = 0.5. A handle that fills
    // the bar has nowhere to go and the drag is ignored.
    float length = (axis == 0 ? r.width : r.height) * (1 - size_);
    if (!(length > 0)) return;
    float handleCentre = local[axis] - grabOffset_[axis];
    float min = (axis == 0 ? r.x : r.y) + (axis == 0 ? r.width : r.height) * size_ * 0.5f;
    float v = (handleCentre - min) / length;
    set_value(Reversed() ? 1 - v : v);
}

void Scrollbar::OnMove(AxisEventData& d) {
    float along = d.moveVector[Axis()];
    if (!IsInteractable() || along == 0) return Selectable::OnMove(d);
    // One snap position per move when stepped (0.25 with 5 steps), otherwise a tenth of the bar.
    float step = numberOfSteps_ > 1 ? 1.0f / (numberOfSteps_ - 1) : 0.1f;
    set_value(value_ + (Reversed() ? -along : along) * step);
    d.Use();
}

}  // namespace engine
