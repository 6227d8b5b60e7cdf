// A script puts the event bridges on an interface it builds (pointer and
// drag handlers through LuaHelper, a ButtonExtension, click and toggle
// listeners, a joystick), drives it with InputSimulator and checks what it
// was told.
#include "ScriptHostTest.h"

namespace zebtest {
namespace {

// Drives an interface built in Lua with simulated input and compares what the script's callbacks
// noted with fixed texts. Each test boots the host, runs a chunk that builds objects and registers
// callbacks, advances frames so that the input is played, then runs further chunks. Results pass
// from chunk to chunk in Lua globals such as got and moves, because a chunk's locals end with it.
class UiEventsScriptTest : public ScriptHostTest {};

TEST_F(UiEventsScriptTest, ScriptClicksDragsAndHoldsThroughTheBridges) {
    Boot();
    // Anchors and pivots sit at the lower left, so position and size give the screen area
    // directly: Panel spans x 100 to 400 and holds both the tap at 150 and the drag's end at 350.
    // A second handler under a taken name must give nil, so the callback is swapped through the
    // handler found by name. OnDrag is not noted, which keeps the expected text independent of the
    // number of drag steps.
    Run(R"lua(
        local LuaHelper = ScriptKit.LuaHelper
        local canvas = GameObject.New("Canvas")
        canvas:AddComponent("Canvas")
        GameObject.New("EventSystem"):AddComponent("EventSystem")
        local function rect(name, x, y, w, h)
            local rt = GameObject.New(name):AddComponent("RectTransform")
            rt:SetParent(canvas.transform, false)
            rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)
            rt.sizeDelta, rt.anchoredPosition = Vector2(w, h), Vector2(x, y)
            rt.gameObject:AddComponent("Image")
            return rt.gameObject
        end
        got = {}
        local function note(s) got[#got + 1] = s end

        -- Pointer and drag handlers on a panel.
        local panel = rect("Panel", 100, 100, 300, 200)
        local h = LuaHelper.AddLuaPointerHandler(panel, "panel", function(name, e)
            note(name .. "@" .. e.position.x)
        end)
        assert(h.DisplayName == "panel")
        assert(LuaHelper.GetLuaPointerHandler(panel, "panel") == h)
        assert(LuaHelper.AddLuaPointerHandler(panel, "panel", function() end) == nil)
        LuaHelper.GetLuaPointerHandler(panel, "panel"):SetLuaPointerHandlerFunc(function(name, e)
            note(name .. "@" .. e.position.x)
        end, "panel")
        LuaHelper.AddLuaDragHandler(panel, "drag", function(name, e)
            if name ~= "OnDrag" then note(name) end
        end)

        -- A long-press button beside it.
        local hold = rect("Hold", 500, 100, 100, 100)
        local ext = hold:AddComponent("ButtonExtension")
        ext:SetPointerFunc(function(name) note("hold:" .. name) end)
        ext:SetClickFunc(function() note("hold:click") end)
        ext:SetPressFunc(function() note("hold:press") end, 0.1, function() note("hold:pressUp") end)
        assert(ext.pressDurationTime > 0.09)

        -- A toolkit button and toggle with LuaHelper's listeners.
        local ok = rect("OK", 700, 100, 100, 50)
        ok:AddComponent("Button")
        LuaHelper.AddClick(ok, function(go) note("click:" .. go.name) end)
        local check = rect("Check", 900, 100, 50, 50)
        check:AddComponent("Toggle")
        LuaHelper.AddToggleEvent(check, function(go, on) note("toggle:" .. tostring(on)) end)

        InputSimulator.Tap(150, 150)
        InputSimulator.Drag(150, 150, 350, 150, 4)
    )lua");
    Frames(12);
    // Ten moves to one point keep the pointer down on Hold beyond its 0.1 press time, so press
    // comes before the release and pressUp after it. The two taps land in OK, x 700 to 800, and
    // Check, x 900 to 950.
    Run(R"lua(
        InputSimulator.Down(550, 150)
        for i = 1, 10 do InputSimulator.Move(550, 150) end     -- held for ten frames
        InputSimulator.Up(550, 150)
        InputSimulator.Tap(750, 120)
        InputSimulator.Tap(920, 120)
    )lua");
    Frames(20);
    // Comparing the whole joined text checks order and repeats as well. The drag ends on the panel
    // it began on, so it still yields a click, at 350. The long press must give no hold:click, and
    // the toggle starts on, so its first tap reports false.
    Run(R"lua(
        local s = table.concat(got, " ")
        local want = "OnPointerEnter@150 OnPointerDown@150 OnPointerUp@150 OnPointerClick@150 OnPointerExit@150 " ..
                     "OnPointerEnter@150 OnPointerDown@150 OnBeginDrag OnPointerUp@350 OnPointerClick@350 " ..
                     "OnEndDrag OnPointerExit@350 " ..
                     "hold:OnPointerDown hold:press hold:OnPointerUp hold:pressUp hold:OnPointerExit " ..
                     "click:OK toggle:false"
        assert(s == want, "\n got: " .. s .. "\nwant: " .. want)
    )lua");
}

TEST_F(UiEventsScriptTest, JoystickAndGestureBridgesReachScripts) {
    Boot();
    // The direct OnMove call gives the first entry, 0.5,-1. The drag then goes 50 up from the
    // centre of the 200 by 200 area, half of the 100 to its edge, hence 0,0.5. PinchBehaviour is
    // required before AddComponent asks for it by name.
    Run(R"lua(
        local go = GameObject.New("Player")
        local touch = go:AddComponent("TouchBehaviour")
        moves = {}
        touch:SetLuaBehaviourFunc({"OnMove", "OnTouchUp"},
            {function(x, y) moves[#moves + 1] = x .. "," .. y end, function() moves[#moves + 1] = "up" end},
            "stick")
        assert(touch.DisplayName == "stick")
        local stick = go:AddComponent("VirtualJoystick")
        stick.area = Rect(0, 0, 200, 200)
        touch:Connect(stick)
        touch:OnMove(Vector2(0.5, -1))

        require("ZebFramework.PinchBehaviour")
        local pinch = go:AddComponent("PinchBehaviour")
        local gestures = go:AddComponent("TouchGesture")
        scales = {}
        pinch:SetLuaBehaviourFunc({"OnPinching"}, {function(g) scales[#scales + 1] = g.scale end}, "zoom")
        pinch:Connect(gestures)

        InputSimulator.Drag(100, 100, 100, 150, 1)
    )lua");
    Frames(4);
    // The fingers start 100 apart and end 200 apart, so the scale is 200 / 100 = 2. The step at
    // 140 apart must not bring a report of its own.
    Run(R"lua(
        -- Two more fingers, once the first has lifted: they pinch.
        InputSimulator.Down(500, 300, 1)
        InputSimulator.Down(600, 300, 2)
        InputSimulator.Move(480, 300, 1)
        InputSimulator.Move(620, 300, 2)
        InputSimulator.Move(450, 300, 1)
        InputSimulator.Move(650, 300, 2)
        InputSimulator.Up(450, 300, 1)
        InputSimulator.Up(650, 300, 2)
    )lua");
    Frames(8);
    Run(R"lua(
        local s = table.concat(moves, " ")
        assert(s == "0.5,-1 0,0.5 up", s)
        assert(#scales == 1 and scales[1] == 2, table.concat(scales, " "))
    )lua");
}

}  // namespace
}  // namespace zebtest
