// LuaHelper: managers, objects, script callbacks, coordinates and scene
// queries, device settings, tweens and timeline keys.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/Facade.h"
#include "core/Names.h"
#include "log/Log.h"
#include "platform/anim/PlayableDirector.h"
#include "platform/anim/TimelineAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/Tween.h"
#include "platform/system/DeviceServices.h"
#include "platform/system/Input.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/RectTransform.h"
#include "script/LuaHelper.h"

namespace ScriptKit {

namespace {
// The manager getters below all go through this lookup by name and return the plain engine object,
// not the concrete manager type.
engine::Object* Manager(const char* name) {
    return AppFacade::Instance().GetManagerObject(name);
}

// Read anew on each call, so conversions follow a change of resolution.
engine::Vector2 ScreenSize() {
    return engine::Vector2(static_cast<float>(engine::Screen::width()),
                           static_cast<float>(engine::Screen::height()));
}

// Turns a missing main camera into an error that names the calling helper, so callers can use the
// reference without a check.
engine::Camera& MainCamera(const char* who) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) throw std::runtime_error(std::string("LuaHelper.") + who + ": there is no main camera");
    return *camera;
}

// The number of UTF-16 units of a UTF-8 text (a unit per byte that does not
// continue a sequence, two for four-byte sequences).
std::size_t Utf16Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes (binary 10xxxxxx) belong to a character already counted. "é" is C3 A9
        // and counts 1; an emoji such as F0 9F 98 80 counts 2, because UTF-16 stores it as a
        // surrogate pair.
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}
}  // namespace

engine::Object* LuaHelper::GetPanelManager() {
    return Manager(ManagerName::Panel);
}
engine::Object* LuaHelper::GetResManager() {
    return Manager(ManagerName::Resource);
}
engine::Object* LuaHelper::GetNetManager() {
    return Manager(ManagerName::Network);
}
engine::Object* LuaHelper::GetSoundManager() {
    return Manager(ManagerName::Sound);
}
engine::Object* LuaHelper::GetGameManager() {
    return Manager(ManagerName::Game);
}
engine::Object* LuaHelper::GetNativeManager() {
    return Manager(ManagerName::Native);
}
engine::Object* LuaHelper::GetSceneManager() {
    return Manager(ManagerName::Scene);
}
engine::Object* LuaHelper::GetVersionUpdateManager() {
    return Manager(ManagerName::VersionUpdate);
}

std::optional<std::string> LuaHelper::GetType(const std::string& classname) {
    const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(classname);
    // The name must equal the type's full name exactly; if the registry finds a type by some other
    // form of its name, the answer is still nullopt.
    if (!type || type->fullName != classname) return std::nullopt;
    return type->fullName;
}

engine::GameObject* LuaHelper::Instantiate(engine::GameObject& source, engine::Transform* parent) {
    return engine::Instantiate(&source, parent);
}

// An object whose destruction has been requested already counts as null, even while its memory is
// still there, so scripts stop using it at once.
bool LuaHelper::ObjectIsNull(const engine::Object* object) {
    return object == nullptr || object->IsDestroyRequested();
}

// Lists direct children only, in sibling index order; grandchildren are not included.
std::vector<engine::GameObject*> LuaHelper::GetChildren(engine::GameObject& go) {
    std::vector<engine::GameObject*> children;
    engine::Transform* t = go.transform();
    for (int i = 0; i < t->childCount(); ++i) children.push_back(t->GetChild(i)->gameObject());
    return children;
}

void LuaHelper::MoveGameObjectToCurScene(engine::GameObject& go) {
    engine::Scene* active = engine::World::Instance().scenes().GetActiveScene();
    if (!active) throw std::runtime_error("LuaHelper.MoveGameObjectToCurScene: no scene is active");
    // Detached first, so that the object is a root when it changes scene and no parent link runs
    // between two scenes.
    if (go.transform()->parent()) go.transform()->SetParent(nullptr);
    engine::World::Instance().MoveToScene(&go, active);
}

std::vector<engine::GameObject*> LuaHelper::GetRootGameObjectBySceneIdx(int idx) {
    auto& scenes = engine::World::Instance().scenes();
    // Valid indices run from 0 to sceneCount - 1. With two scenes loaded, 2 is refused here before
    // GetSceneAt sees it.
    if (idx < 0 || idx >= scenes.sceneCount())
        throw std::out_of_range("LuaHelper.GetRootGameObjectBySceneIdx: no loaded scene at index " +
                                std::to_string(idx) + " (" + std::to_string(scenes.sceneCount()) +
                                " loaded)");
    return scenes.GetSceneAt(idx)->GetRootGameObjects();
}

