/*
 * Lays out a number wheel by place values: an item's place, divided by 60, is looked up in the
 * wheel's curves for position, size and opacity. Init builds the items the other steps work on. A
 * drag and an easing frame run the same steps in order: shift the places, find the item nearest
 * the middle, wrap items past one end round to the other, reset the search distance. EndDrag
 * starts the easing and Update carries it on; the value callback fires when the wheel rests on
 * another item than at the drag's start.
 */
#include "ui/ScrollFlow.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

using namespace engine;

// Must run after the item's text is set: it copies the text that the value callback later reports,
// and the colour whose alpha Drag overwrites.
void UI_Control_ScrollFlow_Item::Init(UI_Control_ScrollFlow* wheel) {
    rect = dynamic_cast<RectTransform*>(transform());
    txt = gameObject()->GetComponent<Text>();
    parent = wheel;
    if (txt) {
        color = txt->color;
        text = txt->text();
    }
    middleV = 30;
}

void UI_Control_ScrollFlow_Item::Drag(float value) {
    v += value;
    float f = v / 60;
    if (!parent) return;
    if (rect) {
        Vector2 a = rect->anchoredPosition();
        // The local y through the anchored position, which the rectangle keeps.
        a.y += parent->GetPosition(f) - rect->localPosition().y;
        rect->set_anchoredPosition(a);
        p = rect->localPosition();
    }
    color.a = parent->GetApa(f);
    sv = parent->GetScale(f);
    if (txt) {
        txt->color = color;
        txt->set_fontSize(static_cast<int>(sv * MaxFontSize));
    }
    // Places from -10 to 70 are shown. Beyond them the object is switched off, yet its place still
    // moves because the wheel calls Drag directly.
    isGOActive = !(v > 70 || v < -10);
    if (gameObject()->activeSelf() != isGOActive) gameObject()->SetActive(isGOActive);
    ToMiddle = static_cast<int>(std::abs(v - middleV));
}

void UI_Control_ScrollFlow::Init() {
    isRepairError = false;
    ItemCount = MaxNum - MinNum + 1;
    Transform* under = Rect ? static_cast<Transform*>(Rect.get()) : transform();
    for (int i = 0; i < ItemCount && ItemPre; ++i) {
        GameObject* go = Instantiate(ItemPre.get(), under);
        go->SetActive(true);
        auto* item = go->GetComponent<Item>();
        if (!item) continue;
        // With 12 values and CurrNum 1, item 9 gets 1 + 9 + 3 = 13, wrapped to 1, at place 20 *
        // (11 - 9) = 40; item 10 gets 2 at place 20. Both are 10 from the middle, and the strict
        // comparison below keeps the first, so CurrNum starts as the current item.
        int num = CurrNum + i + 3;
        while (num > MaxNum) num -= ItemCount;
        std::string shown = (num <= 9 ? "0" : "") + std::to_string(num);
        if (auto* t = go->GetComponent<Text>()) t->set_text(shown);
        go->set_name(std::to_string(num));
        Items.push_back(item);
        item->Init(this);
        item->Drag(float(StartValue + AddValue * (ItemCount - 1 - i)));
        if (item->ToMiddle < minToMiddle) {
            minToMiddle = item->ToMiddle;
            CurrentItem = item;
            CurrentIndex = static_cast<int>(Items.size()) - 1;
        }
    }
    minToMiddle = 100;
    ItemDown = Items.empty() ? nullptr : Items.back();
    ItemUp = Items.empty() ? nullptr : Items.front();
}

void UI_Control_ScrollFlow::Destroy() {
    // Qualified because this method's own name hides the toolkit's function.
    for (Transform* t : transform()->children()) engine::Destroy(t->gameObject());
    Items.clear();
    ItemUp = ItemDown = CurrentItem = nullptr;
}

void UI_Control_ScrollFlow::DragAll(float value) {
    for (auto& item : Items)
        if (item) item->Drag(value);
}

void UI_Control_ScrollFlow::FindCurrent() {
    for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
        Item* item = Items[i].get();
        // Strictly less, so the earlier item wins a tie. Callers put minToMiddle back to 100
        // afterwards, or the old best would block the next search.
        if (item && item->ToMiddle < minToMiddle) {
            minToMiddle = item->ToMiddle;
            CurrentItem = item;
            CurrentIndex = i;
        }
    }
}

void UI_Control_ScrollFlow::BeginDrag(float dy) {
    AnimStartIndex = CurrentIndex;
    _anim = false;
    isRepairError = true;
    v = static_cast<int>(dy * 100 / Height);
}

