-- Attaches behaviour bridges whose handlers record what they were called
-- with, so the native test can follow a bridge's life from the events.
BridgeTest = { events = {} }

local function recorder(label)
    return function(...)
        local text = label
        if select("#", ...) > 0 then text = text .. "(" .. tostring((...)) .. ")" end
        BridgeTest.events[#BridgeTest.events + 1] = text
    end
end

-- handlers: the handler names to bind; each records "<scriptName>:<handler>".
function BridgeTest.Attach(go, scriptName, handlers)
    local names, funcs = {}, {}
    for i, handler in ipairs(handlers) do
        names[i] = handler
        funcs[i] = recorder(scriptName .. ":" .. handler)
    end
    return ScriptKit.LuaHelper.AddLuaBehaviour(go, scriptName, names, funcs)
end

function BridgeTest.Events()
    local text = table.concat(BridgeTest.events, ",")
    BridgeTest.events = {}
    return text
end
