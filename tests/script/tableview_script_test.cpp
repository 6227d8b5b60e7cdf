// A script builds a canvas with a button and a table view, drives them with
// InputSimulator, and sees the clicks, the items it filled and the scroll end.
#include "ScriptHostTest.h"

namespace zebtest {
namespace {

// Drives a script-built button and table view with simulated input in a booted script host. One
// Lua chunk builds the scene and issues the gestures, C++ then runs frames, and a second chunk
// checks the outcome. Both run in the same Lua state, so what the second needs (clicks, filled,
// ends, view) is global, while locals end with the first chunk.
class TableViewScriptTest : public ScriptHostTest {};

TEST_F(TableViewScriptTest, ScriptClicksAButtonAndDragsATableView) {
    Boot();
    // The button covers x 600 to 720 and y 100 to 140, so the tap at (650, 120) hits it; the drag
    // at x 250 stays inside the list, which spans 100 to 400 by 100 to 300. Inertia is off so that
    // the content stops where the drag leaves it and the rows to expect can be worked out.
    Run(R"lua(
        local canvas = GameObject.New("Canvas")
        canvas:AddComponent("Canvas")
        GameObject.New("EventSystem"):AddComponent("EventSystem")
        local function rect(name, parent, x, y, w, h)
            local rt = GameObject.New(name):AddComponent("RectTransform")
            rt:SetParent(parent, false)
            rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)
            rt.sizeDelta, rt.anchoredPosition = Vector2(w, h), Vector2(x, y)
            return rt
        end
        local ok = rect("OK", canvas.transform, 600, 100, 120, 40)
        ok.gameObject:AddComponent("Image")
        clicks = 0
        ok.gameObject:AddComponent("Button").onClick:AddListener(function() clicks = clicks + 1 end)

        local list = rect("List", canvas.transform, 100, 100, 300, 200)
        list.gameObject:AddComponent("Image")
        local viewport = rect("Viewport", list, 0, 0, 300, 200)
        viewport.gameObject:AddComponent("RectMask2D")
        local content = rect("Content", viewport, 0, 0, 300, 200)
        local scroll = list.gameObject:AddComponent("ScrollRect")
        scroll.content, scroll.viewport = content, viewport
        scroll.horizontal, scroll.inertia = false, false
        view = list.gameObject:AddComponent("TableView")
        assert(view.content == content, "the content is found at Viewport/Content")
        view.maxPerLine = 1
        view.viewCount = 5
        assert(view.arrangement == ZebFramework.TableView.Arrangement.Vertical)

        local template = GameObject.New("Row")
        template:AddComponent("RectTransform").sizeDelta = Vector2(300, 50)
        template:AddComponent("Image")
        template:SetActive(false)
        filled = {}
        view:InitTableView(template, 1000, function(item, index)
            filled[#filled + 1] = index
            item.name = "Row" .. index
        end)
        ends = {}
        view:SetScrollEndEvent(function(pos) ends[#ends + 1] = pos.y end)
        view:InitList(-1)                                    -- refused with an error, nothing breaks

        InputSimulator.Tap(650, 120)
        InputSimulator.Drag(250, 120, 250, 280, 4)           -- up by 160: three lines down
    )lua");
    // Gives the tap, the four drag steps and the scroll end time to happen before the checks.
    for (int i = 0; i < 30; ++i) engine::World::Instance().Frame();
    Run(R"lua(
        assert(clicks == 1, "clicks " .. clicks)
        assert(#ends == 1, "scroll ends: " .. #ends)
        assert(ends[1] > 0 and ends[1] < 1, ends[1])
        local seen = {}
        for _, i in ipairs(filled) do seen[i] = true end
        -- The drag moves the content from where it began (after the first
        -- 40-pixel step): 120 pixels, line 2, so the window is rows 2..6.
        for i = 0, 6 do assert(seen[i], "row " .. i .. " was filled") end
        assert(not seen[7], "rows beyond the window are never filled")
        assert(view:GetItem(4) ~= nil and view:GetItem(5) == nil, "five items")
        local first = view:GetItem(0)
        assert(first ~= nil and view:IndexOf(first) == 0)
        local p = view:GetLocalPositionByIndex(3)
        assert(p.x == 0 and p.y == -150, tostring(p))
        assert(math.abs(view:GetScrollPosition() - ends[1]) < 1e-4)
        view:UpdateViewList(3)
        view:ReloadData()
        assert(view:GetItem(3) == nil, "the shorter list keeps three")
    )lua");
}

}  // namespace
}  // namespace zebtest
