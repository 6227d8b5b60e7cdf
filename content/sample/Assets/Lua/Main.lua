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
