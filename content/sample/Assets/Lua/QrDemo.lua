-- QrDemo.lua: a QR code made by the game, saved as a PNG under the data
-- folder, then shown to a camera and read back by a QRScanHelper, as a
-- phone would scan a code on a screen.
local QrDemo = {}

local TEXT = "zeb://sample/invite?room=7"

function QrDemo.Start(options)
    local log = options.log
    local H = ScriptKit.LuaHelper
    local code = H.GenerateQRCode256(TEXT, 256, 256)
    local png = H.EncodeTex2DToPNG(code)
    local path = H.WriteAllBytes("qr", "invite.png", png, Application.persistentDataPath)
    log("QR code: wrote " .. #png .. " bytes to " .. path)

    -- The host's camera shows that file; the scanner decodes it once a second.
    WebCam.AddFeed("sample camera", {path})
    local scanner = GameObject.New("QrScanner")
    scanner:AddComponent("RawImage")
    local scan = scanner:AddComponent("QRScanHelper")
    local demo = {scan = scan}
    Routine.Start(function()
        for _ = 1, 50 do
            local text = scan:GetDecodeContent()
            if text then
                demo.decoded = text
                log("QR code: the camera read \"" .. text .. "\"" .. (text == TEXT and "" or " (not what was written)"))
                return
            end
            Routine.Wait(0.1)
        end
        log("QR code: the camera read nothing in 5 seconds")
    end)
    return demo
end

return QrDemo
