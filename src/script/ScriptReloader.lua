-- The reload step of `zeb run --watch`. The script host loads this chunk into
-- the game's state only when watching, keeps it out of the globals, and calls
-- Reload(name, chunk) with the newly compiled text of a required module.
--
-- A reload updates the module in place: functions are replaced, data (fields
-- that are not functions, upvalues the new functions share by name with the
-- old) is kept, and every reachable reference to an old function, or to a
-- new table merged into a kept one, is swapped for its current version. It
-- is all or nothing: every change is journalled and undone when any step
-- fails, and the new version's global writes are held back until it has run.

local type, next, rawget, rawset, tostring, select = type, next, rawget, rawset, tostring, select
local xpcall, error = xpcall, error
local getupvalue, setupvalue, upvaluejoin = debug.getupvalue, debug.setupvalue, debug.upvaluejoin
local getinfo, getlocal, setlocal = debug.getinfo, debug.getlocal, debug.setlocal
local getmetatable, setmetatable = debug.getmetatable, debug.setmetatable
local getfenv, setfenv = debug.getfenv, debug.setfenv
local traceback, getregistry = debug.traceback, debug.getregistry
local costatus = coroutine.status
local G = _G
local plainSetmetatable = G.setmetatable

local Reloader = {}

-- The state a reload works on: maps, journal and the bookkeeping that the
-- heap walks must not enter.
local function NewRun(source)
    return {
        source = source,
        fmap = {},     -- old function -> its new version
        inverse = {},  -- new function -> the old one it replaces
        tmap = {},     -- new table -> the kept table it was merged into
        existing = {}, -- tables reachable before the new version ran
        oldFns = {},   -- old functions of the module, in the order found
        isOld = {},
        journal = {},
        added = 0,
        removed = 0,
        swapped = 0,
    }
end

local function ours(run, f)
    if type(f) ~= "function" then return false end
    local info = getinfo(f, "S")
    return info.what ~= "C" and info.source == run.source
end

---------------------------------------------------------------- the journal

