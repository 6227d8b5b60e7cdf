// A script builds the widgets by their script names, drives them with
// InputSimulator and sees what they report.
#include "ScriptHostTest.h"

namespace zebtest {
namespace {

// Builds a wheel, a colour picker, a link text, a gradient and a paged scroll view from Lua, then
// checks their state and callbacks after the world has run. What can be read at once is asserted
// in the building chunk; what depends on input or on frames is asserted in later chunks. The
// widgets and result lists those chunks need are therefore globals, while the rest stay local.
class WidgetsScriptTest : public ScriptHostTest {};

TEST_F(WidgetsScriptTest, ScriptDrivesWheelPickerLinkAndPages) {
    Boot();
    // Here the pivots are centred, so a position is the middle of its rect: Pad at 600,360 with
    // side 200 reaches to 700,460, the corner that is tapped. That tap uses pointer 1, apart from
    // the wheel's drag on the default pointer. The wheel's range 0 to 59 includes both ends, hence
    // 60 items. The item template is switched off before the wheel gets it, so it does not show as
    // an item itself.
    Run(R"lua(
        local canvas = GameObject.New("Canvas")
        canvas:AddComponent("Canvas")
        GameObject.New("EventSystem"):AddComponent("EventSystem")
        local function rect(name, parent, cx, cy, w, h)
            local rt = GameObject.New(name):AddComponent("RectTransform")
            rt:SetParent(parent, false)
            rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0.5, 0.5)
            rt.sizeDelta, rt.anchoredPosition = Vector2(w, h), Vector2(cx, cy)
            return rt
        end

        local area = rect("Wheel", canvas.transform, 200, 360, 200, 500)
        area.gameObject:AddComponent("Image")
        local tpl = GameObject.New("Item")
        tpl:AddComponent("RectTransform")
        tpl:AddComponent("Text").raycastTarget = false
        tpl:AddComponent("UI_Control_ScrollFlow_Item")
        tpl:SetActive(false)
        wheel = area.gameObject:AddComponent("UI_Control_ScrollFlow")
        wheel.ItemPre, wheel.MinNum, wheel.MaxNum, wheel.CurrNum = tpl, 0, 59, 0
        wheel:Init()
        assert(wheel.ItemCount == 60, wheel.ItemCount)
        values = {}
        wheel:SetValueChangeFunc(function(v) values[#values + 1] = v end)
        InputSimulator.Drag(200, 250, 200, 370, 12)

        local pad = rect("Pad", canvas.transform, 600, 360, 200, 200)
        local square = pad.gameObject:AddComponent("RawImage")
        local click = pad.gameObject:AddComponent("ZebScrollRectClick")
        click.content = rect("Handle", pad, 0, 0, 8, 8)
        picker = GameObject.New("Picker"):AddComponent("ZebFramework.ZebColorPicker")
        picker.saturation, picker.scrollRectSaturation = square, click
        colours = {}
        picker.onColorChanged = function(c) colours[#colours + 1] = c end
        InputSimulator.Tap(700, 460, 1)               -- the top-right corner

        link = rect("Link", canvas.transform, 1000, 100, 400, 40).gameObject:AddComponent("HyperlinkText")
        link.text = "see <a href=help>help</a>"
        assert(link.OutputText == "see help", link.OutputText)
        assert(link.GetHyperlinkInfo == "see <a href=help>help</a>")
        link:SetClickLinkFunc(function(name) end)

        local gradient = link.gameObject:AddComponent("ZebGradient")
        gradient.m_GradientType = ZebGradient.GradientType.LeftToRight
        gradient.m_Whole = ZebGradient.Whole.Whole
        gradient:SetColor(Color(1, 0, 0, 1), Color(0, 0, 1, 1))
        assert(gradient.OneColor.r == 1 and gradient.TwoColor.b == 1)

        local view = rect("Pages", canvas.transform, 1000, 500, 300, 200)
        view.gameObject:AddComponent("Image")
        local content = rect("Content", view, 0, 0, 900, 200)
        for i = 1, 3 do rect("P" .. i, content, 0, 0, 300, 200) end
        local scroll = view.gameObject:AddComponent("ScrollRect")
        scroll.content = content
        pages = view.gameObject:AddComponent("PageView")
        assert(ZebFramework.DropdownExtend ~= nil and ScrollRectCenterChild ~= nil)
        overlay = GameObject.New("Overlay")
        ZebFramework.DebugHelper.ShowFPS(overlay, true)
        assert(overlay:GetComponent("StatisticsPanel") ~= nil, "the overlay was added")
        assert(type(ZebFramework.DebugHelper.GetUserPath()) == "string")
    )lua");
    // The frames have to cover the twelve-step drag and the time the wheel needs to come to rest,
    // since its value is checked as a single final report.
    for (int i = 0; i < 120; ++i) engine::World::Instance().Frame();
    // The wheel must report once, with the text of the item it stopped on, and not for each item
    // passed. The corner tap must give one colour with full red and no green. Three pages 300 wide
    // in a content of 900 leave 600 to scroll, so they sit at 0 / 600, 300 / 600 and 600 / 600: 0,
    // 0.5 and 1.
    Run(R"lua(
        assert(#values == 1, "wheel reports: " .. #values)
        assert(values[1] == wheel.CurrentItem.text, values[1])
        assert(math.abs(wheel.CurrentItem.v - 30) < 1e-3, wheel.CurrentItem.v)
        assert(#colours == 1 and colours[1].r == 1 and colours[1].g == 0, "picker reports: " .. #colours)
        local p = pages.pages
        assert(#p == 3 and p[1] == 0 and p[2] == 0.5 and p[3] == 1, "pages: " .. #p)
        ZebFramework.DebugHelper.ShowFPS(overlay, false)
    )lua");
    // Switching the overlay off takes effect at the end of a frame, so one more frame has to pass
    // before the script may expect the panel to be gone.
    engine::World::Instance().Frame();
    Run(R"lua(
        assert(overlay:GetComponent("StatisticsPanel") == nil, "the overlay was destroyed")
    )lua");
}

}  // namespace
}  // namespace zebtest
