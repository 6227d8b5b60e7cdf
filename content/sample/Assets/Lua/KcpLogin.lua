-- KcpLogin: the same login and hello as Login, over KCP on UDP. The server
-- address comes from `zeb run --kcp HOST:PORT`.
--
--   require("KcpLogin").Start("127.0.0.1:7001")

local cjson = require("cjson")
local log = ZebFramework.Log.Instance

local KcpLogin = {}

local CONVERSATION = 0x5A3C   -- both ends must use the same conversation id
local LOGIN_ID, HELLO_ID = 11, 12

function KcpLogin.Start(address)
    local host, port = string.match(address, "^(.+):(%d+)$")
    if not host then
        log:error("KcpLogin: the server address must be HOST:PORT, got " .. tostring(address))
        return nil
    end
    local client = ZebFramework.KCPClient.New(CONVERSATION)
    local session = { client = client, replies = 0 }
    client:SetOnSocketCallFunc(function(id, result)
        session.replies = session.replies + 1
        log:info("KcpLogin: reply " .. tostring(id) .. ": " .. tostring(result))
        if id == LOGIN_ID and result then
            local hello = cjson.encode({ Content = "hello over KCP" })
            client:SendMessage(ZebFramework.RPCRequest.New(HELLO_ID, "ClientRPC.Hello", hello))
        end
    end)
    client:SetOnFailureCallFunc(function(reason)
        session.failed = reason
        log:warn("KcpLogin: cannot reach " .. address .. ": " .. tostring(reason))
    end)
    client:Connect(host, tonumber(port))
    local login = cjson.encode({ Account = "sample-kcp", Token = "sample-token", Version = Application.version })
    client:SendMessage(ZebFramework.RPCRequest.New(LOGIN_ID, "ClientRPC.Login", login))
    log:info("KcpLogin: talking to " .. address)
    return session
end

return KcpLogin