void UI_Control_ScrollFlow::Drag(float dy) {
    if (_anim) {
        minToMiddle = 100;
        return;
    }
    v = static_cast<int>(dy * 100 / Height);
    // Keeps slow drags moving: with Height 500, a dy of 2 gives 0.4, which is cut to 0 and then
    // raised to 1.
    if (v == 0 && dy != 0) v = dy > 0 ? 1 : -1;
    if (v != 0) DragAll(float(v));
    FindCurrent();
    Check(float(v));
    minToMiddle = 100;
}

// Changes places only; the rectangles follow at the next Drag. Downward example: places 220 to 0
// moved by -6 run from 214 to -6, so the item at -6 has passed -5 and gets 214 + 20 = 234. Several
// items are taken outermost first, which keeps the numbers in cyclic order. Items itself is not
// reordered, so CurrentIndex stays valid.
void UI_Control_ScrollFlow::Check(float value) {
    if (value < 0) {
        std::vector<Item*> low;  // ascending by place; equal places keep their order
        for (auto& r : Items) {
            Item* item = r.get();
            if (!item || item->v >= -5) continue;
            auto at = low.begin();
            while (at != low.end() && (*at)->v <= item->v) ++at;
            low.insert(at, item);
        }
        if (low.empty() || !ItemUp) return;
        float place = ItemUp->v;
        for (Item* item : low) item->v = place = place + AddValue;
        ItemDown = GetMinimumItem();
        ItemUp = GetMaximumItem();
    } else if (value > 0) {
        std::vector<Item*> high;  // descending by place
        for (auto r = Items.rbegin(); r != Items.rend(); ++r) {
            Item* item = r->get();
            if (!item || item->v <= 65) continue;
            auto at = high.begin();
            while (at != high.end() && (*at)->v >= item->v) ++at;
            high.insert(at, item);
        }
        if (high.empty() || !ItemDown) return;
        float place = ItemDown->v;
        for (Item* item : high) item->v = place = place - AddValue;
        ItemUp = GetMaximumItem();
        ItemDown = GetMinimumItem();
    }
}

UI_Control_ScrollFlow_Item* UI_Control_ScrollFlow::GetMinimumItem() const {
    Item* best = nullptr;
    float m = 999;
    for (auto& r : Items)
        if (r && r->v <= m) {
            m = r->v;
            best = r.get();
        }
    return best;
}

UI_Control_ScrollFlow_Item* UI_Control_ScrollFlow::GetMaximumItem() const {
    Item* best = Items.empty() ? nullptr : Items.front().get();
    float m = 0;
    for (auto& r : Items)
        if (r && r->v >= m) {
            m = r->v;
            best = r.get();
        }
    return best;
}

void UI_Control_ScrollFlow::ToLaster(Item* item) {
    if (!item || Items.empty()) return;
    float last = Items.back() ? Items.back()->v : 0;
    item->v = last + AddValue;
    std::erase_if(Items, [item](const Ref<Item>& r) { return r.get() == item; });
    Items.push_back(item);
}

void UI_Control_ScrollFlow::EndDrag() {
    if (!_anim && CurrentIndex >= 0 && CurrentIndex < static_cast<int>(Items.size()) && Items[CurrentIndex])
        AnimToEnd(float(middleV - static_cast<int>(Items[CurrentIndex]->v)));
    isRepairError = false;
}

void UI_Control_ScrollFlow::AnimToEnd(float k) {
    AddV = k;
    if (k == 0) {
        CheckValueChange();
        return;
    }
    Vk = k > 0 ? float(AddValue) : -float(AddValue);
    Vtotal = 0;
    _anim = true;
}

void UI_Control_ScrollFlow::CheckValueChange() {
    // Easing steps call this too; the _anim test holds the report back until the last one.
    if (!_anim && CurrentIndex != AnimStartIndex && dbValueChangeFunc && CurrentItem)
        dbValueChangeFunc(CurrentItem->text);
}

void UI_Control_ScrollFlow::Update() {
    if (_anim) {
        CurrentV = Vk * Time::deltaTime() * float(_anim_speed);
        VT = Vtotal + CurrentV;
        // The last step is cut to land on the goal: with AddV -7, Vtotal -6.8 and a step of -0.4,
        // only -0.2 is moved.
        if ((Vk > 0 && VT >= AddV) || (Vk < 0 && VT <= AddV)) {
            CurrentV = AddV - Vtotal;
            _anim = false;
        }
        if (CurrentV == 0) return;
        DragAll(CurrentV);
        FindCurrent();
        Check(CurrentV);
        minToMiddle = 100;
        Vtotal = VT;
        CheckValueChange();
    }
    // Runs at most once after Init or the end of a drag: if the current item's rectangle is off
    // its place, adding 0 lays the items out again.
    if (!isRepairError && CurrentItem && CurrentItem->rect &&
        CurrentItem->rect->localPosition().y != GetPosition(CurrentItem->v / 60)) {
        isRepairError = true;
        DragAll(0);
    }
}
