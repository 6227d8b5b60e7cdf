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

// Registers the component types with the engine's registry, apart from the script bindings further
// down. The two lists are kept by hand: a field added to a Class call does not appear here by
// itself, nor the other way round. Several types, such as SafeAreaPanel and TextSpacing, are
// registered here but get no script class in BindWidgets.
void RegisterWidgetTypes() {
    auto& r = engine::TypeRegistry::Instance();
    // One type stands for the whole list: once the wheel item is known, a repeated call returns
    // before registering anything twice. This holds only while the item is registered by this
    // function. If it were registered elsewhere beforehand, all the types below would be skipped.
    if (r.Find(typeid(UI_Control_ScrollFlow_Item))) return;
    r.Register<ScrollRectCenterChild>("ScrollRectCenterChild")
        .Base<Behaviour>()
        .Field("MoveToCenterSpeed", &ScrollRectCenterChild::MoveToCenterSpeed);
    r.Register<PageView>("PageView").Base<Behaviour>().Field("smooting", &PageView::smooting);
    r.Register<ZebScrollRectClick>("ZebScrollRectClick").Base<Behaviour>();
    r.Register<ZebColorPicker>("ZebColorPicker", "ZebFramework").Base<Behaviour>();
    r.Register<ZebGradient>("ZebGradient").Base<Behaviour>().Field("m_Everyword", &ZebGradient::m_Everyword);
    // This is the type the guard at the top looks for, so removing or moving this registration
    // means choosing another type for that test.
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
    // The base is the engine's Dropdown and not Behaviour, matching the base given in BindSmall.
    // HyperlinkText follows the same pattern with Text. A change of base class has to be made in
    // both places.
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
    // The namespace argument keeps this Button apart from any other type of that short name.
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
    // The namespace string repeats the spelling of the C++ namespace, ZebFamework, which differs
    // from the ZebFramework used for other types. The two are different names, so a lookup has to
    // use this exact spelling.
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

// Turns byte channels into the 0 to 1 floats that scripts work with, so 255 becomes 1 and 51
// becomes 0.2. The divisor is a float on purpose: dividing by the integer 255 would turn each
// value below 255 into 0. Alpha is scaled like the other channels.
engine::Color ToColor(engine::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Covers three ways to move content: centring a child, paging, and placing a handle at the
// pointer. The first two expose their drag steps, so a script that drives the scrolling itself can
// call them in place of real drag events.
void BindScroll(Binder& b) {
    using C = ScrollRectCenterChild;
    // A script that drives the scroll calls DOBeginDrag, moves the content and then calls
    // DOEndDrag, which picks the child to centre. CheckValueChange compares centerIndex with its
    // value at the drag's start, so it needs that first step to have something to compare with.
    // Init has to be repeated after children are added or removed, because it records their
    // positions.
    b.Class<C, Behaviour>("", "ScrollRectCenterChild",
                          "Centres the child nearest the view's centre after a drag")
        .Enum<C::ScrollDir>("ScrollDir",
                            {{"Horizontal", C::ScrollDir::Horizontal}, {"Vertical", C::ScrollDir::Vertical}},
                            "The direction the scroll view scrolls in")
        .Field("Dir", &C::Dir, "Scroll direction (default Vertical)")
        .Field("MoveToCenterSpeed", &C::MoveToCenterSpeed, "Easing rate of the centring motion (default 10)")
        .Field("centerIndex", &C::centerIndex, "Index of the centred child; -1 during a drag or when none")
        .Method("Init", &C::Init, "Content positions of the children; after they change")
        .Method(
            "SetValueChangeFunc",
            [](C& c, LuaFunction fn) {
                // The script function is captured by value, since the stored callback outlives
                // this call and a reference to the parameter would dangle. Passing nil clears the
                // callback: it is stored as null instead of a closure that would call an unset
                // function.
                if (fn.IsSet())
                    c.SetValueChangeFunc([fn](int i) { fn.Call(i); });
                else
                    c.SetValueChangeFunc(nullptr);
            },
            "(function(index)): told the new centre index")
        .Method("DOBeginDrag", &C::DOBeginDrag,
                "The begin-drag step, for scripts that drive the scroll themselves")
        .Method("DOEndDrag", &C::DOEndDrag,
                "The end-drag step: picks the child nearest the centre and starts centring it")
        .Method("CheckValueChange", &C::CheckValueChange,
                "Calls the value-change function with centerIndex when it differs from the drag's start")
        .Property(
            "CurCenterChildItem", [](const C& c) { return c.CurCenterChildItem(); },
            "The centred child or nil");
    // The pages getter returns the list by value, so changing what a script receives does not
    // alter the view's own positions. The positions are normalised, from 0 to 1 along the scroll
    // range, and so is targethorizontal.
    b.Class<PageView, Behaviour>("", "PageView", "Eases a looping horizontal scroll view to its nearest page")
        .Field("rect", &PageView::rect, "The looping horizontal scroll view it pages")
        .Field("smooting", &PageView::smooting, "Easing rate towards the nearest page (default 8)")
        .Field("targethorizontal", &PageView::targethorizontal,
               "Normalized horizontal position of the page being eased to")
        .Field("isDrag", &PageView::isDrag, "Whether the user is dragging now")
        .Property(
            "pages", [](const PageView& p) { return p.pages; }, "Normalised positions of the pages")
        .Method("EndDrag", &PageView::EndDrag, "Picks the nearest page");
    using K = ZebScrollRectClick;
    // Track takes a screen point and acts like a press there, which lets a script move the handle
    // without a pointer event. isScreenSpace has to match how the interface is drawn, as it tells
    // whether a camera is involved.
    b.Class<K, Behaviour>("", "ZebScrollRectClick", "A pad that moves its handle to the pointer")
        .Field("content", &K::content, "The handle")
        .Field("isScreenSpace", &K::isScreenSpace,
               "Whether the interface is drawn directly in screen space (no camera)")
        .Method("Track", &K::Track, "(screen point): as a press there");
}

void BindColour(Binder& b) {
    using P = ZebColorPicker;
    // The picker's parts are separate objects that have to be assigned through these fields;
    // selectedColorImg and selectColorInput are described as optional. The hue runs against the
    // scrollbar, so a scrollbar value of 0.25 means hue 0.75. UpdateSaturation and
    // UpdateSaturationPoint take the colour as an argument, while UpdateHue needs none because the
    // strip does not depend on the chosen colour.
    b.Class<P, Behaviour>("ZebFramework", "ZebColorPicker", "HSV colour picker")
        .Field("saturation", &P::saturation, "Raw image that shows the saturation-value square")
        .Field("hue", &P::hue, "Raw image that shows the hue strip")
        .Field("selectedColorImg", &P::selectedColorImg, "Optional raw image that shows the chosen colour")
        .Field("selectColorInput", &P::selectColorInput,
               "Optional text field that shows and takes the colour as hexadecimal")
        .Field("scrollbarHue", &P::scrollbarHue, "Scrollbar that picks the hue")
        .Field("scrollRectSaturation", &P::scrollRectSaturation, "Pad that picks saturation and value")
        .Field("currentColorHSV", &P::currentColorHSV,
               "The chosen colour as hue, saturation, value, alpha, each 0..1")
        .Field("piexlWidth", &P::piexlWidth, "Pixel width of the square's texture (default 256)")
        .Field("piexlHeight", &P::piexlHeight,
               "Pixel height of the square's texture and the hue strip (default 256)")
        .Field("huePiexWidth", &P::huePiexWidth, "Pixel width of the hue strip's texture (default 50)")
        .Method("OnSaturationClick", &P::OnSaturationClick, "(point from the square's centre)")
        .Method("OnHueClick", &P::OnHueClick, "(scrollbar value): hue 1 - value")
        .Method("UpdateSaturation", &P::UpdateSaturation, "(hsv): redraws the square")
        .Method("UpdateHue", &P::UpdateHue, "Redraws the hue strip")
        .Method("UpdateSaturationPoint", &P::UpdateSaturationPoint, "(hsv): places the handle")
        .Property(
            "onColorChanged", [](const P&) { return LuaFunction(); },
            [](P& p, LuaFunction fn) {
                // Assigning a function replaces the previous listener, and assigning nil removes
                // it. The getter above returns an unset function whatever is stored, so a script
                // cannot read its listener back or chain onto it and has to keep its own
                // reference.
                if (fn.IsSet())
                    p.onColorChanged = [fn](engine::Color c) { fn.Call(c); };
                else
                    p.onColorChanged = nullptr;
            },
            "function(colour), told every change");
    using G = ZebGradient;
    // The two colours are stored as bytes but shown to scripts as floats, with ToColor on reading
    // and ToColor32 on writing. A value can therefore come back slightly changed: 0.5 lies between
    // 127/255 and 128/255, so it cannot survive exactly. In Every mode m_Everyword sets the group
    // size, and with the default of 6 a text of 12 vertices gets two separate gradients.
    b.Class<G, Behaviour>("", "ZebGradient", "Two-colour gradient over a graphic's vertices")
        .Enum<G::GradientType>("GradientType",
                               {{"TopToDown", G::GradientType::TopToDown},
                                {"DownToTop", G::GradientType::DownToTop},
                                {"LeftToRight", G::GradientType::LeftToRight},
                                {"RightToLeft", G::GradientType::RightToLeft},
                                {"LeftSlope", G::GradientType::LeftSlope},
                                {"RightSlope", G::GradientType::RightSlope}},
                               "The direction a gradient runs in")
        .Enum<G::Whole>("Whole", {{"Every", G::Whole::Every}, {"Whole", G::Whole::Whole}},
                        "One gradient per vertex group, or one over all vertices")
        .Field("m_Whole", &G::m_Whole, "One gradient per vertex group (Every) or over all vertices (Whole)")
        .Field("m_GradientType", &G::m_GradientType, "Direction of the gradient")
        .Field("m_Everyword", &G::m_Everyword, "Vertices per group in Every mode (default 6, one character)")
        .Property(
            "OneColor", [](const G& g) { return ToColor(g.OneColor); },
            [](G& g, engine::Color c) { g.OneColor = ToColor32(c); }, "Colour at the gradient's start")
        .Property(
            "TwoColor", [](const G& g) { return ToColor(g.TwoColor); },
            [](G& g, engine::Color c) { g.TwoColor = ToColor32(c); }, "Colour at the gradient's end")
        .Method("SetColor", &G::SetColor, "(one, two) float colours");
}

// The wheel and its items refer to each other: an item's Init takes the wheel, and the wheel's
// ToLaster takes an item. Both aliases are declared first so that either Class call can name the
// other type.
void BindWheel(Binder& b) {
    using I = UI_Control_ScrollFlow_Item;
    using W = UI_Control_ScrollFlow;
    // v is a place along the wheel and not the number shown, which is in text. By the help texts
    // an item is shown between -10 and 70. With the wheel's default middleV of 30 and AddValue of
    // 20, that is 40 to each side, or two item steps.
    b.Class<I, Behaviour>("", "UI_Control_ScrollFlow_Item", "One text item of a number wheel")
        .Field("text", &I::text, "The text it shows (two digits, such as 07)")
        .Field("v", &I::v, "Its place value on the wheel")
        .Field("ToMiddle", &I::ToMiddle, "Whole distance of its place from the middle")
        .Field("MaxFontSize", &I::MaxFontSize, "Font size at scale 1 (default 32)")
        .Field("isGOActive", &I::isGOActive, "Whether it is shown (place between -10 and 70)")
        .Method(
            "Init", [](I& i, W* w) { i.Init(w); }, "(wheel)")
        .Method("Drag", &I::Drag, "(place units)");
    // ItemCount follows from the range with both ends included, so the defaults 1 and 12 give 12 -
    // 1 + 1 = 12 items. It has a getter only; scripts change MinNum and MaxNum instead, before
    // Init makes the items. The curves give relative values that Height and MaxScale stretch: a
    // position curve value of 0.5 with Height 500 puts an item at y = 250. CurrentItem unwraps the
    // stored handle with get(), so scripts receive the item itself, or nil when there is none.
    b.Class<W, Behaviour>("", "UI_Control_ScrollFlow", "A cyclic number wheel")
        .Field("Rect", &W::Rect, "Parent of the created items")
        .Field("ItemPre", &W::ItemPre,
               "Template of one item: carries a UI_Control_ScrollFlow_Item and a Text")
        .Field("Height", &W::Height,
               "Position scale: an item's y is the position curve times Height (default 500)")
        .Field("MaxScale", &W::MaxScale,
               "Scale factor: an item's scale is the scale curve times MaxScale (default 1)")
        .Field("StartValue", &W::StartValue, "Place value of the last item at Init (default 0)")
        .Field("AddValue", &W::AddValue, "Place-value distance between neighbouring items (default 20)")
        .Field("MinNum", &W::MinNum, "Lowest value of the range (default 1)")
        .Field("MaxNum", &W::MaxNum, "Highest value of the range, inclusive (default 12)")
        .Field("CurrNum", &W::CurrNum, "Value that sets the numbering at Init (default 1)")
        .Field("_anim_speed", &W::_anim_speed, "Multiplier of the settling speed (default 1)")
        .Field("middleV", &W::middleV, "Place value of the middle (default 30)")
        .Field("CurrentIndex", &W::CurrentIndex, "Position in the item list of the item nearest the middle")
        .Field("_anim", &W::_anim, "Whether the settling motion runs now")
        .Property(
            "ItemCount", [](const W& w) { return w.ItemCount; }, "MaxNum - MinNum + 1")
        .Property(
            "CurrentItem", [](const W& w) { return w.CurrentItem.get(); },
            "The item nearest the middle, nil before Init")
        .Method("Init", &W::Init, "Makes one item per value")
        .Method("Destroy", &W::Destroy, "Destroys the wheel's children")
        .Method(
            "SetValueChangeFunc",
            [](W& w, LuaFunction fn) {
                // The callback gets the item's text and not an index or number, so a script that
                // needs the value has to convert a string such as "07".
                if (fn.IsSet())
                    w.SetValueChangeFunc([fn](const std::string& s) { fn.Call(s); });
                else
                    w.SetValueChangeFunc(nullptr);
            },
            "(function(text)): told the centred item's text")
        .Method("Check", &W::Check, "(step): wraps items around")
        .Method(
            "GetMaximumItem", [](const W& w) { return w.GetMaximumItem(); },
            "The item with the largest place value")
        .Method(
            "GetMinimumItem", [](const W& w) { return w.GetMinimumItem(); },
            "The item with the smallest place value")
        .Method(
            "ToLaster", [](W& w, I* i) { w.ToLaster(i); },
            "(item): moves the item to the end of the list, one AddValue past the last")
        .Method("AnimToEnd", &W::AnimToEnd,
                "(k): settles the wheel by k place units (0 only checks for a value change)")
        .Method("CheckValueChange", &W::CheckValueChange,
                "Calls the value-change function with the centred text when the centred item changed during "
                "the drag")
        .Method("GetPosition", &W::GetPosition, "(v): the position curve at v times Height")
        .Method("GetScale", &W::GetScale, "(v): the scale curve at v times MaxScale")
        .Method("GetApa", &W::GetApa, "(v): the opacity curve at v");
}

void BindSmall(Binder& b) {
    // AlwaysCallback decides whether picking the entry that is already selected raises
    // onValueChanged again. Without it, a script that reopens a panel on each choice would miss a
    // repeated one.
    b.Class<DropdownExtend, engine::Dropdown>("ZebFramework", "DropdownExtend",
                                              "A dropdown that can report its selection again")
        .Field("AlwaysCallback", &DropdownExtend::AlwaysCallback,
               "Whether choosing the selected entry again raises onValueChanged")
        .Method("OnSelectItemExtend", &DropdownExtend::OnSelectItemExtend,
                "(toggle): selects the toggle's entry (the list's entry listener)");
    // GetHyperlinkInfo and OutputText are functions in C++ but properties for scripts, which read
    // them without parentheses. The first gives the text with its link tags as authored, the
    // second the text as drawn, so positions in one do not carry over to the other.
    b.Class<HyperlinkText, engine::Text>("", "HyperlinkText", "A text with clickable <a href=name> links")
        .Method(
            "SetClickLinkFunc",
            [](HyperlinkText& h, LuaFunction fn) {
                // As with the other callbacks, the function is copied into the closure and nil
                // clears it. The script is told the name from the href, not the visible words of
                // the link.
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
    // Both members are static and the class has neither a base nor a constructor here, so scripts
    // call them on DebugHelper itself. ShowFPS with false destroys the overlay instead of hiding
    // it.
    b.Class<DebugHelper>("ZebFramework", "DebugHelper", "Development aids")
        .Static("ShowFPS", &DebugHelper::ShowFPS,
                "(object, visible): adds or destroys its frame-rate overlay")
        .Static("GetUserPath", &DebugHelper::GetUserPath, "The user's profile folder");
    // The class is described through a callback that captures nothing. The namespace, name and
    // help text appear twice, once for OnDemand and once in the Class call inside, so edits have
    // to keep the pairs alike.
    b.OnDemand(
        "ZebFramework", "GizmosTest",
        [](Binder& d) {
            d.Class<GizmosTest, Behaviour>("ZebFramework", "GizmosTest",
                                           "A gizmo test object: no behaviour (this host draws no gizmos)");
        },
        "A gizmo test object: no behaviour (this host draws no gizmos)");
}

}  // namespace

// Describes the script classes only. RegisterWidgetTypes is not called from here, so a caller that
// also needs the component types has to call it separately.
void BindWidgets(Binder& b) {
    BindScroll(b);
    BindColour(b);
    BindWheel(b);
    BindSmall(b);
}

}  // namespace ZebFramework
