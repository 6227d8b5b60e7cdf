-- TableDemo: an interface screen with a button, a plain scroll view and a
-- table view over 1,000 rows. `make run` drives it with the touches of
-- content/sample/input.jsonl (a tap on the button, a drag of each list and
-- a wheel scroll over the table) and every reaction is logged.
--
--   local demo = require("TableDemo").Start({log = print})
--
-- Options: log (a function taking one text, default print). Start answers a
-- table {view, scroll, clicks, filled}.

local TableDemo = {}

local function rect(name, parent, x, y, w, h)
    local rt = GameObject.New(name):AddComponent("RectTransform")
    rt:SetParent(parent, false)
    rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)
    rt.sizeDelta, rt.anchoredPosition = Vector2(w, h), Vector2(x, y)
    return rt
end

-- A label filling its parent, its text in the middle.
local function label(parent, text, color)
    local t = GameObject.New("Label"):AddComponent("Text")
    t.transform:SetParent(parent, false)
    t.text, t.fontSize, t.raycastTarget = text, 20, false
    t.alignment, t.color = TextAnchor.MiddleCenter, color or Color(0.12, 0.14, 0.2, 1)
    local rt = t.rectTransform
    rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(1, 1), Vector2(0.5, 0.5)
    rt.sizeDelta, rt.anchoredPosition = Vector2(0, 0), Vector2(0, 0)
    return t
end

local function paint(rt, r, g, b)
    local image = rt.gameObject:AddComponent("Image")
    image.color = Color(r, g, b, 1)
    return image
end

-- A list in a masked viewport: the scroll view, its viewport and content.
local function list(name, parent, x, y)
    local root = rect(name, parent, x, y, 300, 400)
    paint(root, 0.86, 0.89, 0.94)
    local viewport = rect("Viewport", root, 0, 0, 300, 400)
    viewport.gameObject:AddComponent("RectMask2D")
    local content = rect("Content", viewport, 0, 0, 300, 400)
    local scroll = root.gameObject:AddComponent("ScrollRect")
    scroll.content, scroll.viewport = content, viewport
    scroll.horizontal = false
    return root, scroll, content
end

function TableDemo.Start(options)
    local log = (options and options.log) or print
    local demo = {clicks = 0, filled = 0}

    local canvasGo = GameObject.New("TableDemoCanvas")
    canvasGo:AddComponent("Canvas")
    if EventSystem.current == nil then GameObject.New("EventSystem"):AddComponent("EventSystem") end

    local button = rect("Button", canvasGo.transform, 40, 600, 160, 60)
    paint(button, 0.25, 0.55, 0.95)
    label(button, "确定", Color(1, 1, 1, 1))
    button.gameObject:AddComponent("Button").onClick:AddListener(function()
        demo.clicks = demo.clicks + 1
        log(string.format("TableDemo: button clicked (%d) at frame %d", demo.clicks, Time.frameCount))
    end)

    -- The plain scroll view holds one object per row: fine for twenty.
    local _, plain, plainContent = list("PlainList", canvasGo.transform, 260, 200)
    plainContent.anchorMin, plainContent.anchorMax, plainContent.pivot = Vector2(0, 1), Vector2(0, 1), Vector2(0, 1)
    plainContent.sizeDelta = Vector2(300, 20 * 50)
    plainContent.anchoredPosition = Vector2(0, 0)
    for i = 1, 20 do
        local row = rect("Row" .. i, plainContent, 0, 0, 300, 50)
        row.anchorMin, row.anchorMax, row.pivot = Vector2(0, 1), Vector2(0, 1), Vector2(0, 1)
        row.anchoredPosition = Vector2(0, -(i - 1) * 50)
        if i % 2 == 0 then paint(row, 0.78, 0.82, 0.9).raycastTarget = false end
        label(row, "plain row " .. i)
    end
    local plainMoved = false
    plain.onValueChanged:AddListener(function(pos)
        if pos.y > 0.999 then return end  -- the first layout reports the top
        if not plainMoved then log(string.format("TableDemo: the scroll view moved (y %.3f)", pos.y)) end
        plainMoved = true
    end)
    demo.scroll = plain

    -- The table view keeps rows only for the lines in view.
    local tableRoot, _, _ = list("TableList", canvasGo.transform, 620, 200)
    local view = tableRoot.gameObject:AddComponent("TableView")
    view.maxPerLine, view.viewCount = 1, 10
    local template = GameObject.New("TableRow")
    template:AddComponent("RectTransform").sizeDelta = Vector2(300, 50)
    template:AddComponent("Image").color = Color(0.95, 0.96, 0.98, 1)
    label(template.transform, "")  -- child 0: the filler writes it
    local rowLine = rect("RowLine", template.transform, 0, 0, 300, 2)
    paint(rowLine, 0.7, 0.74, 0.82).raycastTarget = false
    template:SetActive(false)
    view:InitTableView(template, 1000, function(item, index)
        demo.filled = demo.filled + 1
        item.name = "TableRow" .. index
        item.transform:GetChild(0).gameObject:GetComponent("Text").text = "row " .. index
    end)
    view:SetScrollEndEvent(function(pos)
        log(string.format("TableDemo: the table view came to rest at %.4f; first row shown %s, %d rows filled so far",
            pos.y, view:GetItem(0) and view:GetItem(0).name or "none", demo.filled))
    end)
    demo.view = view
    log("TableDemo: a button, a scroll view and a table view over 1000 rows are on screen")
    return demo
end

return TableDemo
