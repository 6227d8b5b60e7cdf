-- Bot: the sample game as a load-test client (`zeb bots N`). It logs in
-- over TCP (and KCP when given) as "bot<index>", then sends an echo every
-- few frames and checks that each reply is the one it asked for. The index
-- comes from Application.GetLaunchOption("bot").

local cjson = require("cjson")
local log = ZebFramework.Log.Instance

local Bot = {}

local LOGIN_ID = 1
local EVERY = 10 -- frames between two echoes

local function split(address)
    local host, port = string.match(address, "^(.+):(%d+)$")
    return host, tonumber(port)
end

-- Echoes on one client: send(id, method, params) sends, and the reply
-- function checks the echo of each id.
local function Echoes(bot, name, send)
    local self = { nextId = LOGIN_ID + 1, frame = 0 }
    function self.reply(id, result)
        if id == LOGIN_ID then return end
        if result ~= "[" .. id .. "]" then
            error(name .. ": reply " .. tostring(id) .. " is not its echo: " .. tostring(result))
        end
        bot.replies = bot.replies + 1
    end
    function self.step()
        -- The run's time is up: no new requests; those under way may finish.
        if Application.GetLaunchOption("bots-stop") == "1" then return end
        self.frame = self.frame + 1
        if self.frame % EVERY ~= 0 then return end
        send(self.nextId, "ClientRPC.Echo", tostring(self.nextId))
        self.nextId = self.nextId + 1
    end
    return self
end

local function Login(index)
    return cjson.encode({ Account = "bot" .. index, Token = "bot-token", Version = Application.version })
end

function Bot.Start(index, server, kcp)
    local bot = { index = index, replies = 0 }
    local steps = {}
    if server ~= "" then
        local host, port = split(server)
        local socket = ZebFramework.SocketClient.New()
        local echoes = Echoes(bot, "tcp", function(id, method, params)
            socket:SendMessage(ZebFramework.RPCRequest.New(id, method, params))
        end)
        socket:SetOnSocketCallFunc(echoes.reply)
        socket:SetSocketUnaskedCloseCallFunc(function() log:warn("Bot: the TCP connection was lost") end)
        socket:SendConnect(host, port)
        socket:SendMessage(ZebFramework.RPCRequest.New(LOGIN_ID, "ClientRPC.Login", Login(index)))
        bot.socket = socket
        steps[#steps + 1] = echoes.step
    end
    if kcp ~= "" then
        local host, port = split(kcp)
        local client = ZebFramework.KCPClient.New(0x10000 + index)
        local echoes = Echoes(bot, "kcp", function(id, method, params)
            client:SendMessage(ZebFramework.RPCRequest.New(id, method, params))
        end)
        client:SetOnSocketCallFunc(echoes.reply)
        client:SetOnFailureCallFunc(function(why) log:warn("Bot: KCP failed: " .. why) end)
        client:Connect(host, port)
        client:SendMessage(ZebFramework.RPCRequest.New(LOGIN_ID, "ClientRPC.Login", Login(index)))
        bot.kcp = client
        steps[#steps + 1] = echoes.step
    end
    Beat.Update:Add(function()
        for _, step in ipairs(steps) do step() end
    end)
    return bot
end

return Bot
