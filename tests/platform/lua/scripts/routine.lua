-- Routines waiting on time and frames, one stopped, one failing.
events = {}
local function note(s) events[#events + 1] = s end

waiter = Routine.Start(function(a, b)
    note("start " .. a .. b)
    Routine.Wait(1.0)
    note("waited")
    Routine.Frames(2)
    note("frames")
end, "x", "y")

ticks = 0
ticker = Routine.Start(function()
    while true do
        coroutine.yield()
        ticks = ticks + 1
    end
end)

failing = Routine.Start(function()
    Routine.Frames()
    error("routine broke")
end)

function TakeEvents()
    local text = table.concat(events, ",")
    events = {}
    return text
end
