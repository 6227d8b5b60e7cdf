// Script exposure of the device bridge: ScriptKit.NativeManager and
// ZebFramework.QRScanHelper.
#include "device/bind_device.h"

#include <string>

#include "device/NativeManager.h"
#include "device/QRScanHelper.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Error.h"

namespace ScriptKit {

// Each class is registered through one chain of calls on the binder. A member goes in as a plain
// pointer where its C++ signature can be bound as it stands; a lambda stands in where something
// must be converted or started first. In those lambdas the first parameter is the bound object, so
// the script's argument 1 is the second C++ parameter.
void BindDevice(engine::lua::Binder& b) {
    using N = NativeManager;
    using engine::lua::LuaFunction;
    b.Class<N, ::Manager>("ScriptKit", "NativeManager", "Messages to and from the Android side")
        .Method("CallNative", &N::CallNative, "Sends JSON text to the Android side; nothing off Android")
        .Method("CallNativeWithReturn", &N::CallNativeWithReturn,
                "The Android side's answer; \"\" off Android")
        .Property("DeviceId", &N::DeviceId, "Asked once, then kept; nil off Android")
        .Property("DeviceInfo", &N::DeviceInfo, "Asked once, then kept; nil off Android")
        .Property("DeviceSSID", &N::DeviceSSID, "The connected network's SSID; \"\" off Android")
        .Property("NetworkName", &N::NetworkName, "The network's name; \"unknow\" off Android")
        .Method(
            "ShareImgWithBytes",
            [](N& n, const std::string& bytes, const std::string& data) {
                // Copies the string by its length, not up to a terminator, so zero bytes inside
                // the image survive: the bytes 1, 0, 2 give three elements, and an empty string
                // gives an empty Bytes.
                n.ShareImgWithBytes(N::Bytes(bytes.begin(), bytes.end()), data);
            },
            "Shares image bytes (a string) with a JSON description; nothing off Android")
        .Method("GetAndroidJavaObject", &N::GetAndroidJavaObject,
                "The Android activity, taken on first use and then kept (off a device: the host's stand-in)")
        .Static("GetIPv6", &N::GetIPv6, "host .. \"&&ipv4\": the client always uses IPv4")
        .Method("RegLuaBridge", &N::RegLuaBridge, "f(data) gets the raw text of every inbound message")
        .Method("SetAppStateCallFunc", &N::SetAppStateCallFunc,
                "f(eventName) gets each application-state event")
        .Method("HandleNativeMessage", &N::HandleNativeMessage, "Delivers one inbound JSON message")
        .Method(
            "AddAppStateReceived",
            [](N& n, LuaFunction fn) {
                // Refuses an unset function before a handler is added, so the error reaches the
                // script call that caused it and not a later event.
                if (!fn.IsSet()) throw engine::lua::ArgError("argument 1: a function is needed");
                // The handler outlives this call, so it captures fn by value. The id goes out as a
                // double, exact up to 2^53, and RemoveAppStateReceived casts it back: 7 leaves as
                // 7.0 and returns as 7.
                return static_cast<double>(n.AddAppStateReceived([fn](const std::string& e) { fn.Call(e); }));
            },
            "Adds an AppStateReceived handler f(eventName); answers an id")
        .Method(
            "RemoveAppStateReceived",
            [](N& n, double id) { n.RemoveAppStateReceived(static_cast<std::uint64_t>(id)); },
            "Removes the AppStateReceived handler of that id");

    using Q = ZebFramework::QRScanHelper;
    // OpenCamera's result is a routine, so its lambda hands it to StartCoroutine on the same
    // object and returns nothing to the script.
    b.Class<Q, engine::Behaviour>("ZebFramework", "QRScanHelper", "Scans QR codes from the camera or a photo")
        .Method("ToOpenCamera", &Q::ToOpenCamera, "Starts the camera routine")
        .Method(
            "OpenCamera", [](Q& q) { q.StartCoroutine(q.OpenCamera()); }, "Runs the camera routine")
        .Method("GetDecodeContent", &Q::GetDecodeContent,
                "The last decoded text or \"PhotoHasNoCode\"; nil before")
        .Method("GetHasNoWebCamAuthorization", &Q::GetHasNoWebCamAuthorization,
                "Whether the camera was refused")
        .Method("SetAlbumPhoto", &Q::SetAlbumPhoto, "Decodes this photo from now on instead of the camera")
        .Method("OnStop", &Q::OnStop, "Stops (true) or restarts (false) the camera")
        .Field("m_cameraTextureScan", &Q::m_cameraTextureScan, "The RawImage showing the camera")
        .Field("decodeContent", &Q::decodeContent, "The last decoded text, nil before any");
}

}  // namespace ScriptKit
