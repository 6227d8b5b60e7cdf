#pragma once
// Script-facing static helpers: manager access, objects, the bridges by
// script name, coordinates and scene queries, files (kept inside the game's
// folders, script/GamePaths.h), QR codes, block textures, mesh UVs, levels
// of detail, quality, tweens. Warnings go to the engine console. Nothing is
// kept between calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/lua/LuaFunction.h"
#include "platform/physics/NavMesh.h"
#include "platform/physics/Physics.h"

namespace engine {
class Camera;
class Canvas;
class Component;
class GameObject;
class Image;
class Object;
class PlayableDirector;
class RawImage;
class Texture2D;
class Transform;
class Tween;
}  // namespace engine

namespace ScriptKit {

class LuaBehaviour;
class TriggerBehaviour;

class LuaHelper {
  public:
    // Adds a LuaBehaviour bound to the handlers under scriptName and runs
    // its awake step. Nothing (and a warning) when funcArr is empty or the
    // object already has a bridge of that name.
    static LuaBehaviour* AddLuaBehaviour(engine::GameObject& go, const std::string& scriptName,
                                         const std::vector<std::string>& funcNameArr,
                                         const std::vector<engine::lua::LuaFunction>& funcArr);
    // The same with TriggerBehaviour, without an awake step.
    static TriggerBehaviour* AddTriggerBehaviour(engine::GameObject& go, const std::string& scriptName,
                                                 const std::vector<std::string>& funcNameArr,
                                                 const std::vector<engine::lua::LuaFunction>& funcArr);
    // The first LuaBehaviour of the object with that name, or nothing.
    static LuaBehaviour* GetLuaBehaviour(engine::GameObject& go,
                                         const std::optional<std::string>& scriptName);

    // The interface bridges live above the script host (src/ui): these
    // forward to the bodies start-up hands in (uiHooks), and throw when none
    // was.
    static engine::Component* AddLuaPointerHandler(engine::GameObject& go, const std::string& scriptName,
                                                   const engine::lua::LuaFunction& func);
    static engine::Component* GetLuaPointerHandler(engine::GameObject& go,
                                                   const std::optional<std::string>& scriptName);
    static engine::Component* AddLuaDragHandler(engine::GameObject& go, const std::string& scriptName,
                                                const engine::lua::LuaFunction& func);
    static void AddClick(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc);
    static void RemoveClickListeners(engine::GameObject* go);
    static void AddToggleEvent(engine::GameObject* go, const engine::lua::LuaFunction& luaFunc);
    static void RemoveToggleEvents(engine::GameObject* go);

    // Managers by their registered names; null when none is registered.
    static engine::Object* GetPanelManager();
    static engine::Object* GetResManager();
    static engine::Object* GetNetManager();
    static engine::Object* GetSoundManager();
    static engine::Object* GetGameManager();
    static engine::Object* GetNativeManager();
    static engine::Object* GetSceneManager();
    static engine::Object* GetVersionUpdateManager();

    // The registered component type of that full name ("ScriptKit.NativeManager"),
    // as the name AddComponent takes; nothing when there is none.
    static std::optional<std::string> GetType(const std::string& classname);
    static engine::GameObject* Instantiate(engine::GameObject& source, engine::Transform* parent = nullptr);
    static bool ObjectIsNull(const engine::Object* object);
    static std::vector<engine::GameObject*> GetChildren(engine::GameObject& go);
    static void MoveGameObjectToCurScene(engine::GameObject& go);
    // Throws std::out_of_range for an index with no loaded scene.
    static std::vector<engine::GameObject*> GetRootGameObjectBySceneIdx(int idx);

    static void OnCallLuaFunc(const std::vector<std::uint8_t>& data, const engine::lua::LuaFunction& func);
    static void OnJsonCallFunc(const std::string& data, const engine::lua::LuaFunction& func);

    // Throw std::runtime_error when there is no main camera.
    static engine::Vector3 WorldToScreenPoint(engine::Vector3 position);
    static engine::Vector3 WorldToCanvasPoint(engine::Canvas& canvas, engine::Vector3 position);
    static engine::Vector2 ScreenToCanvasPoint(engine::Canvas& canvas, engine::Vector2 screen);
    // The 2D collider under the pointer, seen through guiCamera; an empty
    // record (no collider) when there is none.
    static engine::RaycastHit2D Raycast2D(engine::Camera& guiCamera);
    // queryTriggers: 0 (as the project says), 1 (ignore) or 2 (collide); the
    // host's rays never hit triggers, so every mode gives the same hit.
    static engine::RaycastHit Raycast(const engine::Ray& ray, float maxDistance, int layerMask,
                                      int queryTriggers);
    static engine::NavMeshHit SamplePosition(engine::Vector3 position, int maxDistance, int areaMask);
    static engine::Vector3 GetInspectorRotationValueMethod(const engine::Transform& transform);
    static void DrawRay(const engine::Ray& ray, float distance);
    static void DrawLine(engine::Vector3 start, engine::Vector3 end, float time);

