-- MazeDemo: carves a random maze into a Pathwright grid, finds the way
-- through it and walks an agent along that way, logging each path point the
-- agent passes (told by the agent's callback).
--
--   local MazeDemo = require("MazeDemo")
--   local demo = MazeDemo.Start(agent)   -- agent: a Pathwright.AStarAgent on a scene object
--   MazeDemo.Start(agent, {width = 6, height = 4, speed = 8, log = print, random = fn})
--
-- Options: width and height in maze cells (default 8 x 5), speed (the
-- agent's AgentMoveSpeed, default 8), log (a function taking one text,
-- default the engine console's Debug.Log, else print), random (fn(min, maxExclusive) -> integer, default
-- math.random). Start answers a table {grid, path, passed} or nil.

local MazeDemo = {}

MazeDemo.WALL = 99   -- the grid's border code: impassable
MazeDemo.FLOOR = 1   -- the cost of leaving a corridor cell

local function defaultRandom(low, high)
    return math.random(low, high - 1)
end

local STEPS = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}

-- The unvisited maze cells next to (cx, cy), each as {x, y, step}.
local function openNeighbours(cx, cy, cellsWide, cellsHigh, visited)
    local found = {}
    for _, step in ipairs(STEPS) do
        local nx, ny = cx + step[1], cy + step[2]
        if nx >= 0 and nx < cellsWide and ny >= 0 and ny < cellsHigh and not visited[ny * cellsWide + nx] then
            found[#found + 1] = {nx, ny, step}
        end
    end
    return found
end

-- A depth-first maze as map text: '#' walls, ' ' corridors. Maze cell
-- (cx, cy) lies at grid cell (2cx + 1, 2cy + 1); the entrance opens on the
-- left edge, the exit on the right edge.
local function carve(cellsWide, cellsHigh, random)
    local w, h = 2 * cellsWide + 1, 2 * cellsHigh + 1
    local rows = {}
    for y = 0, h - 1 do
        rows[y] = {}
        for x = 0, w - 1 do rows[y][x] = "#" end
    end
    local visited = {[0] = true}
    local stack = {{0, 0}}
    rows[1][1] = " "
    while #stack > 0 do
        local top = stack[#stack]
        local choices = openNeighbours(top[1], top[2], cellsWide, cellsHigh, visited)
        if #choices == 0 then
            stack[#stack] = nil
        else
            local nx, ny, step = unpack(choices[random(1, #choices + 1)])
            visited[ny * cellsWide + nx] = true
            rows[2 * top[2] + 1 + step[2]][2 * top[1] + 1 + step[1]] = " "  -- the wall between
            rows[2 * ny + 1][2 * nx + 1] = " "
            stack[#stack + 1] = {nx, ny}
        end
    end
    rows[1][0] = " "
    rows[h - 2][w - 1] = " "
    local text = {}
    for y = 0, h - 1 do text[#text + 1] = table.concat(rows[y], "", 0, w - 1) end
    return table.concat(text), w, h
end

-- A new grid holding a random maze, with its entrance and exit cells.
function MazeDemo.Build(cellsWide, cellsHigh, random)
    local text, w, h = carve(cellsWide, cellsHigh, random or defaultRandom)
    local grid = Pathwright.Grid3di.New(w, h, 1)
    grid.BorderCode = MazeDemo.WALL
    grid:ParseLayerFromString(text, {["#"] = MazeDemo.WALL, [" "] = MazeDemo.FLOOR}, 0)
    return grid, Pathwright.Vec3di.New(0, 1, 0), Pathwright.Vec3di.New(w - 1, h - 2, 0)
end

-- Builds a maze, puts the agent on its entrance and walks it to the exit.
function MazeDemo.Start(agent, options)
    assert(agent, "MazeDemo.Start: a Pathwright.AStarAgent is needed")
    options = options or {}
    local log = options.log or (Debug and Debug.Log) or print
    local grid, entrance, exit = MazeDemo.Build(options.width or 8, options.height or 5, options.random)
    grid:ShowDebugInfo({[MazeDemo.WALL] = "#", [MazeDemo.FLOOR] = " "})
    agent.map = grid
    agent.ownPosition = Pathwright.Vec3df.New(entrance)
    agent.AgentMoveSpeed = options.speed or 8
    local path = Pathwright.Vec3diList.New()
    if agent:FindPath(exit, path, false) ~= Pathwright.SearchState.SUCCEEDED then
        log("MazeDemo: no way through the maze")
        return nil
    end
    log(string.format("MazeDemo: %d cells from %s to %s", path.Count, tostring(entrance), tostring(exit)))
    local demo = {grid = grid, path = path, passed = {}}
    agent:SetLuaBehaviourFunc(nil, function(index)
        local cell = path:get_Item(index)
        demo.passed[#demo.passed + 1] = index
        log(string.format("MazeDemo: passed point %d at (%d, %d)", index, cell.x, cell.y))
        if index == path.Count - 1 then log("MazeDemo: reached the exit") end
    end, "MazeDemo")
    agent:Follow(path)
    return demo
end

return MazeDemo
