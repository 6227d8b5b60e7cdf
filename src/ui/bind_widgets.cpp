// Script exposure of the scroll, colour, wheel and small widgets, under the
// names the scripts know.
#include "ui/bind_widgets.h"

#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "ui/ColorPicker.h"
#include "ui/DebugWidgets.h"
#include "ui/Decorations.h"
#include "ui/JoystickWidgets.h"
#include "ui/ScrollFlow.h"
#include "ui/ScrollSnap.h"
#include "ui/SmallWidgets.h"
#include "ui/WorldButton.h"

namespace ZebFramework {

using engine::Behaviour;
using engine::lua::Binder;
using engine::lua::LuaFunction;

void RegisterWidgetTypes() {
    auto& r = engine::TypeRegistry::Instance();
    if (r.Find(typeid(UI_Control_ScrollFlow_Item))) return;
    r.Register<ScrollRectCenterChild>("ScrollRectCenterChild")
        .Base<Behaviour>()
        .Field("MoveToCenterSpeed", &ScrollRectCenterChild::MoveToCenterSpeed);
    r.Register<PageView>("PageView").Base<Behaviour>().Field("smooting", &PageView::smooting);
    r.Register<ZebScrollRectClick>("ZebScrollRectClick").Base<Behaviour>();
    r.Register<ZebColorPicker>("ZebColorPicker", "ZebFramework").Base<Behaviour>();
    r.Register<ZebGradient>("ZebGradient").Base<Behaviour>().Field("m_Everyword", &ZebGradient::m_Everyword);
    r.Register<UI_Control_ScrollFlow_Item>("UI_Control_ScrollFlow_Item")
        .Base<Behaviour>()
        .Field("MaxFontSize", &UI_Control_ScrollFlow_Item::MaxFontSize);
    r.Register<UI_Control_ScrollFlow>("UI_Control_ScrollFlow")
        .Base<Behaviour>()
        .Field("Height", &UI_Control_ScrollFlow::Height)
        .Field("AddValue", &UI_Control_ScrollFlow::AddValue);
    r.Register<SafeAreaPanel>("SafeAreaPanel", "ZebFramework").Base<Behaviour>();
    r.Register<SafeAreaClear>("SafeAreaClear", "ZebFramework")
        .Base<Behaviour>()
        .Field("isFullScreen", &SafeAreaClear::isFullScreen);
    r.Register<FullScreenImage>("FullScreenImage")
        .Base<Behaviour>()
        .Field("isAutoFullScreen", &FullScreenImage::isAutoFullScreen);
    r.Register<DropdownExtend>("DropdownExtend", "ZebFramework")
        .Base<engine::Dropdown>()
        .Field("AlwaysCallback", &DropdownExtend::AlwaysCallback);
    r.Register<TextSpacing>("TextSpacing").Base<Behaviour>().Field("Spacing", &TextSpacing::Spacing);
    r.Register<HyperlinkText>("HyperlinkText").Base<engine::Text>();
    r.Register<UIOutlighting>("UIOutlighting")
        .Base<Behaviour>()
        .Field("_intensity", &UIOutlighting::_intensity);
    r.Register<UIParticleMask>("UIParticleMask").Base<Behaviour>();
    r.Register<StatisticsPanel>("StatisticsPanel").Base<Behaviour>();
    r.Register<GizmosTest>("GizmosTest", "ZebFramework").Base<Behaviour>();
    r.Register<Pathwright::Button>("Button", "Pathwright")
        .Base<Behaviour>()
        .Field("ScaleSpeed", &Pathwright::Button::ScaleSpeed)
        .Field("holdTimeEventTimeout", &Pathwright::Button::holdTimeEventTimeout);
    // Authored only: scripts never see the stick's companions.
    r.Register<TranslucentJoyStick>("TranslucentJoyStick")
        .Base<Behaviour>()
        .Field("areaTrf", &TranslucentJoyStick::areaTrf)
        .Field("joyStickGO", &TranslucentJoyStick::joyStickGO);
    using Fake = ZebFamework::ZebFakeJoystick;
    r.Register<Fake>("ZebFakeJoystick", "ZebFamework")
        .Base<Behaviour>()
        .Field("realJoyStickTrf", &Fake::realJoyStickTrf)
        .Field("fakeThumbTrf", &Fake::fakeThumbTrf)
        .Field("realThumbTrf", &Fake::realThumbTrf);
    r.Register<TouchStartLogger>("TouchStartLogger")
        .Base<Behaviour>()
        .Field("recognizer", &TouchStartLogger::recognizer);
}

namespace {

engine::Color ToColor(engine::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void BindScroll(Binder& b) {
    using C = ScrollRectCenterChild;
    b.Class<C, Behaviour>("", "ScrollRectCenterChild",
                          "Centres the child nearest the view's centre after a drag")
        .Enum<C::ScrollDir>("ScrollDir",
                            {{"Horizontal", C::ScrollDir::Horizontal}, {"Vertical", C::ScrollDir::Vertical}})
        .Field("Dir", &C::Dir)
        .Field("MoveToCenterSpeed", &C::MoveToCenterSpeed)
        .Field("centerIndex", &C::centerIndex)
        .Method("Init", &C::Init, "Content positions of the children; after they change")
        .Method(
            "SetValueChangeFunc",
            [](C& c, LuaFunction fn) {
                if (fn.IsSet())
                    c.SetValueChangeFunc([fn](int i) { fn.Call(i); });
                else
                    c.SetValueChangeFunc(nullptr);
            },
            "(function(index)): told the new centre index")
        .Method("DOBeginDrag", &C::DOBeginDrag)
        .Method("DOEndDrag", &C::DOEndDrag)
        .Method("CheckValueChange", &C::CheckValueChange)
        .Property(
            "CurCenterChildItem", [](const C& c) { return c.CurCenterChildItem(); },
            "The centred child or nil");
    b.Class<PageView, Behaviour>("", "PageView", "Eases a looping horizontal scroll view to its nearest page")
        .Field("rect", &PageView::rect)
        .Field("smooting", &PageView::smooting)
        .Field("targethorizontal", &PageView::targethorizontal)
        .Field("isDrag", &PageView::isDrag)
        .Property(
            "pages", [](const PageView& p) { return p.pages; }, "Normalised positions of the pages")
        .Method("EndDrag", &PageView::EndDrag, "Picks the nearest page");
    using K = ZebScrollRectClick;
    b.Class<K, Behaviour>("", "ZebScrollRectClick", "A pad that moves its handle to the pointer")
        .Field("content", &K::content, "The handle")
        .Field("isScreenSpace", &K::isScreenSpace)
        .Method("Track", &K::Track, "(screen point): as a press there");
}

void BindColour(Binder& b) {
    using P = ZebColorPicker;
    b.Class<P, Behaviour>("ZebFramework", "ZebColorPicker", "HSV colour picker")
        .Field("saturation", &P::saturation)
        .Field("hue", &P::hue)
        .Field("selectedColorImg", &P::selectedColorImg)
        .Field("selectColorInput", &P::selectColorInput)
        .Field("scrollbarHue", &P::scrollbarHue)
        .Field("scrollRectSaturation", &P::scrollRectSaturation)
        .Field("currentColorHSV", &P::currentColorHSV)
        .Field("piexlWidth", &P::piexlWidth)
        .Field("piexlHeight", &P::piexlHeight)
        .Field("huePiexWidth", &P::huePiexWidth)
        .Method("OnSaturationClick", &P::OnSaturationClick, "(point from the square's centre)")
        .Method("OnHueClick", &P::OnHueClick, "(scrollbar value): hue 1 - value")
        .Method("UpdateSaturation", &P::UpdateSaturation, "(hsv): redraws the square")
        .Method("UpdateHue", &P::UpdateHue, "Redraws the hue strip")
        .Method("UpdateSaturationPoint", &P::UpdateSaturationPoint, "(hsv): places the handle")
        .Property(
            "onColorChanged", [](const P&) { return LuaFunction(); },
            [](P& p, LuaFunction fn) {
                if (fn.IsSet())
                    p.onColorChanged = [fn](engine::Color c) { fn.Call(c); };
                else
                    p.onColorChanged = nullptr;
            },
            "function(colour), told every change");
    using G = ZebGradient;
    b.Class<G, Behaviour>("", "ZebGradient", "Two-colour gradient over a graphic's vertices")
        .Enum<G::GradientType>("GradientType", {{"TopToDown", G::GradientType::TopToDown},
                                                {"DownToTop", G::GradientType::DownToTop},
                                                {"LeftToRight", G::GradientType::LeftToRight},
                                                {"RightToLeft", G::GradientType::RightToLeft},
                                                {"LeftSlope", G::GradientType::LeftSlope},
                                                {"RightSlope", G::GradientType::RightSlope}})
        .Enum<G::Whole>("Whole", {{"Every", G::Whole::Every}, {"Whole", G::Whole::Whole}})
        .Field("m_Whole", &G::m_Whole)
        .Field("m_GradientType", &G::m_GradientType)
        .Field("m_Everyword", &G::m_Everyword)
        .Property(
            "OneColor", [](const G& g) { return ToColor(g.OneColor); },
            [](G& g, engine::Color c) { g.OneColor = ToColor32(c); })
        .Property(
            "TwoColor", [](const G& g) { return ToColor(g.TwoColor); },
            [](G& g, engine::Color c) { g.TwoColor = ToColor32(c); })
        .Method("SetColor", &G::SetColor, "(one, two) float colours");
}

void BindWheel(Binder& b) {
    using I = UI_Control_ScrollFlow_Item;
    using W = UI_Control_ScrollFlow;
    b.Class<I, Behaviour>("", "UI_Control_ScrollFlow_Item", "One text item of a number wheel")
        .Field("text", &I::text)
        .Field("v", &I::v)
        .Field("ToMiddle", &I::ToMiddle)
        .Field("MaxFontSize", &I::MaxFontSize)
        .Field("isGOActive", &I::isGOActive)
        .Method(
            "Init", [](I& i, W* w) { i.Init(w); }, "(wheel)")
        .Method("Drag", &I::Drag, "(place units)");
    b.Class<W, Behaviour>("", "UI_Control_ScrollFlow", "A cyclic number wheel")
        .Field("Rect", &W::Rect)
        .Field("ItemPre", &W::ItemPre)
        .Field("Height", &W::Height)
        .Field("MaxScale", &W::MaxScale)
        .Field("StartValue", &W::StartValue)
        .Field("AddValue", &W::AddValue)
        .Field("MinNum", &W::MinNum)
        .Field("MaxNum", &W::MaxNum)
        .Field("CurrNum", &W::CurrNum)
        .Field("_anim_speed", &W::_anim_speed)
        .Field("middleV", &W::middleV)
        .Field("CurrentIndex", &W::CurrentIndex)
        .Field("_anim", &W::_anim)
        .Property("ItemCount", [](const W& w) { return w.ItemCount; })
        .Property("CurrentItem", [](const W& w) { return w.CurrentItem.get(); })
        .Method("Init", &W::Init, "Makes one item per value")
        .Method("Destroy", &W::Destroy, "Destroys the wheel's children")
        .Method(
            "SetValueChangeFunc",
            [](W& w, LuaFunction fn) {
                if (fn.IsSet())
                    w.SetValueChangeFunc([fn](const std::string& s) { fn.Call(s); });
                else
                    w.SetValueChangeFunc(nullptr);
            },
            "(function(text)): told the centred item's text")
        .Method("Check", &W::Check, "(step): wraps items around")
        .Method("GetMaximumItem", [](const W& w) { return w.GetMaximumItem(); })
        .Method("GetMinimumItem", [](const W& w) { return w.GetMinimumItem(); })
        .Method("ToLaster", [](W& w, I* i) { w.ToLaster(i); })
        .Method("AnimToEnd", &W::AnimToEnd)
        .Method("CheckValueChange", &W::CheckValueChange)
        .Method("GetPosition", &W::GetPosition)
        .Method("GetScale", &W::GetScale)
        .Method("GetApa", &W::GetApa);
}

void BindSmall(Binder& b) {
    b.Class<DropdownExtend, engine::Dropdown>("ZebFramework", "DropdownExtend",
                                              "A dropdown that can report its selection again")
        .Field("AlwaysCallback", &DropdownExtend::AlwaysCallback)
        .Method("OnSelectItemExtend", &DropdownExtend::OnSelectItemExtend,
                "(toggle): selects the toggle's entry (the list's entry listener)");
    b.Class<HyperlinkText, engine::Text>("", "HyperlinkText", "A text with clickable <a href=name> links")
        .Method(
            "SetClickLinkFunc",
            [](HyperlinkText& h, LuaFunction fn) {
                if (fn.IsSet())
                    h.SetClickLinkFunc([fn](const std::string& s) { fn.Call(s); });
                else
                    h.SetClickLinkFunc(nullptr);
            },
            "(function(name)): told a clicked link's name")
        .Property(
            "GetHyperlinkInfo", [](const HyperlinkText& h) { return h.GetHyperlinkInfo(); },
            "The authored text")
        .Property(
            "OutputText", [](const HyperlinkText& h) { return h.OutputText(); }, "The text as drawn");
    b.Class<DebugHelper>("ZebFramework", "DebugHelper", "Development aids")
        .Static("ShowFPS", &DebugHelper::ShowFPS,
                "(object, visible): adds or destroys its frame-rate overlay")
        .Static("GetUserPath", &DebugHelper::GetUserPath, "The user's profile folder");
    b.OnDemand(
        "ZebFramework", "GizmosTest",
        [](Binder& d) {
            d.Class<GizmosTest, Behaviour>("ZebFramework", "GizmosTest",
                                           "A gizmo test object: no behaviour (this host draws no gizmos)");
        },
        "A gizmo test object: no behaviour (this host draws no gizmos)");
}

}  // namespace

void BindWidgets(Binder& b) {
    BindScroll(b);
    BindColour(b);
    BindWheel(b);
    BindSmall(b);
}

}  // namespace ZebFramework