    // Files: username and filename are plain names, pathConst and path lie
    // inside the game's folders; anything else throws GamePathError.
    static std::string WriteAllBytes(const std::string& username, const std::string& filename,
                                     const std::vector<std::uint8_t>& bytes, const std::string& pathConst);
    static std::optional<std::vector<std::string>> ReadAllPhotoName(const std::string& username,
                                                                    const std::string& pathConst);
    static std::optional<std::vector<std::uint8_t>> ReadPhotoByName(const std::string& path);
    static void DeleteFileByPath(const std::string& path);
    static std::vector<std::uint8_t> EncodeTex2DToPNG(const engine::Texture2D& texture);
    // Throws std::invalid_argument when the bytes are no image.
    static engine::Texture2D* LoadPNGtoTex2D(engine::Texture2D& texture,
                                             const std::vector<std::uint8_t>& bytes);
    static void OpenFileDialog(const engine::lua::LuaFunction& onEnd);
    static void SaveFileDialog(const engine::lua::LuaFunction& onEnd);
    static void OpenFolder(const std::string& path);

    static std::string GetSystemLanguage();
    static void SetQualitySetting(int qualityLevelIndex);
    static void PhoneVibrate();
    static void SetCorvelUserId(const std::string& userId);
    static void ShowAttentionMsgbox(const std::string&) {}

    // QR codes; the textures belong to the world until destroyed.
    static std::vector<engine::Color> Encode(const std::string& textForEncoding, int width, int height);
    static engine::Texture2D* GenerateQRCode256(const std::string& text, int width, int height);
    static engine::Texture2D* GenerateQRCode(const std::string& qrcodeText, int width, int height);
    static engine::Image* CreatQR(engine::Image& image, const std::string& qrcode, int width, int height);
    static engine::RawImage* CreatQR(engine::RawImage& image, const std::string& qrcode, int width,
                                     int height);

    // Up to four square block-compressed textures of one size and format in
    // one of twice the width; null (and "Not supported.") for another format.
    static engine::Texture2D* Combine4x4(bool isLiner, engine::Texture2D* tex1, engine::Texture2D* tex2,
                                         engine::Texture2D* tex3, engine::Texture2D* tex4 = nullptr);
    // Copies width/block rows of blocks into dst at (dstx, dsty); throws
    // std::out_of_range when a row would fall outside src or dst.
    static void CombineBlocks(const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, int dstx,
                              int dsty, int width, int block, int bytes, int length);
    // Throws std::invalid_argument when packedRects is shorter than uvsArr.
    static std::vector<engine::Vector2> CombineMeshUVs(
        const std::vector<engine::Rect>& packedRects,
        const std::vector<std::vector<engine::Vector2>>& uvsArr);
    static void InsertVisibleRendererTOLODS(engine::GameObject& lodGo, engine::GameObject& insertGo);

    static std::shared_ptr<engine::Tween> KelmoraTo(const engine::lua::LuaFunction& setter, float startValue,
                                                    float endValue, float duration, int ease);
    // The binding keys (the output tracks' names) of the director's timeline, logged too.
    static std::vector<std::string> GetPlayerPrefabBindingKeys(const engine::PlayableDirector& director);

    struct UiHooks {
        using Add = std::function<engine::Component*(engine::GameObject&, const std::string&,
                                                     const engine::lua::LuaFunction&)>;
        using Listen = std::function<void(engine::GameObject*, const engine::lua::LuaFunction&)>;
        using Clear = std::function<void(engine::GameObject*)>;
        Add addLuaPointerHandler;
        std::function<engine::Component*(engine::GameObject&, const std::optional<std::string>&)>
            getLuaPointerHandler;
        Add addLuaDragHandler;
        Listen addClick;
        Clear removeClickListeners;
        Listen addToggleEvent;
        Clear removeToggleEvents;
    };
    static inline UiHooks uiHooks;
};

}  // namespace ScriptKit
