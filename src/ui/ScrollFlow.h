#pragma once
// A vertical picker wheel over a cyclic range of whole numbers: one text
// item per value laid out along position, scale and opacity curves of a
// place value, wrapped around at both ends, eased to the middle after a
// drag, reporting the centred item's text.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Curves.h"
#include "platform/core/Ref.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/RectTransform.h"
#include "platform/toolkit/Text.h"

class UI_Control_ScrollFlow;

class UI_Control_ScrollFlow_Item : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "UI_Control_ScrollFlow_Item"; }

    engine::Ref<UI_Control_ScrollFlow> parent;
    engine::Ref<engine::RectTransform> rect;
    engine::Ref<engine::Text> txt;
    std::string text;
    float v = 0;
    engine::Vector3 p{0, 0, 0};
    float sv = 0;
    int ToMiddle = 0;
    int MaxFontSize = 32;
    engine::Color color{1, 1, 1, 1};
    float middleV = 30;
    bool isGOActive = true;

    void Init(UI_Control_ScrollFlow* wheel);
    void Drag(float value);
};

class UI_Control_ScrollFlow : public engine::Behaviour,
                              public engine::IBeginDragHandler,
                              public engine::IDragHandler,
                              public engine::IEndDragHandler {
  public:
    using Item = UI_Control_ScrollFlow_Item;
    const char* TypeName() const override { return "UI_Control_ScrollFlow"; }

    engine::Ref<engine::RectTransform> Rect;
    engine::Ref<engine::GameObject> ItemPre;
    float Height = 500;
    float MaxScale = 1;
    int StartValue = 0;
    int AddValue = 20;
    int MinNum = 1, MaxNum = 12;
    int CurrNum = 1;
    // Evaluated at place / 60; the defaults put place 30 in the middle.
    engine::AnimationCurve PositionCurve = engine::AnimationCurve::Linear(0, -0.5f, 1, 0.5f);
    engine::AnimationCurve ScaleCurve{{{0, 0.5f, 0, 0}, {0.5f, 1, 0, 0}, {1, 0.5f, 0, 0}}};
    engine::AnimationCurve ApaCurve{{{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}}};
    int _anim_speed = 1;
    int middleV = 30;
    int ItemCount = 0;
    std::vector<engine::Ref<Item>> Items;
    engine::Ref<Item> ItemUp, ItemDown, CurrentItem;
    int CurrentIndex = 0;
    int AnimStartIndex = 0;
    int minToMiddle = 50;
    int v = 0;
    bool _anim = false;
    float AddV = 0, Vk = 0, CurrentV = 0, Vtotal = 0, VT = 0;
    bool isRepairError = false;
    std::function<void(const std::string&)> dbValueChangeFunc;

    void Init();
    void Destroy();
    void SetValueChangeFunc(std::function<void(const std::string&)> f) { dbValueChangeFunc = std::move(f); }
    void Check(float value);
    Item* GetMaximumItem() const;
    Item* GetMinimumItem() const;
    void ToLaster(Item* item);
    void AnimToEnd(float k);
    void CheckValueChange();
    float GetPosition(float f) const { return PositionCurve.Evaluate(f) * Height; }
    float GetScale(float f) const { return ScaleCurve.Evaluate(f) * MaxScale; }
    float GetApa(float f) const { return ApaCurve.Evaluate(f); }

    // The drag steps with the pointer's vertical movement of the event.
    void BeginDrag(float dy);
    void Drag(float dy);
    void EndDrag();
    void OnBeginDrag(engine::PointerEventData& e) override { BeginDrag(e.delta.y); }
    void OnDrag(engine::PointerEventData& e) override { Drag(e.delta.y); }
    void OnEndDrag(engine::PointerEventData&) override { EndDrag(); }
    void Update() override;

  private:
    void DragAll(float value);
    void FindCurrent();
};