local function set(run, t, k, v)
    local j = run.journal
    j[#j + 1] = { "field", t, k, rawget(t, k) }
    rawset(t, k, v)
end

local function setmeta(run, x, mt)
    local j = run.journal
    j[#j + 1] = { "meta", x, getmetatable(x) }
    setmetatable(x, mt)
end

local function setup(run, f, i, v)
    local j = run.journal
    j[#j + 1] = { "upvalue", f, i, select(2, getupvalue(f, i)) }
    setupvalue(f, i, v)
end

local function setloc(run, co, level, i, v)
    local j = run.journal
    j[#j + 1] = { "local", co, level, i, select(2, getlocal(co, level, i)) }
    setlocal(co, level, i, v)
end

local function setenv(run, f, e)
    local j = run.journal
    j[#j + 1] = { "env", f, getfenv(f) }
    setfenv(f, e)
end

local function undo(run)
    local j = run.journal
    for n = #j, 1, -1 do
        local e = j[n]
        local kind = e[1]
        if kind == "field" then
            rawset(e[2], e[3], e[4])
        elseif kind == "meta" then
            setmetatable(e[2], e[3])
        elseif kind == "upvalue" then
            setupvalue(e[2], e[3], e[4])
        elseif kind == "local" then
            setlocal(e[2], e[3], e[4], e[5])
        else
            setfenv(e[2], e[3])
        end
    end
end

---------------------------------------------------------------- heap walks

-- Visits everything reachable from the roots once, without recursion (deep
-- structures would overflow the stack). onTable(t), onFunction(f) and
-- onThread(co) see each object; replace(v) may answer a substitute for a
-- value found in a table, an upvalue, a metatable or a coroutine's local.
local function walk(run, roots, replace)
    local seen = { [run] = true }
    for _, v in next, run do
        if type(v) == "table" then seen[v] = true end
    end
    local stack, top = {}, 0
    local function push(v)
        local t = type(v)
        if (t == "table" or t == "function" or t == "userdata" or t == "thread") and not seen[v] then
            seen[v] = true
            top = top + 1
            stack[top] = v
        end
    end
    local function swap(v)
        if replace then
            local r = replace(v)
            if r ~= nil then
                run.swapped = run.swapped + 1
                return r
            end
        end
        return nil
    end
    for i = 1, #roots do push(roots[i]) end
    seen[stack] = true
    while top > 0 do
        local x = stack[top]
        stack[top] = nil
        top = top - 1
        local t = type(x)
        if t == "table" then
            if run.onTable then run.onTable(x) end
            local mt = getmetatable(x)
            local r = mt and swap(mt)
            if r then
                setmeta(run, x, r)
                mt = r
            end
            push(mt)
            local rekey
            for k, v in next, x do
                local nv = swap(v)
                if nv ~= nil then
                    set(run, x, k, nv)
                    v = nv
                end
                local nk = swap(k)
                if nk ~= nil then
                    rekey = rekey or {}
                    rekey[#rekey + 1] = { k, nk }
                end
                push(k)
                push(v)
            end
            if rekey then
                for i = 1, #rekey do
                    local k, nk = rekey[i][1], rekey[i][2]
                    local v = rawget(x, k)
                    set(run, x, k, nil)
                    set(run, x, nk, v)
                end
            end
        elseif t == "function" then
            if run.onFunction then run.onFunction(x) end
            local e = getfenv(x)
            if e == run.env and run.env ~= nil and replace then
                setenv(run, x, G)
            else
                push(e)
            end
            local i = 1
            while true do
                local name, v = getupvalue(x, i)
                if name == nil then break end
                local nv = swap(v)
                if nv ~= nil then
                    setup(run, x, i, nv)
                    v = nv
                end
                push(v)
                i = i + 1
            end
        elseif t == "userdata" then
            push(getmetatable(x))
            push(getfenv(x))
        elseif costatus(x) == "suspended" then
            -- A coroutine waiting in a routine: its frames' functions and
            -- locals. The function a frame is running cannot change.
            local level = 0
            while true do
                local info = getinfo(x, level, "f")
                if not info then break end
                push(info.func)
                local i = 1
                while true do
                    local name, v = getlocal(x, level, i)
                    if name == nil then break end
                    if name:sub(1, 1) ~= "(" then
                        local nv = swap(v)
                        if nv ~= nil then
                            setloc(run, x, level, i, nv)
                            v = nv
                        end
                    end
                    push(v)
                    i = i + 1
                end
                level = level + 1
            end
        end
    end
end

local function roots(...)
    return { getregistry(), G, package.loaded, getmetatable(""), ... }
end

---------------------------------------------------------------- merging

local mergeTable

local function pair(run, of, nf)
    if of == nf or run.fmap[of] ~= nil or not ours(run, of) then return end
    run.fmap[of] = nf
    run.inverse[nf] = of
end

-- One field of a kept table against its new value.
local function mergeField(run, ot, k, nv)
    local ov = rawget(ot, k)
    if ov == nv then return end
    local tn, to = type(nv), type(ov)
    if tn == "function" then
        if to == "function" then pair(run, ov, nv) else run.added = run.added + 1 end
        set(run, ot, k, nv)
    elseif tn == "table" and to == "table" then
        -- A table the new version made is merged into the kept one; a table
        -- it only refers to is someone else's data.
        if not run.existing[nv] then mergeTable(run, ov, nv) end
    elseif ov == nil or tn ~= to then
        if to == "function" and ours(run, ov) then run.removed = run.removed + 1 end
        set(run, ot, k, nv)
    end
end

function mergeTable(run, ot, nt)
    if ot == nt or run.tmap[nt] ~= nil then return end
    run.tmap[nt] = ot
    for k, nv in next, nt do mergeField(run, ot, k, nv) end
    -- Functions the new version no longer defines go; data stays.
    for k, ov in next, ot do
        if rawget(nt, k) == nil and ours(run, ov) then
            set(run, ot, k, nil)
            run.removed = run.removed + 1
        end
    end
    local om, nm = getmetatable(ot), getmetatable(nt)
    if nm ~= nil and om ~= nm then
        if type(om) == "table" and type(nm) == "table" and not run.existing[nm] then
            mergeTable(run, om, nm)
        else
            setmeta(run, ot, nm)
        end
    end
end

-- The old cell a new function's upvalue joins: the replaced function's
-- upvalue of that name, else any old function's of the module.
local function oldCell(run, of, name)
    if of then
        local i = 1
        while true do
            local n = getupvalue(of, i)
            if n == nil then break end
            if n == name then return of, i end
            i = i + 1
        end
    end
    local cell = run.cells[name]
    if cell then return cell[1], cell[2] end
    return nil
end

local function joinUpvalues(run, nf)
    local of = run.inverse[nf]
    local i = 1
    while true do
        local name, nv = getupvalue(nf, i)
        if name == nil then break end
        local cf, ci = oldCell(run, of, name)
        if cf then
            local _, ov = getupvalue(cf, ci)
            local tn, to = type(nv), type(ov)
            if tn == "function" then
                -- A local function: the new version replaces it everywhere.
                if to == "function" then pair(run, ov, nv) end
            elseif tn == "table" and to == "table" then
                if ov ~= nv and not run.existing[nv] then mergeTable(run, ov, nv) end
                upvaluejoin(nf, i, cf, ci)
            elseif nv == nil or tn == to then
                upvaluejoin(nf, i, cf, ci)
            end
        end
        i = i + 1
    end
end

-- The module's new functions: reachable from its new value and its global
-- writes through tables the new version made and upvalues.
local function newFunctions(run, value, env)
    local found, seen, stack = {}, {}, { value }
    for _, v in next, env do stack[#stack + 1] = v end
    while #stack > 0 do
        local x = stack[#stack]
        stack[#stack] = nil
        if not seen[x] then
            seen[x] = true
            if type(x) == "table" and not run.existing[x] then
                for k, v in next, x do
                    stack[#stack + 1] = k
                    stack[#stack + 1] = v
                end
                local mt = getmetatable(x)
                if mt then stack[#stack + 1] = mt end
            elseif ours(run, x) and not run.isOld[x] then
                found[#found + 1] = x
                local i = 1
                while true do
                    local name, v = getupvalue(x, i)
                    if name == nil then break end
                    if v ~= nil then stack[#stack + 1] = v end
                    i = i + 1
                end
            end
        end
    end
    return found
end

local function failure(e)
    return { message = tostring(e), traceback = traceback("", 2) }
end

local function copy(t)
    if type(t) ~= "table" then return t end
    local c = {}
    for k, v in next, t do c[k] = v end
    return c
end

-- Reload(name, chunk): true and a summary, or false, the message and the
-- traceback (every value as it was).
function Reloader.Reload(name, chunk)
    local loaded = package.loaded
    local old = loaded[name]
    local run = NewRun(getinfo(chunk, "S").source)

    -- What exists now, and the old functions of the module (those the
    -- module's table reaches first, so their cells win a name).
    run.onTable = function(t) run.existing[t] = true end
    run.onFunction = function(f)
        if ours(run, f) then
            run.oldFns[#run.oldFns + 1] = f
            run.isOld[f] = true
        end
    end
    walk(run, roots(old))
    run.onTable, run.onFunction = nil, nil
    run.cells = {}
    for _, f in next, run.oldFns do
        local i = 1
        while true do
            local n = getupvalue(f, i)
            if n == nil then break end
            if n ~= "" and not run.cells[n] then run.cells[n] = { f, i } end
            i = i + 1
        end
    end

    -- The new version runs with its global writes held in its own table.
    local env = plainSetmetatable({}, { __index = G })
    run.env = env
    setfenv(chunk, env)
    local runtime = rawget(G, "Runtime")
    if type(runtime) == "table" then rawset(runtime, "reloading", name) end
    local ok, new = xpcall(chunk, failure, name)
    if type(runtime) == "table" then rawset(runtime, "reloading", nil) end
    if not ok then return false, new.message, new.traceback end
    if new == nil then new = true end

    local snapshot = copy(old)
    local applied, err = xpcall(function()
        if type(old) == "table" and type(new) == "table" then
            mergeTable(run, old, new)
        elseif type(old) == "function" and type(new) == "function" then
            pair(run, old, new)
            set(run, loaded, name, new)
        elseif new ~= true or old == nil then
            set(run, loaded, name, new)
        end
        for k, v in next, env do mergeField(run, G, k, v) end
        local fresh = newFunctions(run, new, env)
        for i = 1, #fresh do joinUpvalues(run, fresh[i]) end

        -- Everyone holding an old function or a merged-away table now
        -- holds the current one.
        local fmap, tmap = run.fmap, run.tmap
        walk(run, roots(new), function(v) return fmap[v] or tmap[v] end)

        -- Closures the walk missed keep a transparent environment.
        for k in next, env do env[k] = nil end
        setmetatable(env, { __index = G, __newindex = G })

        local current = loaded[name]
        local hook = type(current) == "table" and rawget(current, "OnReload")
        if type(hook) == "function" then hook(snapshot) end
    end, failure)
    if not applied then
        undo(run)
        return false, err.message, err.traceback
    end
    local replaced = 0
    for _ in next, run.fmap do replaced = replaced + 1 end
    return true, ("%d functions replaced, %d added, %d removed, %d references updated"):format(replaced,
        run.added, run.removed, run.swapped)
end

return Reloader