void LuaHelper::OnCallLuaFunc(const std::vector<std::uint8_t>& data, const engine::lua::LuaFunction& func) {
    // The callback runs before the log line, so if it throws, no length is logged. OnJsonCallFunc
    // has the opposite order and logs first.
    if (func.IsSet()) func.Call(data);
    engine::Debug::LogWarning("OnCallLuaFunc length:>>" + std::to_string(data.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& data, const engine::lua::LuaFunction& func) {
    // The length is in UTF-16 units, not bytes, so it can be smaller than data.size() for text
    // outside ASCII.
    engine::Debug::LogWarning("OnJsonCallback data:>>" + data + " lenght:>>" +
                              std::to_string(Utf16Length(data)));
    if (func.IsSet()) func.Call(data);
}

engine::Vector3 LuaHelper::WorldToScreenPoint(engine::Vector3 position) {
    // When the camera gives no screen point for the position, the result is (0, 0, 0) rather than
    // an error.
    return MainCamera("WorldToScreenPoint")
        .WorldToScreenPoint(position, ScreenSize())
        .value_or(engine::Vector3(0));
}

// Through the canvas's own camera when it has one (camera and world space).
engine::Vector3 LuaHelper::WorldToCanvasPoint(engine::Canvas& canvas, engine::Vector3 position) {
    engine::Vector3 screen = WorldToScreenPoint(position);
    engine::Vector2 local(0, 0);
    // Only screen x and y are used; depth is dropped and the result has z = 0. A canvas without a
    // rect transform leaves local at the origin.
    if (engine::RectTransform* rect = canvas.rectTransform())
        engine::ScreenPointToLocalPointInRectangle(*rect, engine::Vector2(screen.x, screen.y),
                                                   canvas.rootCanvas()->eventCamera(), local);
    return engine::Vector3(local, 0);
}

engine::Vector2 LuaHelper::ScreenToCanvasPoint(engine::Canvas& canvas, engine::Vector2 screen) {
    engine::Vector2 local(0, 0);
    engine::RectTransform* rect = canvas.rectTransform();
    // A failed conversion returns an explicit zero, so whatever the call may have left in local
    // does not reach the script.
    if (!rect ||
        !engine::ScreenPointToLocalPointInRectangle(*rect, screen, canvas.rootCanvas()->eventCamera(), local))
        return engine::Vector2(0, 0);
    return local;
}

engine::RaycastHit2D LuaHelper::Raycast2D(engine::Camera& guiCamera) {
    // The pointer goes from screen to world through the given camera, not the main one. Only world
    // x and y are kept, and the query tests that single point instead of casting along a
    // direction.
    engine::Vector3 pointer = engine::Input::mousePosition();
    engine::Vector3 world = guiCamera.ScreenToWorldPoint(pointer, ScreenSize());
    return engine::Physics2D::PointCast(engine::Vector2(world.x, world.y));
}

engine::RaycastHit LuaHelper::Raycast(const engine::Ray& ray, float maxDistance, int layerMask,
                                      int queryTriggers) {
    if (queryTriggers < 0 || queryTriggers > 2)
        throw std::invalid_argument("LuaHelper.Raycast: trigger mode " + std::to_string(queryTriggers) +
                                    " is not 0 (project), 1 (ignore) or 2 (collide)");
    engine::RaycastHit hit;
    // A miss returns a fresh default hit, so nothing the query may have written into hit leaks out
    // as a result.
    if (!engine::Physics::Raycast(ray, hit, maxDistance, layerMask)) return {};
    return hit;
}

engine::NavMeshHit LuaHelper::SamplePosition(engine::Vector3 position, int maxDistance, int /*areaMask*/) {
    engine::NavMeshHit hit;
    engine::NavMesh::SamplePosition(position, hit, static_cast<float>(maxDistance),
                                    engine::NavMesh::AllAreas);
    return hit;
}

// The angles pass through the two-decimal text the authoring tool shows.
engine::Vector3 LuaHelper::GetInspectorRotationValueMethod(const engine::Transform& transform) {
    engine::Vector3 e = transform.localEulerAngles();
    char text[256];  // three floats of any size
    // The largest float needs 39 digits before the point, about 43 characters with sign and
    // decimals, so three of them with separators stay well under 256.
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", e.x, e.y, e.z);
    // Cuts off the two brackets: "(12.35, 0.00, 90.00)" becomes "12.35, 0.00, 90.00".
    std::string inner(text + 1, std::strlen(text) - 2);
    engine::Vector3 out(0);
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The third number has no comma after it, so find gives npos and substr takes the rest of
        // the text. stof skips the space after each comma. An angle of 12.3456 comes back as
        // 12.35.
        std::size_t comma = inner.find(',', start);
        out[i] = std::stof(inner.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

void LuaHelper::DrawRay(const engine::Ray& ray, float distance) {
    // The line is as long as distance only for a unit direction: a direction of length 2 with
    // distance 5 draws 10 units. The last argument is the time that DrawLine lets its caller
    // choose, fixed here at 1.
    engine::DebugLines::Draw(ray.origin, ray.origin + ray.direction * distance, engine::Color{1, 0, 0, 1},
                             1.0f);
}

void LuaHelper::DrawLine(engine::Vector3 start, engine::Vector3 end, float time) {
    engine::DebugLines::Draw(start, end, engine::Color{1, 0, 0, 1}, time);
}

void LuaHelper::OpenFileDialog(const engine::lua::LuaFunction& onEnd) {
    // The dialog opens even when no callback is set. Without a chosen path the callback is not
    // called, so a script must not wait for it to learn of a cancel.
    if (auto path = engine::DeviceServices::OpenFileDialog(); path && onEnd.IsSet()) onEnd.Call(*path);
}

void LuaHelper::SaveFileDialog(const engine::lua::LuaFunction& onEnd) {
    // Follows the same rule as OpenFileDialog: only a returned path reaches the callback.
    if (auto path = engine::DeviceServices::SaveFileDialog(); path && onEnd.IsSet()) onEnd.Call(*path);
}

void LuaHelper::OpenFolder(const std::string& path) {
    engine::DeviceServices::OpenPath(path);
}

std::string LuaHelper::GetSystemLanguage() {
    return engine::DeviceServices::systemLanguage();
}

void LuaHelper::SetQualitySetting(int qualityLevelIndex) {
    auto& log = ZebFramework::Log::Instance();
    // Asking for the level already in force is logged and ends here, so the setting is not applied
    // a second time.
    if (qualityLevelIndex == engine::QualitySettings::GetQualityLevel()) {
        log.debug("QualitySetting未修改，无需设置");
        return;
    }
    log.debugFormat("重新设置QualitySetting:{0}", {std::to_string(qualityLevelIndex)});
    engine::QualitySettings::SetQualityLevel(qualityLevelIndex, true);
}

void LuaHelper::PhoneVibrate() {
    engine::DeviceServices::Vibrate();
}

void LuaHelper::SetCorvelUserId(const std::string& userId) {
    engine::CrashReporter::Instance().SetUserId(userId);
}

std::shared_ptr<engine::Tween> LuaHelper::KelmoraTo(const engine::lua::LuaFunction& setter, float startValue,
                                                    float endValue, float duration, int ease) {
    // The script passes a plain number, so it is checked against the last enumerator before the
    // cast; anything outside 0..InOutCirc throws instead of becoming an unknown curve.
    if (ease < 0 || ease > static_cast<int>(engine::Ease::InOutCirc))
        throw std::invalid_argument("LuaHelper.KelmoraTo: unknown ease " + std::to_string(ease));
    // The lambda keeps its own copy of setter, so it stays usable after this call returns. The
    // function is checked again at each step, not just once at the start.
    auto set = [setter](float v) {
        if (setter.IsSet()) setter.Call(v);
    };
    return engine::Tweens::To(set, startValue, endValue, duration, static_cast<engine::Ease>(ease));
}

std::vector<std::string> LuaHelper::GetPlayerPrefabBindingKeys(const engine::PlayableDirector& director) {
    std::vector<std::string> keys;
    // With no playable asset, or one that is not a timeline, the cast gives null and the list
    // stays empty. Otherwise the keys are the output tracks' names in track order, and equal names
    // are kept.
    if (auto* timeline = dynamic_cast<const engine::TimelineAsset*>(director.playableAsset()))
        for (const engine::TrackAsset& track : timeline->GetOutputTracks()) keys.push_back(track.name);
    std::string line;
    // The separator is added only once the line has text: keys "A" and "B" are logged as "A, B".
    // The returned list is not changed by this.
    for (auto& k : keys) line += (line.empty() ? "" : ", ") + k;
    engine::Debug::Log("GetPlayerPrefabBindingKeys: " + line);
    return keys;
}

}  // namespace ScriptKit
