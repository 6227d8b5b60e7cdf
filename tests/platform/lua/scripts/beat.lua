-- Handlers of Beat.Update that change the list while it is dispatched.
log = {}
local function note(s) log[#log + 1] = s end

function LaterAdded() note("later") end
function RemovedByOther() note("removed") end
local function first() note("first") end
local function removesOther() note("remover"); Beat.Update:Remove(RemovedByOther) end
local function removesItself()
    note("self")
    Beat.Update:Remove(removesItself)
    Beat.Update:Add(LaterAdded)
end
local function fails() error("handler broke") end
local owner = { name = "owner" }
function owner:OnUpdate(dt, unscaled) note(self.name .. " " .. dt .. " " .. unscaled) end

for _, fn in ipairs({ first, removesOther, RemovedByOther, removesItself, fails }) do Beat.Update:Add(fn) end
Beat.Update:Add(owner.OnUpdate, owner)
Beat.LateUpdate:Add(function(dt) note("late " .. dt) end)
Beat.FixedUpdate:Add(function(dt) note("fixed " .. dt) end)

function TakeLog()
    local text = table.concat(log, ",")
    log = {}
    return text
end
