// Script exposure of the script host: ScriptKit.LuaManager, LuaBehaviour,
// LuaHelper, ByteBuffer and Util, ZebFramework.ZebLuaFileUtils, and the
// runtime's state object that LuaManager.GetLuaState answers.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/TextFormat.h"
#include "log/Log.h"
#include "platform/anim/PlayableDirector.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/services/Tween.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Graphic.h"
#include "script/ByteBuffer.h"
#include "script/ClearMemory.h"
#include "script/FileUtils.h"
#include "script/LuaBehaviour.h"
#include "script/LuaHelper.h"
#include "script/LuaManager.h"
#include "script/LuaValue.h"
#include "script/TriggerBehaviour.h"
#include "script/Util.h"
#include "script/ZebLuaFileUtils.h"
#include "script/bind_script.h"

namespace ScriptKit {

using engine::GameObject;
using engine::Transform;
using engine::lua::Binder;
using Values = std::optional<std::vector<LuaValue>>;

namespace {

// Describes the script host's classes to a Binder: the Lua manager and its state, the behaviours
// that forward engine events, the static helpers, the message buffer, the script reader and the
// file utilities. BindScript is the entry point and runs one function per group. A script call
// lands either directly on the bound C++ member or on a small lambda that fills in omitted
// arguments, picks an overload or turns a nil name into a logged failure. Random adds its own
// checks before choosing between integer and float forms. The functions here keep no state between
// calls.
bool IsWhole(double v) {
    // Truncation leaves a whole number unchanged: 3.0 gives true, while 2.5 becomes 2 and gives
    // false. NaN gives false because it equals nothing, but an infinity gives true, so callers
    // have to rule out infinities before they convert the value to an integer.
    return std::trunc(v) == v;
}

// Registers the state class and the manager that hands it out. Arguments of CallFunction travel as
// an array of LuaValue, and so do its results.
void BindLuaManager(Binder& b) {
    // No New is bound, so scripts cannot make a state; they get the host's one from
    // LuaManager.GetLuaState. What they can do with it is limited to the two readings bound here.
    b.Class<engine::lua::LuaState>("", "LuaState", "The Lua state of the script host")
        .Property("IsStarted", &engine::lua::LuaState::IsStarted, "The bootstrap has run")
        .Method("MemoryInUse", &engine::lua::LuaState::MemoryInUse, "Bytes the state uses");
    // GetLuaState wraps the raw pointer in Unowned, so the script's handle does not own the state
    // and must not be used to keep it alive. Close is bound to CloseFromScript rather than to an
    // immediate close, because the calling script is still running on that very state; tearing it
    // down under the call would pull away the stack that the call returns to.
    b.Class<LuaManager, ::Manager>("ScriptKit", "LuaManager", "The Lua host")
        .Method(
            "GetLuaState",
            [](LuaManager& m) { return engine::lua::Unowned<engine::lua::LuaState>{m.GetLuaState()}; },
            "The state, or nil once closed")
        .Method("InitStart", &LuaManager::InitStart, "Search paths, bootstrap (once), looper (once)")
        .Method("DoFile", &LuaManager::DoFile, "Runs a script by name")
        .Method(
            "CallFunction",
            [](LuaManager& m, const std::string& name, Values args) {
                // A nil or omitted argument array becomes an empty one, so CallFunction("f") and
                // CallFunction("f", {}) call the function in the same way, without arguments.
                return m.CallFunction(name, args.value_or(std::vector<LuaValue>{}));
            },
            "Calls a function by dotted name with an array of arguments; its results as an array, or nil")
        .Method("LuaGC", &LuaManager::LuaGC, "A full garbage collection")
        .Method("Close", &LuaManager::CloseFromScript,
                "Closes the state at the end of this frame's late pass");
}

// Registers the two components that pass engine events to script functions. They split the events:
// LuaBehaviour has the collision, 2D trigger and tick entries, TriggerBehaviour the 3D trigger and
// collision ones.
void BindBehaviour(Binder& b) {
    // The event entries are ordinary methods, so a script can also call them by hand. luaName and
    // LuaName are two separate members, which works because Lua names are case-sensitive: the
    // first is bound as a field, the second as a property. Renaming either one to match the other
    // would make them collide.
    b.Class<LuaBehaviour, ::View>("ScriptKit", "LuaBehaviour",
                                  "Forwards an object's engine events to script handlers")
        .Method("SetLuaBehaviourFunc", &LuaBehaviour::SetLuaBehaviourFunc, "Binds handler names to functions")
        .Method("OnAwake", &LuaBehaviour::OnAwake, "Joins the tick lists, then calls \"OnAwake\"")
        .Method("OnCollisionEnter", &LuaBehaviour::OnCollisionEnter,
                "Calls the script's OnCollisionEnter with the collision")
        .Method("OnCollisionStay", &LuaBehaviour::OnCollisionStay,
                "Calls the script's OnCollisionStay with the collision")
        .Method("OnCollisionExit", &LuaBehaviour::OnCollisionExit,
                "Calls the script's OnCollisionExit with the collision")
        .Method("ManagerFixedUpdate", &LuaBehaviour::ManagerFixedUpdate, "Calls \"FixedUpdate\"")
        .Method("ManagerLateUpdate", &LuaBehaviour::ManagerLateUpdate, "Calls \"LateUpdate\"")
        .Method("ManagerUpdate", &LuaBehaviour::ManagerUpdate, "Does nothing")
        .Method("OnTriggerEnter2D", &LuaBehaviour::OnTriggerEnter2D,
                "Calls the script's OnTriggerEnter2D with the other collider")
        .Method("OnTriggerExit2D", &LuaBehaviour::OnTriggerExit2D,
                "Calls the script's OnTriggerExit2D with the other collider")
        .Field("luaName", &LuaBehaviour::luaName, "The script name; \"Undefine\" until bound")
        .Property("LuaName", &LuaBehaviour::LuaName, "The script table's name this behaviour calls into");
    // What LuaHelper.AddTriggerBehaviour answers.
    b.Class<TriggerBehaviour, engine::Behaviour>(
         "ScriptKit", "TriggerBehaviour",
         "Forwards an object's 3D trigger and collision events to script handlers")
        .Method("SetTriggerBehaviourFunc", &TriggerBehaviour::SetTriggerBehaviourFunc,
                "Binds handler names to functions")
        .Field("luaName", &TriggerBehaviour::luaName, "The script name; \"Undefine\" until bound")
        .Property("LuaName", &TriggerBehaviour::LuaName, "The script table's name this behaviour calls into");
}

// Managers, objects, coordinates, files, QR codes, textures and tweens.
void BindLuaHelperServices(engine::lua::ClassBuilder<LuaHelper>& c) {
    using H = LuaHelper;
    // Continues the builder that BindLuaHelper opened, so these members join the same LuaHelper
    // class. A name that appears twice, such as Instantiate or CreatQR, is registered once for
    // each argument form: Instantiate differs by the number of arguments, CreatQR by the type of
    // the first. Lambdas are used there because the address of an overloaded C++ function does not
    // say which overload is meant.
    c.Static("GetPanelManager", &H::GetPanelManager, "The manager registered as \"PanelManager\", or nil")
        .Static("GetResManager", &H::GetResManager, "ResourceManager, or nil")
        .Static("GetNetManager", &H::GetNetManager, "NetworkManager, or nil")
        .Static("GetSoundManager", &H::GetSoundManager, "SoundManager, or nil")
        .Static("GetGameManager", &H::GetGameManager, "GameManager, or nil")
        .Static("GetNativeManager", &H::GetNativeManager, "NativeManager, or nil")
        .Static("GetSceneManager", &H::GetSceneManager, "SceneManager, or nil")
        .Static("GetVersionUpdateManager", &H::GetVersionUpdateManager, "VersionUpdateManager, or nil")
        .Static("GetType", &H::GetType,
                "The registered component type of that full name (the name AddComponent takes), or nil")
        .Static(
            "Instantiate", [](engine::GameObject& go) { return H::Instantiate(go); }, "A copy of the object")
        .Static(
            "Instantiate",
            [](engine::GameObject& go, engine::Transform* parent) { return H::Instantiate(go, parent); },
            "A copy under that parent")
        .Static("ObjectIsNull", &H::ObjectIsNull, "True for nil and for a destroyed object")
        .Static("GetChildren", &H::GetChildren, "The direct children, in child order")
        .Static("MoveGameObjectToCurScene", &H::MoveGameObjectToCurScene,
                "Moves the object into the active scene")
        .Static("GetRootGameObjectBySceneIdx", &H::GetRootGameObjectBySceneIdx,
                "(index): the root objects of the loaded scene at that index")
        .Static("OnCallLuaFunc", &H::OnCallLuaFunc,
                "(bytes, func): func(bytes), then a warning with the length")
        .Static("OnJsonCallFunc", &H::OnJsonCallFunc,
                "(text, func): a warning with the text, then func(text)")
        .Static("WorldToScreenPoint", &H::WorldToScreenPoint, "Through the main camera")
        .Static("WorldToCanvasPoint", &H::WorldToCanvasPoint, "A local point of the canvas's rectangle, z 0")
        .Static("ScreenToCanvasPoint", &H::ScreenToCanvasPoint, "A local point of the canvas's rectangle")
        .Static("Raycast2D", &H::Raycast2D, "The 2D collider under the pointer, seen through the camera")
        .Static("Raycast", &H::Raycast,
                "(ray, maxDistance, layerMask, triggerMode): a RaycastHit, empty on a miss")
        .Static("SamplePosition", &H::SamplePosition,
                "(position, maxDistance, areaMask): the nearest navigation-mesh point of any area")
        .Static("GetInspectorRotationValueMethod", &H::GetInspectorRotationValueMethod,
                "Local Euler angles at two decimals")
        .Static("DrawRay", &H::DrawRay, "A red debug line along the ray, for 1 second")
        .Static("DrawLine", &H::DrawLine, "(start, end, seconds): a red debug line")
        .Static("WriteAllBytes", &H::WriteAllBytes,
                "(username, filename, bytes, folder): the file's path; names plain, folder inside the game's")
        .Static("ReadAllPhotoName", &H::ReadAllPhotoName, "(username, folder): the files' paths, or nil")
        .Static("ReadPhotoByName", &H::ReadPhotoByName, "(path): the bytes, or nil")
        .Static("DeleteFileByPath", &H::DeleteFileByPath, "Deletes a file, or a folder with its contents")
        .Static("EncodeTex2DToPNG", &H::EncodeTex2DToPNG, "The texture as PNG file bytes")
        .Static("LoadPNGtoTex2D", &H::LoadPNGtoTex2D, "(texture, bytes): the texture, now showing the image")
        .Static("OpenFileDialog", &H::OpenFileDialog, "onEnd(path) when the dialog gives one")
        .Static("SaveFileDialog", &H::SaveFileDialog, "onEnd(path) when the dialog gives one")
        .Static("OpenFolder", &H::OpenFolder, "Asks the system to open the path")
        .Static("GetSystemLanguage", &H::GetSystemLanguage,
                "The device's language name, such as English or ChineseSimplified")
        .Static("SetQualitySetting", &H::SetQualitySetting,
                "(index): switches to that quality level unless it is the current one")
        .Static("PhoneVibrate", &H::PhoneVibrate, "Vibrates the device once")
        .Static("SetCorvelUserId", &H::SetCorvelUserId, "The user id the crash reporter writes")
        .Static("ShowAttentionMsgbox", &H::ShowAttentionMsgbox, "Does nothing")
        .Static("Encode", &H::Encode,
                "(text, width, height): width*height colours, bottom row first, level L")
        .Static("GenerateQRCode256", &H::GenerateQRCode256, "An upright code, level L")
        .Static("GenerateQRCode", &H::GenerateQRCode,
                "A code mirrored about its diagonal, level M; square only")
        .Static(
            "CreatQR",
            [](engine::Image& image, const std::string& text, int w, int h) {
                // The Image& parameter selects the overload for Image; the entry of the same name
                // below does so for RawImage. The two lambdas are otherwise alike and should keep
                // the same argument order.
                return H::CreatQR(image, text, w, h);
            },
            "The image, now showing the code (256x256: upright, else mirrored)")
        .Static(
            "CreatQR",
            [](engine::RawImage& image, const std::string& text, int w, int h) {
                // Both forms return what H::CreatQR answers, so a script can go on with the
                // component it passed in.
                return H::CreatQR(image, text, w, h);
            },
            "The raw image, now showing the code (256x256: upright, else mirrored)")
        .Static(
            "Combine4x4",
            [](bool linear, engine::Texture2D* t1, engine::Texture2D* t2, engine::Texture2D* t3,
               std::optional<engine::Texture2D*> t4) {
                // The fourth texture may be left out. An omitted argument and an explicit nil both
                // reach Combine4x4 as a null pointer, while the first three are passed on exactly
                // as the script gave them.
                return H::Combine4x4(linear, t1, t2, t3, t4.value_or(nullptr));
            },
            "(isLiner, tex1, tex2, tex3[, tex4]): one texture of twice the width, or nil")
        .Static(
            "CombineBlocks",
            [](const std::vector<std::uint8_t>& src, std::vector<std::uint8_t> dst, int dstx, int dsty,
               int width, int block, int bytes, int length) {
                // dst is a by-value parameter, so the blocks are written into this lambda's own
                // copy of the bytes. The string that the script passed in stays as it was.
                H::CombineBlocks(src, dst, dstx, dsty, width, block, bytes, length);
                // The changed copy is the only way the result gets back. A script has to assign
                // it, as in dst = LuaHelper.CombineBlocks(src, dst, ...); a call that drops the
                // answer has no visible effect on its data.
                return dst;
            },
            "Answers dst with src's blocks copied in (Lua strings cannot change in place)")
        .Static("CombineMeshUVs", &H::CombineMeshUVs,
                "(rects, uvArrays): the UVs placed into their rectangles")
        .Static("InsertVisibleRendererTOLODS", &H::InsertVisibleRendererTOLODS,
                "Adds a BillboardRenderer to insertGo and to every level of lodGo's LODGroup")
        .Static("KelmoraTo", &H::KelmoraTo,
                "(setter, from, to, seconds, ease): a Tween calling setter(value) each frame")
        .Static("GetPlayerPrefabBindingKeys", &H::GetPlayerPrefabBindingKeys,
                "The binding keys of the director's timeline, logged too");
}

// Registers LuaHelper in two steps on one builder: first the functions that attach script handlers
// to objects and UI controls, then the general services.
void BindLuaHelper(Binder& b) {
    // The builder is kept in a named variable because BindLuaHelperServices takes it by non-const
    // reference, which a temporary could not bind to.
    auto c = b.Class<LuaHelper>("ScriptKit", "LuaHelper", "Static helpers for scripts");
    // For the Add functions nil is a normal answer that scripts must check before using the
    // result. With AddLuaPointerHandler it also covers success: when a handler of that name
    // exists, it is rebound and nil comes back, so nil there does not mean that the function was
    // left unbound. GetLuaPointerHandler finds the existing handler in that case.
    c.Static("AddLuaBehaviour", &LuaHelper::AddLuaBehaviour,
             "(go, scriptName, names, functions): a bound LuaBehaviour, or nil")
        .Static("AddTriggerBehaviour", &LuaHelper::AddTriggerBehaviour,
                "(go, scriptName, names, functions): a bound TriggerBehaviour, or nil")
        .Static("GetLuaBehaviour", &LuaHelper::GetLuaBehaviour,
                "The object's LuaBehaviour of that name, or nil")
        .Static(
            "AddLuaPointerHandler", &LuaHelper::AddLuaPointerHandler,
            "(go, scriptName, func): a new bound LuaPointerHandler; nil when one of that name was rebound")
        .Static("GetLuaPointerHandler", &LuaHelper::GetLuaPointerHandler,
                "The object's LuaPointerHandler of that name, or nil")
        .Static("AddLuaDragHandler", &LuaHelper::AddLuaDragHandler,
                "(go, scriptName, func): a new bound LuaDragHandler, or nil")
        .Static("AddClick", &LuaHelper::AddClick, "(go, func): the button's only script listener, func(go)")
        .Static("RemoveClickListeners", &LuaHelper::RemoveClickListeners,
                "Removes every click listener of the object's button (nothing for nil)")
        .Static("AddToggleEvent", &LuaHelper::AddToggleEvent,
                "(go, func): the toggle's only script listener, func(go, isOn)")
        .Static("RemoveToggleEvents", &LuaHelper::RemoveToggleEvents,
                "Removes every value-changed listener of the object's toggle (nothing for nil)");
    // Passing the same builder on keeps all members in one class; a second Class call for
    // LuaHelper would be a separate registration.
    BindLuaHelperServices(c);
}

// Registers the message buffer. The write and read members come in pairs, and a reader must call
// them in the order in which the writer did, since each read takes the next bytes as the type it
// names.
void BindByteBuffer(Binder& b) {
    using B = ByteBuffer;
    // One constructor covers both modes: without an argument the optional is empty and the buffer
    // writes, with bytes it reads. Byte order differs by type and both ends must agree on it:
    // WriteInt(1) gives 01 00 00 00, while WriteFloat(1.0) gives 3F 80 00 00. Lengths count bytes,
    // not characters, so a string with accented letters has a larger count than its letters.
    // WriteString has a 16-bit length, which can express at most 65535 bytes; WriteBytes has a
    // 32-bit one, so 2 bytes of data take 6 in the message.
    b.Class<B>("ScriptKit", "ByteBuffer",
               "Bytes of a binary message: little-endian integers, big-endian floats")
        .New<std::optional<std::vector<std::uint8_t>>>("New() writes; New(bytes) reads them from the start")
        .Method("Close", &B::Close, "Closes the writer, the reader and the buffer")
        .Method("WriteByte", &B::WriteByte, "Writes one byte")
        .Method("WriteInt", &B::WriteInt, "Writes a 32-bit signed integer, little-endian")
        .Method("WriteShort", &B::WriteShort, "Writes 16 bits, little-endian, from an unsigned value")
        .Method("WriteLong", &B::WriteLong, "Writes a 64-bit signed integer, little-endian")
        .Method("WriteFloat", &B::WriteFloat, "Writes a single-precision float, big-endian")
        .Method("WriteDouble", &B::WriteDouble, "Writes a double-precision float, big-endian")
        .Method("WriteString", &B::WriteString, "16-bit length, then the UTF-8 bytes")
        .Method("WriteBytes", &B::WriteBytes, "32-bit length, then the bytes")
        .Method("WriteBuffer", &B::WriteBuffer, "As WriteBytes")
        .Method("ReadByte", &B::ReadByte, "Reads one byte")
        .Method("ReadInt", &B::ReadInt, "Reads a 32-bit signed integer, little-endian")
        .Method("ReadShort", &B::ReadShort,
                "Reads 16 bits, little-endian, handed back as unsigned (0..65535)")
        .Method("ReadLong", &B::ReadLong, "Reads a 64-bit signed integer, little-endian")
        .Method("ReadFloat", &B::ReadFloat, "Reads a single-precision float, big-endian")
        .Method("ReadDouble", &B::ReadDouble, "Reads a double-precision float, big-endian")
        .Method("ReadString", &B::ReadString,
                "Reads a 16-bit little-endian byte count, then that many UTF-8 bytes")
        .Method("ReadBytes", &B::ReadBytes, "Reads a 32-bit little-endian byte count, then that many bytes")
        .Method("ReadBuffer", &B::ReadBuffer, "As ReadBytes")
        .Method("ToBytes", &B::ToBytes, "Everything written so far")
        .Method("Flush", &B::Flush, "Flushes the writer");
}

// Exposes the reader class together with the slot that holds the reader in use, so a script can
// inspect it or put another one in its place.
void BindLuaFileUtils(Binder& b) {
    using ZebFramework::ZebLuaFileUtils;
    // New makes a separate reader and leaves the current one in place; only assigning it to
    // ZebLuaFileUtils.Instance installs it. The path cache is an ordinary member, so
    // ClearPathCache empties the cache of the reader it is called on and of no other. ReadFile can
    // answer nothing for an unknown script, and it falls back to the runtime's script folder when
    // the content lacks the key. GetLuaFilePath works from the search entries instead, so its
    // answer does not tell where ReadFile takes its bytes from.
    b.Class<ZebLuaFileUtils>("ZebFramework", "ZebLuaFileUtils",
                             "The script reader: scripts from the content system")
        .New<>("A script reader; ZebLuaFileUtils.Instance is the one the host uses")
        .Method("ReadFile", &ZebLuaFileUtils::ReadFile, "The bytes of \"Assets/Lua/<name>[.lua]\"")
        .Method("GetLuaFilePath", &ZebLuaFileUtils::GetLuaFilePath,
                "The first existing file of the search entries")
        .Method("ReadLuaFileText", &ZebLuaFileUtils::ReadLuaFileText,
                "(fileName): the script's text from the content (Assets/Lua/<name>.lua)")
        .Method("ClearPathCache", &ZebLuaFileUtils::ClearPathCache, "Forgets every resolved script path")
        .StaticProperty(
            "Instance", [] { return ZebLuaFileUtils::Instance(); },
            [](std::shared_ptr<ZebLuaFileUtils> r) { ZebLuaFileUtils::SetInstance(std::move(r)); },
            "The reader every script read goes through");
}

// Integer form when both bounds are whole numbers, else the float form:
// scripts have one number type.
// Bounds the forms cannot hold are refused: converted, they would be
// undefined behaviour and in practice pin every result to one value.
double Random(double min, double max) {
    // A lambda, so the message prefix with both bounds is formatted only when one of the checks
    // below throws, not on every call.
    auto bounds = [&] { return TextFormat::Format("Util.Random({0}, {1}): ", {min, max}); };
    // This has to come before the whole-number test: an infinity equals its own truncation and
    // would pass as whole. NaN is stopped here too, as it would slip through the range comparisons
    // further down, which are all false for it.
    if (!std::isfinite(min) || !std::isfinite(max))
        throw std::invalid_argument(bounds() + "the bounds must be finite numbers");
    // Both bounds must be whole for the integer form, which leaves out the maximum: Random(1, 5)
    // yields 1 to 4, and Random(0, 1) yields only 0. Writing 0.0 and 1.0 changes nothing, since
    // the values are equal. A single fractional bound, as in Random(1, 5.5), selects the float
    // form.
    if (IsWhole(min) && IsWhole(max)) {
        // A double holds every 32-bit integer exactly, so these limits are exact: 2147483647 is
        // accepted and 2147483648 is refused. Each bound is tested against both limits because
        // nothing here requires min to be the smaller one.
        constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        if (min < lo || min > hi || max < lo || max > hi)
            throw std::invalid_argument(bounds() + "whole bounds must lie within -2147483648..2147483647");
        // After the range check both casts are exact. The integer result widens to double without
        // loss, which suits the single number type of scripts.
        return Util::Random(static_cast<int>(min), static_cast<int>(max));
    }
    // Doubles of such size have no fraction left, so two of them are already refused by the
    // integer branch. This test matters when the other bound is fractional: Random(0.5, 1e39)
    // arrives here and throws, as a float ends near 3.4e38.
    constexpr double limit = std::numeric_limits<float>::max();
    if (std::fabs(min) > limit || std::fabs(max) > limit)
        throw std::invalid_argument(bounds() + "the bounds lie outside the range of a float");
    // The casts round each bound to the nearest float, so a bound such as 0.1 is slightly shifted,
    // and the result carries only float precision even though it is returned as a double.
    return Util::Random(static_cast<float>(min), static_cast<float>(max));
}

// Turns one lookup on a Transform into a script function that takes either a GameObject or a
// Transform. Find is deduced from the argument, so Util::Child and Util::Peer can be passed by
// address only as long as each has a single C++ overload.
template <class Find>
auto ObjectForms(Find find) {
    // Both lambdas hold their own copy of find, because they outlive this call inside the
    // registered function. The GameObject form dereferences the object's transform and so relies
    // on there being one; the path is handed on unchanged in both forms.
    return engine::lua::Overloads(
        [find](GameObject& go, const std::string& path) { return find(*go.transform(), path); },
        [find](Transform& t, const std::string& path) { return find(t, path); });
}

// Registers Util. Most entries point straight at its static members, but two names lead elsewhere,
// to free functions.
void BindUtil(Binder& b) {
    using U = Util;
    // Random is bound to the checking function above, not to Util::Random, so script calls pass
    // the bounds checks first; binding the member directly would skip them. ClearMemory is a free
    // function as well. ClearChild takes pointers in both of its forms, and the GameObject form
    // turns a nil object into a null transform before the call, so that both forms treat nil
    // alike.
    b.Class<Util>("ScriptKit", "Util", "Conversions, paths, files, calls into scripts")
        .New<>("An instance; every member is static, so scripts rarely need one")
        .Static("Int", &U::Int, "The value as a 32-bit integer")
        .Static("Float", &U::Float, "The value as a 32-bit float, rounded to 2 decimal places")
        .Static("Long", &U::Long, "The value as a 64-bit integer")
        .Static("Random", &Random, "[min, max) for whole bounds, [min, max] otherwise")
        .Static("Uid", &U::Uid, "The text after the last _ (the whole text when there is none)")
        .Static("GetTime", &U::GetTime, "Milliseconds since 1970 (UTC)")
        .Static("Child", ObjectForms(&U::Child),
                "(go, path): the object at that relative path under it, nil when absent")
        .Static("Peer", ObjectForms(&U::Peer),
                "(go, path): the object at that relative path under its parent, nil when absent")
        .Static("md5", &U::md5, "MD5 of the text's UTF-8 bytes, 32 lowercase hex digits")
        .Static("md5file", &U::md5file, "MD5 of the file's bytes, 32 lowercase hex digits")
        .Static("ClearChild",
                engine::lua::Overloads([](Transform* t) { U::ClearChild(t); },
                                       [](GameObject* go) { U::ClearChild(go ? go->transform() : nullptr); }),
                "Destroys every child of the object (nothing for nil)")
        .Static("ClearMemory", &ClearMemory,
                "Collects garbage, unloads unreferenced assets, then the script state's garbage")
        .Static("GetRelativePath", &Util::GetRelativePath,
                "A file URL of the folder local content loads read from, ending in /")
        .Static("GetFileText", &U::GetFileText, "(path): the file's whole text")
        .Static("AppContentPath", &Util::AppContentPath,
                "Where the packed content lies: a jar URL on Android, the data folder's StreamingAssets "
                "elsewhere")
        .Static("Log", &U::Log, "Writes the text to the engine log as information")
        .Static("LogWarning", &U::LogWarning, "Writes the text to the engine log as a warning")
        .Static("LogError", &U::LogError, "Writes the text to the engine log as an error")
        .Static("CheckRuntimeFile", &U::CheckRuntimeFile,
                "Editor-only check of generated files: always true here")
        .Static(
            "CallMethod",
            [](const std::string& module, const std::string& func, Values args) {
                // A missing args array stands for a call without arguments. The values are passed
                // as one array, so a script wraps even a single argument: CallMethod("M", "f",
                // {5}).
                return Util::CallMethod(module, func, args.value_or(std::vector<LuaValue>{}));
            },
            "(module, func, args): calls module.func with the values of args; answers its results as a table")
        .Static(
            "CallMethodWithoutModule",
            [](const std::string& func, Values args) {
                // Same handling of args as CallMethod, but func is looked up as a global, so the
                // array is the second argument here and not the third.
                return Util::CallMethodWithoutModule(func, args.value_or(std::vector<LuaValue>{}));
            },
            "(func, args): calls the global func with the values of args; answers its results as a table")
        .Static("CheckEnvironment", &Util::CheckEnvironment,
                "Whether the runtime can start: always true here")
        .Static("ExecuteCommand", &U::ExecuteCommand, "Development aid; off unless the host enables it")
        .Static("CopyDirectory", &U::CopyDirectory,
                "(source, destination): copies the folder and everything in it")
        .Static("DeleteDirectory", &U::DeleteDirectory, "(path): deletes the folder and everything in it")
        .StaticProperty("DataPath", &Util::DataPath,
                        "The folder of downloaded and unpacked content, ending in /")
        .StaticProperty("NetAvailable", &U::NetAvailable,
                        "Whether the device reports any internet reachability")
        .StaticProperty("IsWifi", &U::IsWifi,
                        "Whether the device reaches the internet through Wi-Fi (a local network)");
}

// Scripts may pass nil where a name or a path belongs: the helpers never
// raise, so a nil name is the member's logged failure and its empty result.
using Name = std::optional<std::string>;

// Runs body with the name when there is one, else logs and answers an empty result. Result is void
// unless the caller names it, and callers that return a value must name the type that the body's
// answer converts to.
template <class Result = void, class Body>
Result WithName(const char* member, const Name& name, Body&& body) {
    // Only nil counts as missing. An empty string is a present value and goes on to the helper,
    // which deals with it itself.
    if (name) return body(*name);
    // The record carries the member's name as scripts know it, for example "RemoveFile Fail()", so
    // each caller has to pass the same text that it registers under.
    ZebFramework::Log::Instance().errorFormat("{0} Fail()", {member});
    // A value-initialised Result is the failure answer: an empty optional for Text and Bytes,
    // false for bool. With void the branch is discarded and the function simply ends.
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// Registers FileUtils. The lambdas take names as optionals and flags as optional booleans, so a
// nil from a script reaches WithName or a default instead of failing at the conversion of the
// argument.
void BindFileUtils(Binder& b) {
    using F = ZebFramework::FileUtils;
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    using Text = std::optional<std::string>;
    // Omitted flags all become false, which is the more cautious choice where data is at stake: no
    // overwriting in CopyDirectory and no deletion of contents in RemoveDirectory. ClearPathCache,
    // GetAndroidJavaObject and the static field need no name and are bound directly.
    b.Class<F>("ZebFramework", "FileUtils", "File and folder helpers; failures are logged, never raised")
        .Static(
            "ReadAllText",
            [](const Name& name, std::optional<bool> noMd5) {
                // An empty name is the helper's own logged failure.
                return F::ReadAllText(name.value_or(""), noMd5.value_or(false));
            },
            "(fileName, noMd5): the file's whole text; nil and an error record for no name")
        .Static(
            "getFileContent",
            [](const Name& path) {
                // Bytes is named so that a nil path gives an empty optional, the same kind of
                // answer as the helper's own.
                return WithName<Bytes>("getFileContent", path, [](auto& p) { return F::getFileContent(p); });
            },
            "(path): the file's bytes")
        .Static(
            "IsFileExists",
            [](const Name& path) {
                // A nil path gives false, just like a file that is not there; only the log record
                // tells the two apart.
                return WithName<bool>("IsFileExists", path, [](auto& p) { return F::IsFileExists(p); });
            },
            "(path): whether the file exists; false on any failure")
        .Static(
            "IsDirectoryExists",
            [](const Name& path) {
                // Follows IsFileExists: nil gives false and a log record.
                return WithName<bool>("IsDirectoryExists", path,
                                      [](auto& p) { return F::IsDirectoryExists(p); });
            },
            "(path): whether the folder exists; false on any failure")
        .Static(
            "CreateDirectory",
            [](const Name& path) {
                // No result type is named, so nothing is returned to the script. To learn whether
                // the folder now exists, it has to ask IsDirectoryExists.
                WithName("CreateDirectory", path, [](auto& p) { F::CreateDirectory(p); });
            },
            "(path): creates the folder and missing parents")
        .Static(
            "CopyDirectory",
            [](const Name& src, const Name& des, std::optional<bool> iscover) {
                // The two checks are nested so that the copy runs only with both names present.
                // src is checked first: when both are nil, a single record is written, because the
                // inner check is never reached. Either failure logs the same text, which does not
                // say which name was missing.
                WithName("CopyDirectory", src, [&](auto& s) {
                    WithName("CopyDirectory", des,
                             [&](auto& d) { F::CopyDirectory(s, d, iscover.value_or(false)); });
                });
            },
            "(src, des, iscover): copies a folder tree; iscover overwrites existing files")
        .Static(
            "RemoveFile",
            [](const Name& path) { WithName("RemoveFile", path, [](auto& p) { F::RemoveFile(p); }); },
            "(path): deletes the file when it exists")
        .Static(
            "RemoveDirectory",
            [](const Name& path, std::optional<bool> recursive) {
                // The contents are deleted only when a script passes true for recursive; nil and
                // an omitted argument both count as false.
                WithName("RemoveDirectory", path,
                         [&](auto& p) { F::RemoveDirectory(p, recursive.value_or(false)); });
            },
            "(path, recursive): deletes the folder, with its contents when recursive")
        .Static(
            "SetDirectoryAttributesNormal",
            [](const Name& directory) {
                // Like the other void members, a nil directory is logged and nothing else happens.
                WithName("SetDirectoryAttributesNormal", directory,
                         [](auto& d) { F::SetDirectoryAttributesNormal(d); });
            },
            "(directory): clears read-only and similar flags of every file below it")
        .Static("GetAndroidJavaObject", &F::GetAndroidJavaObject,
                "The Android activity, taken on first use and then kept (a stand-in off a device)")
        .Static(
            "Md5Path",
            [](const Name& source, const Name& ext) {
                // Only source is required. A nil ext is no failure but an empty suffix, so the
                // answer is then the 32 digits alone; with ".lua" it has 36 characters. The lambda
                // states Text as its return type so that its answer matches the optional that
                // WithName returns.
                return WithName<Text>("Md5Path", source,
                                      [&](auto& s) -> Text { return F::Md5Path(s, ext.value_or("")); });
            },
            "(source, ext): MD5 of source as 32 lowercase hex digits followed by ext")
        .Static(
            "GetFilePath",
            [](const Name& name, std::optional<bool> noMd5) {
                // Leaving out noMd5 means false, so in bundle mode the hashed name is looked up. A
                // script that wants a file stored under its plain name has to pass true.
                return WithName<Text>("GetFilePath", name,
                                      [&](auto& n) { return F::GetFilePath(n, noMd5.value_or(false)); });
            },
            "(fileName, noMd5): the first search path that holds the file, cached; hashed name in bundle "
            "mode unless noMd5")
        .Static(
            "GetFileName",
            [](const Name& name, std::optional<bool> keepExt) {
                // Without keepExt the flag is false. It matters only in bundle mode, since the
                // name otherwise comes back unchanged. This gives a name, not a path: unlike
                // GetFilePath it does not search for the file.
                return WithName<Text>("GetFileName", name, [&](auto& n) -> Text {
                    return F::GetFileName(n, keepExt.value_or(false));
                });
            },
            "(fileName, keepExt): the hashed name in resource bundle mode (own extension when keepExt), else "
            "unchanged")
        .Static(
            "GetLuaFilePath",
            [](const Name& name) {
                // This is the lookup of FileUtils, a separate entry from the GetLuaFilePath method
                // of ZebLuaFileUtils, which belongs to a reader instance.
                return WithName<Text>("GetLuaFilePath", name, [](auto& n) { return F::GetLuaFilePath(n); });
            },
            "(fileName): the script file that name resolves to")
        .Static(
            "AddSearchPath",
            [](const Name& path, std::optional<bool> front) {
                // Order decides which file wins, as GetFilePath takes the first search path that
                // holds it. A folder meant to override others needs front set to true; by default
                // front is false.
                WithName("AddSearchPath", path, [&](auto& p) { F::AddSearchPath(p, front.value_or(false)); });
            },
            "(path, front): adds a folder to the file search paths, first when front")
        .Static(
            "AddLuaSearchPath",
            [](const Name& path, std::optional<bool> front) {
                // The entry is a pattern such as one ending in "?.lua", not a bare folder as in
                // AddSearchPath, and it goes into the separate list for scripts.
                WithName("AddLuaSearchPath", path,
                         [&](auto& p) { F::AddLuaSearchPath(p, front.value_or(false)); });
            },
            "(path, front): adds a pattern to the script search paths, first when front")
        .Static("ClearPathCache", &F::ClearPathCache, "Forgets every resolved file and script path")
        .StaticField("m_isUseLuaJit32", &F::m_isUseLuaJit32,
                     "Kept for scripts that read it; nothing in the framework uses it");
}

}  // namespace

// The one function here that is visible outside; the others sit in the unnamed namespace and are
// reached only through it. A new group of classes needs its own call in this list, or scripts will
// not see it.
void BindScript(Binder& b) {
    // LuaManager names ::Manager as its base, and LuaBehaviour below names ::View; neither base is
    // registered by these calls.
    BindLuaManager(b);
    BindBehaviour(b);
    BindLuaHelper(b);
    BindByteBuffer(b);
    BindLuaFileUtils(b);
    BindUtil(b);
    BindFileUtils(b);
}

}  // namespace ScriptKit
