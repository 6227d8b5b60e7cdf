-- Main.lua: the sample game's entry script. The framework runs it once
-- start-up has finished (ScriptKit.GameManager); from here on the scripts
-- drive the game.

local log = ZebFramework.Log.Instance

Game = {
    frames = 0,
}

-- Counts frames through the runtime's per-frame event.
Beat.Update:Add(function()
    Game.frames = Game.frames + 1
end)

log:info("Main.lua: the sample game is running")

-- A load-test client (`zeb bots N`): the network part of the game only.
local bot = Application.GetLaunchOption("bot")
if bot ~= "" then
    Game.bot = require("Bot").Start(tonumber(bot), Application.GetLaunchOption("server"),
        Application.GetLaunchOption("kcp"))
    return
end

-- The camera the renderer draws through (snapshots, --window): it looks at
-- the rope and the rain of the weather demo over a night-blue background.
local cameraGo = GameObject.New("Main Camera")
cameraGo.tag = "MainCamera"
cameraGo.transform.position = Vector3.New(1, 1.5, -10)
Game.camera = cameraGo:AddComponent("Camera")
Game.camera.orthographicSize = 4
Game.camera.backgroundColor = Color(0.09, 0.12, 0.2, 1)

-- A maze, a path through it and an agent walking it, with the engine's one
-- random source so that `zeb run --seed N` repeats the same maze.
local agent = GameObject.New("MazeAgent"):AddComponent("Pathwright.AStarAgent")
Game.maze = require("MazeDemo").Start(agent, {
    speed = 16,
    random = function(low, high) return Random.Range(low, high) end,
    log = function(text) log:info(text) end,
})

Game.weather = require("WeatherDemo").Start({log = function(text) log:info(text) end})

Game.tableDemo = require("TableDemo").Start({log = function(text) log:info(text) end})
Game.widgets = require("WidgetsDemo").Start({log = function(text) log:info(text) end})

-- The game server, when the host was given one.
local server = Application.GetLaunchOption("server")
if server ~= "" then
    Game.login = require("Login").Start(server)
end

-- And over KCP, when the host was given a KCP endpoint.
local kcp = Application.GetLaunchOption("kcp")
if kcp ~= "" then
    Game.kcp = require("KcpLogin").Start(kcp)
end

-- A timeline that calls a script function and an animator with an event.
Game.anim = require("AnimDemo").Start(function(text) log:info(text) end)

-- A QR code written to the data folder and read back through the camera.
Game.qr = require("QrDemo").Start({log = function(text) log:info(text) end})
