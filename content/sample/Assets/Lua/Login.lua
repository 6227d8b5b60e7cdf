-- Login: connects to the game server over TCP, logs in, says hello, and logs
-- every reply. The server address comes from `zeb run --server HOST:PORT`.
--
--   require("Login").Start("127.0.0.1:7000")

local cjson = require("cjson")
local log = ZebFramework.Log.Instance

local Login = {}

local LOGIN_ID, HELLO_ID = 1, 2

local function split(address)
    local host, port = string.match(address, "^(.+):(%d+)$")
    return host, tonumber(port)
end

function Login.Start(address)
    local host, port = split(address)
    if not host then
        log:error("Login: the server address must be HOST:PORT, got " .. tostring(address))
        return nil
    end
    local socket = ZebFramework.SocketClient.New()
    local session = { socket = socket, replies = 0 }

    socket:SetOnSocketCallFunc(function(id, result)
        session.replies = session.replies + 1
        log:info("Login: reply " .. tostring(id) .. ": " .. tostring(result))
        if id == LOGIN_ID and result then
            local user = cjson.decode(result)
            session.user = user
            local hello = cjson.encode({ Content = "the sample game says hello" })
            socket:SendMessage(ZebFramework.RPCRequest.New(HELLO_ID, "ClientRPC.Hello", hello))
        end
    end)
    -- Also called when the connect fails (no such host, refused, timed out).
    socket:SetSocketUnaskedCloseCallFunc(function()
        session.lost = true
        log:warn("Login: the connection to " .. address .. " was lost")
    end)

    socket:SendConnect(host, port)
    local request = cjson.encode({ Account = "sample", Token = "sample-token", Version = Application.version })
    -- Requests queued before the connection completes are sent once it does.
    socket:SendMessage(ZebFramework.RPCRequest.New(LOGIN_ID, "ClientRPC.Login", request))
    log:info("Login: connecting to " .. address)
    return session
end

return Login
