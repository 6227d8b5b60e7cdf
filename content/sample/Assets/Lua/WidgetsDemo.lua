-- WidgetsDemo: a number wheel (UI_Control_ScrollFlow) and a colour picker
-- (ZebFramework.ZebColorPicker) on the right of the screen, driven by touches
-- this module queues itself through InputSimulator (pointers 1 and 2, so the
-- shipped input file's pointer 0 keeps its own timing), logging what they
-- report.
--
--   local demo = require("WidgetsDemo").Start({log = print})
--
-- Options: log (a function taking one text, default print), startFrame (the
-- frame the touches begin after, default 20). Start answers a table
-- {wheel, picker, values, colours}.

local WidgetsDemo = {}

-- A rectangle placed by its centre in the bottom-left corner's coordinates.
local function rect(name, parent, cx, cy, w, h)
    local rt = GameObject.New(name):AddComponent("RectTransform")
    rt:SetParent(parent, false)
    rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0.5, 0.5)
    rt.sizeDelta, rt.anchoredPosition = Vector2(w, h), Vector2(cx, cy)
    return rt
end

local function hex(c)
    local function byte(x) return math.max(0, math.min(255, math.floor(x * 255))) end
    return string.format("%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b))
end

local function buildWheel(parent, demo, log)
    local root = rect("NumberWheel", parent, 1040, 360, 120, 400)
    root.gameObject:AddComponent("Image").color = Color(0.86, 0.89, 0.94, 1)  -- the area that takes the drag
    local template = GameObject.New("WheelItem")
    template:AddComponent("RectTransform").sizeDelta = Vector2(120, 40)
    local text = template:AddComponent("Text")
    text.alignment, text.raycastTarget = TextAnchor.MiddleCenter, false
    text.fontSize, text.color = 22, Color(0.12, 0.14, 0.2, 1)
    template:AddComponent("UI_Control_ScrollFlow_Item")
    template:SetActive(false)
    local wheel = root.gameObject:AddComponent("UI_Control_ScrollFlow")
    wheel.Height, wheel.ItemPre = 400, template
    wheel:Init()
    wheel:SetValueChangeFunc(function(value)
        demo.values[#demo.values + 1] = value
        log(string.format("WidgetsDemo: the number wheel settled on %s at frame %d", value, Time.frameCount))
    end)
    log(string.format("WidgetsDemo: a number wheel of %d items, %s in the middle", wheel.ItemCount,
        wheel.CurrentItem and wheel.CurrentItem.text or "none"))
    return wheel
end

local function buildPicker(parent, demo, log)
    local pad = rect("ColourPad", parent, 1190, 560, 128, 128)
    local square = pad.gameObject:AddComponent("RawImage")
    local handle = rect("ColourHandle", pad, 64, 64, 10, 10)
    handle.gameObject:AddComponent("Image").raycastTarget = false
    local click = pad.gameObject:AddComponent("ZebScrollRectClick")
    click.content = handle
    local preview = rect("ColourPreview", parent, 1190, 460, 128, 40)
    local picker = GameObject.New("ColourPicker"):AddComponent("ZebFramework.ZebColorPicker")
    picker.saturation, picker.selectedColorImg = square, preview.gameObject:AddComponent("RawImage")
    picker.scrollRectSaturation = click
    picker.onColorChanged = function(c)
        demo.colours[#demo.colours + 1] = hex(c)
        log(string.format("WidgetsDemo: the colour picker chose #%s at frame %d", hex(c), Time.frameCount))
    end
    return picker
end

function WidgetsDemo.Start(options)
    local log = (options and options.log) or print
    local startFrame = (options and options.startFrame) or 20
    local demo = {values = {}, colours = {}}

    local canvasGo = GameObject.New("WidgetsDemoCanvas")
    canvasGo:AddComponent("Canvas")
    if EventSystem.current == nil then GameObject.New("EventSystem"):AddComponent("EventSystem") end
    demo.wheel = buildWheel(canvasGo.transform, demo, log)
    demo.picker = buildPicker(canvasGo.transform, demo, log)

    local queued = false
    Beat.Update:Add(function()
        if queued or Time.frameCount < startFrame then return end
        queued = true
        -- Up by 120 pixels over twelve frames: a little over one item.
        InputSimulator.Drag(1040, 260, 1040, 380, 12, 1)
        -- The pad's top-right quarter, then a drag past its top-right corner
        -- (the handle stays on the pad's edge).
        InputSimulator.Tap(1222, 592, 2)
        InputSimulator.Drag(1190, 560, 1275, 700, 4, 2)
    end)
    log("WidgetsDemo: a number wheel and a colour picker are on screen")
    return demo
end

return WidgetsDemo
