#pragma once
// The day cycle and weather: a game clock (a fraction of a day) and a current
// weather profile, turned every frame into the scene's look (ambient colours,
// lights, skybox, water, cloud shadow, the wind's shader vector and the
// weather particle effects that follow the player). A change of weather is
// instant or a timed blend from the current profile into the target.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Curves.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/lua/LuaFunction.h"
#include "platform/render/Lighting.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "world/CloudShadow.h"

namespace ZebFramework {

// One weather's profile. Gradients are read at the day fraction (0..1),
// curves at the hour (0..24).
class LightInfo : public engine::Behaviour {
  public:
    int weatherId = 0;  // 0: clear sky
    engine::Gradient lightColor;
    engine::Gradient heroLight;
    engine::AnimationCurve intensity = engine::AnimationCurve::Linear(0, 1, 24, 1);
    engine::Gradient ambientSkyColor;
    engine::Gradient ambientEquatorColor;
    engine::Gradient ambientGroundColor;
    std::vector<std::string> waterNames;  // only its length is used
    std::vector<engine::Gradient> waterDepthShallow;
    std::vector<engine::Gradient> waterDepthDeep;
    engine::Vector2 windSpeed{0, 0};
    float cloudShadowIntensity = 0;  // -1: not configured (start-up only)
    engine::Color cloudShadowColor{1, 1, 1, 1};
    engine::AnimationCurve cloudOpacity = engine::AnimationCurve::Linear(0, 0, 24, 0);
    bool skyBoxRealTime = false;
    engine::Gradient skyColor;
    engine::Gradient skylineColor;
    engine::AnimationCurve skyLinePower = engine::AnimationCurve::Linear(0, -2, 24, 2);
    engine::Ref<engine::GameObject> dayEffGo;
    engine::Ref<engine::GameObject> nightEffGo;
    engine::AnimationCurve dayNightTime = engine::AnimationCurve::Linear(0, -2, 24, 2);
    engine::AnimationCurve starIntensity = engine::AnimationCurve::Linear(0, 0, 24, 5);
    std::string asset;
    int particleMax = 0;
};

class ZebWeatherSystem : public engine::Behaviour {
  public:
    using HourCallback = std::function<void(double)>;

    engine::Ref<engine::Light> mainLight;
    engine::Ref<engine::Light> heroLight;
    engine::Ref<LightInfo> lightInfo;
    engine::Ref<LightInfo> transitionLightInfo;
    float transitionTime = 0;
    float transitionMax = 0;
    std::vector<engine::Ref<engine::MeshRenderer>> waterAL;
    int weatherId = 0;
    bool waterRenderersChanged = false;
    std::map<int, engine::Ref<engine::ParticleSystem>> weatherEffectDict;
    engine::Ref<engine::ParticleSystem> currentEffect;
    engine::Ref<engine::ParticleSystem> prevEffect;
    engine::Vector2 prevWindDir{0, 0};
    engine::Ref<CloudShadow> cloudShadow;
    engine::Ref<engine::Transform> m_EffectsTransform;
    int colorID_waterShallow = 0;
    int colorID_waterDepth = 0;
    std::vector<engine::Color> initWaterShallowColors;
    std::vector<engine::Color> initWaterDepthColors;
    engine::Ref<engine::Material> skyBoxSharedMat;
    engine::Ref<engine::MeshRenderer> skyBoxRenderer;
    engine::Vector4 zebCostomVect{0, 0, 0, 0};
    engine::Vector4 prevCustomVect{0, 0, 0, 0};
    float prevCloudShadowIntensity = 0;
    engine::Color prevCloudShadowColor{0, 0, 0, 0};
    engine::Color initSkyColor, initSkylineColor;
    float initSkylinePower = 0, initStarIntensity = 0, initCloudOpacity = 0;
    engine::Ref<engine::Transform> PlayerTransform;
    engine::Ref<engine::Component> PlayerCamera;  // the camera component, kept for scripts
    int Minute = -1;
    int Hour = -1;
    int m_LastHour = -2;
    float m_TimeFloat = 0;  // day fraction, 0 <= t < 1
    float timeSpeeder = 1;  // 1: a game day per 86400 real seconds
    bool timeFlow = true;
    std::string dateStr;
    float scaler_wind2FxVel = 360;
    std::map<std::string, HourCallback> luaBehaviourFuncDic;
    std::string displayName = "ZebWeatherSystem";

    static constexpr const char* kNoProfile = "ZebWeatherSystem初始化失败:没有找到晴天的lightInfo";
    static constexpr const char* kShaderVector = "_ZebCustomVector1";

    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;

    // Adds funcs[i] under names[i]; a name already present throws
    // std::invalid_argument (after the ones before it were added).
    void SetLuaBehaviourFunc(const std::vector<std::string>& names, const std::vector<HourCallback>& funcs,
                             std::string name);
    void SetDate(int hour, int minute);
    void AddWaterRender(engine::MeshRenderer* waterRender);
    void HourlyUpdate(int hour);
    void RefreshWater();
    void BindPlayerAndCamer(engine::Transform* trf, engine::Component* cm);
    void RebindPlayer(engine::Transform*) {}
    void ZebParamChanged(const std::string& key, float value);
    void TransitionWeather(int id, float length, float passed, engine::ParticleSystem* particle = nullptr);
    void ChangeWeatherInstantly(int id, engine::ParticleSystem* particle = nullptr);
    LightInfo* GetLightInfo(int id) const;
    // Calls a script function with one number while its state is open.
    static void LuaCall(const engine::lua::LuaFunction& func, double param1) {
        if (func.IsCallable()) func.Call(param1);
    }
    bool IsTransition() const { return static_cast<bool>(transitionLightInfo); }
    // The per-frame step with the given frame time (Update passes deltaTime).
    void Tick(float dt);

  private:
    struct Look {
        engine::Color equator, sky, ground, light, hero, shadowColor, skyColor, skylineColor;
        float intensity = 0, shadowIntensity = 0, cloudOpacity = 0, skyLinePower = 0, starIntensity = 0;
        engine::Vector2 wind{0, 0};
    };
    Look Evaluate() const;
    float Progress() const { return transitionMax != 0 ? transitionTime / transitionMax : 1.0f; }
    void RefreshWeatherEffect(int id, engine::ParticleSystem* particle, bool immediately);
    void Drift(engine::ParticleSystem& effect, engine::Vector2 wind) const;
    void UpdateCloudShadow(float intensity, engine::Color color);
};

}  // namespace ZebFramework
