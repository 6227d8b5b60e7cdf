/*
 * Drives a day clock and turns weather profiles into lighting, water, sky, cloud shadow, wind and
 * particle settings. Awake picks the starting profile; after that Tick moves the clock, closes a
 * finished transition, has Evaluate blend the current profile with the target, and writes the
 * result out. TransitionWeather and ChangeWeatherInstantly swap the shared profile and effect
 * pointers, and the following Tick makes the lighting match. BindPlayerAndCamer has to run before
 * an effect is attached, since it creates the holder the effects hang from. Water and sky values
 * go into shared materials, so their first values are saved and OnApplicationQuit puts them back.
 */
#include "world/WeatherSystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "log/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Shader.h"

namespace ZebFramework {

namespace {

using engine::Color;
using engine::LerpClamped;
using engine::LerpColor;
using engine::Vector2;

// A transition is split in thirds: the old effect and cloud shadow fade out, a pause follows, then
// the new ones fade in.
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

// Profiles on the object and its children, depth first, active ones only.
void CollectProfiles(const engine::GameObject* go, std::vector<LightInfo*>& out) {
    if (!go->activeInHierarchy()) return;
    for (LightInfo* info : go->GetComponents<LightInfo>())
        if (info->enabled()) out.push_back(info);
    for (engine::Transform* child : go->transform()->children()) CollectProfiles(child->gameObject(), out);
}

// Truncation toward zero that stays defined for any fraction a script set
// (a float past the int range would be undefined to convert).
int Truncate(float v) {
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    // The negated test also catches NaN, which becomes 0.
    if (!(v > -kLimit)) return v != v ? 0 : -2147483520;
    if (v > kLimit) return 2147483520;
    return static_cast<int>(v);
}

void SwitchOff(engine::ParticleSystem& effect) {
    effect.emission.enabled = false;
    effect.emission.rateOverTime = 0;
}

}  // namespace

void ZebWeatherSystem::Awake() {
    cloudShadow = gameObject()->GetComponentInChildren<CloudShadow>(true);
    waterAL.clear();
    weatherEffectDict.clear();
    luaBehaviourFuncDic.clear();
    zebCostomVect = engine::Vector4(0);

    std::vector<LightInfo*> profiles;
    CollectProfiles(gameObject(), profiles);
    LightInfo* start = nullptr;
    // There is no break, so with ids 2, 0, 0 the third profile wins, whereas GetLightInfo takes
    // the first match.
    for (LightInfo* p : profiles)
        if (p->weatherId == 0) start = p;  // the last clear-sky one
    if (!start && !profiles.empty()) start = profiles.front();
    lightInfo = start;
    if (!start) {
        Log::Instance().error(kNoProfile);
        set_enabled(false);
    } else {
        // A profile with intensity -1 or a plain white colour leaves the cloud shadow's own
        // settings in place here.
        if (cloudShadow && start->cloudShadowIntensity != -1 &&
            start->cloudShadowColor != Color{1, 1, 1, 1}) {
            cloudShadow->shadowIntensity = start->cloudShadowIntensity;
            cloudShadow->shadowColor = start->cloudShadowColor;
            cloudShadow->Refresh();
        }
        if (engine::GameObject* sky = engine::GameObject::FindWithTag("SkyBox")) {
            skyBoxRenderer = sky->GetComponent<engine::MeshRenderer>();
            if (skyBoxRenderer) skyBoxSharedMat = skyBoxRenderer->sharedMaterial;
            if (engine::Material* m = skyBoxSharedMat.get()) {
                // Read before Tick first writes to this shared material; OnApplicationQuit
                // restores these values.
                initSkylineColor = m->GetColor("_SkyLine_Color");
                initSkyColor = m->GetColor("_Sky_Color");
                initSkylinePower = m->GetFloat("_SkyLine_Power");
                initStarIntensity = m->GetFloat("_Star_Intensity");
                initCloudOpacity = m->GetFloat("_Clouds_Opacity");
            }
        }
    }
    colorID_waterShallow = engine::Shader::PropertyToID("_DepthGradientShallow");
    colorID_waterDepth = engine::Shader::PropertyToID("_DepthGradientDeep");
}

void ZebWeatherSystem::Update() {
    Tick(engine::Time::deltaTime());
}

// Pairs functions with names by index and ignores surplus names. On a throw, pairs already added
// stay and displayName keeps its old value. Awake clears the dictionary, so register after it;
// HourlyUpdate looks up the entry of that name.
void ZebWeatherSystem::SetLuaBehaviourFunc(const std::vector<std::string>& names,
                                           const std::vector<HourCallback>& funcs, std::string name) {
    for (std::size_t i = 0; i < funcs.size(); ++i) {
        if (i >= names.size())
            throw std::invalid_argument("SetLuaBehaviourFunc: no name for function " + std::to_string(i + 1));
        if (!luaBehaviourFuncDic.emplace(names[i], funcs[i]).second)
            throw std::invalid_argument("SetLuaBehaviourFunc: " + names[i] + " is already added");
    }
    displayName = std::move(name);
}

// Hour 6 sets the day fraction to 0.25. m_LastHour is left alone, so the next Tick notices a
// changed hour and runs HourlyUpdate, even with timeFlow off.
void ZebWeatherSystem::SetDate(int hour, int minute) {
    Hour = hour;
    Minute = minute;
    m_TimeFloat = static_cast<float>(hour) / 24.0f;
}

void ZebWeatherSystem::Tick(float dt) {
    // 1-2: the clock and the hour.
    if (timeFlow) {
        // A timeSpeeder of 1 makes a day last 86400 seconds; 60 makes it 24 minutes.
        m_TimeFloat += dt / 86400.0f * timeSpeeder;
        if (m_TimeFloat >= 1) m_TimeFloat = 0;  // no carry: the day starts again at 0
        // A fraction of 0.53125 is 12.75 hours, so Hour becomes 12 and Minute 765 % 60 = 45.
        Hour = Truncate(24 * m_TimeFloat);
        Minute = Truncate(24 * m_TimeFloat * 60) % 60;
    }
    if (Hour != m_LastHour) {
        m_LastHour = Hour;
        HourlyUpdate(Hour);
    }
    if (!lightInfo) return;

    // 4-5: the transition clock and its end.
    transitionTime += dt;
    // Checked before Evaluate, so the frame that ends the transition already shows the target
    // profile unblended.
    if (transitionLightInfo && transitionMax != 0 && transitionTime >= transitionMax) {
        lightInfo = transitionLightInfo;
        transitionLightInfo = nullptr;
        transitionTime = 0;
        transitionMax = 0;
        Log::Instance().info("切换完成");
        // The fade only brought the rate to 0; this disables the emission as well.
        if (prevEffect) SwitchOff(*prevEffect);
        prevEffect = nullptr;
    }

    const Look look = Evaluate();

    // 7: the effects fade out and in over the thirds.
    if (LightInfo* target = transitionLightInfo.get()) {
        const float p = Progress();
        const bool drift = target->weatherId != 2;
        if (engine::ParticleSystem* fading = prevEffect.get()) {
            if (p < kThird) {
                // With particleMax 300, p = 0.1 emits LerpClamped(300, 0, 0.3) = 210.
                fading->emission.rateOverTime =
                    LerpClamped(static_cast<float>(lightInfo->particleMax), 0, 3 * p);
                if (drift) Drift(*fading, look.wind);
            } else {
                fading->emission.rateOverTime = 0;
            }
        }
        if (engine::ParticleSystem* rising = currentEffect.get()) {
            if (p > kTwoThirds) {
                // With particleMax 300, p = 0.9 gives (0.9 - 2/3) * 3 = 0.7 and again a rate of
                // 210.
                rising->emission.rateOverTime =
                    LerpClamped(0, static_cast<float>(target->particleMax), (p - kTwoThirds) * 3);
                if (drift) Drift(*rising, look.wind);
            } else {
                rising->emission.rateOverTime = 0;
            }
        }
    }

    // 8: scene lighting.
    engine::RenderSettings::ambientEquatorColor = look.equator;
    engine::RenderSettings::ambientSkyColor = look.sky;
    engine::RenderSettings::ambientGroundColor = look.ground;
    if (mainLight) {
        mainLight->color = look.light;
        mainLight->intensity = look.intensity;
    }
    if (heroLight) heroLight->color = look.hero;

    // 9: water, once after a registration.
    if (waterRenderersChanged) {
        // The flag merges several registrations into one refresh; otherwise water is recoloured
        // when the hour changes.
        waterRenderersChanged = false;
        RefreshWater();
    }

    // 10: wind into the shader vector.
    if (look.wind != prevWindDir) {
        // Written only when the wind changes, so a value another caller put into x or y through
        // ZebParamChanged lasts until then.
        ZebParamChanged("x", look.wind.x);
        ZebParamChanged("y", look.wind.y);
        prevWindDir = look.wind;
    }

    // 11: cloud shadow.
    if (cloudShadow) UpdateCloudShadow(look.shadowIntensity, look.shadowColor);

    // 12: publish the vector when it changed.
    if (zebCostomVect != prevCustomVect) {
        engine::Shader::SetGlobalVector(kShaderVector, zebCostomVect);
        prevCustomVect = zebCostomVect;
    }

    // 13: skybox.
    if (lightInfo->skyBoxRealTime && skyBoxRenderer && skyBoxRenderer->sharedMaterial) {
        engine::Material& m = *skyBoxRenderer->sharedMaterial;
        m.SetColor("_Sky_Color", look.skyColor);
        m.SetColor("_SkyLine_Color", look.skylineColor);
        m.SetFloat("_SkyLine_Power", look.skyLinePower);
        m.SetFloat("_Star_Intensity", look.starIntensity);
        m.SetFloat("_Clouds_Opacity", look.cloudOpacity);
    }
}

ZebWeatherSystem::Look ZebWeatherSystem::Evaluate() const {
    const LightInfo& a = *lightInfo;
    const float t = m_TimeFloat;
    const float h = 24 * t;
    Look look;
    look.equator = a.ambientEquatorColor.Evaluate(t);
    look.sky = a.ambientSkyColor.Evaluate(t);
    look.ground = a.ambientGroundColor.Evaluate(t);
    look.light = a.lightColor.Evaluate(t);
    look.hero = a.heroLight.Evaluate(t);
    look.intensity = a.intensity.Evaluate(h);
    look.shadowIntensity = a.cloudShadowIntensity;
    look.wind = a.windSpeed;
    look.shadowColor = a.cloudShadowColor;
    look.cloudOpacity = std::clamp(a.cloudOpacity.Evaluate(h), 0.0f, 1.0f);
    look.skyColor = a.skyColor.Evaluate(t);
    look.skylineColor = a.skylineColor.Evaluate(t);
    look.skyLinePower = a.skyLinePower.Evaluate(h);
    look.starIntensity = a.starIntensity.Evaluate(h);
    if (const LightInfo* b = transitionLightInfo.get()) {
        const float p = Progress();
        look.equator = LerpColor(look.equator, b->ambientEquatorColor.Evaluate(t), p);
        look.sky = LerpColor(look.sky, b->ambientSkyColor.Evaluate(t), p);
        look.ground = LerpColor(look.ground, b->ambientGroundColor.Evaluate(t), p);
        look.light = LerpColor(look.light, b->lightColor.Evaluate(t), p);
        look.hero = LerpColor(look.hero, b->heroLight.Evaluate(t), p);
        look.intensity = LerpClamped(look.intensity, b->intensity.Evaluate(h), p);
        // With intensity 0.6, p = 0.25 gives LerpClamped(0.6, 0, 0.75) = 0.15. The wind does not
        // fade: it keeps the old value, drops to zero for the middle third, then jumps to the new
        // one.
        if (p < kThird) {
            look.shadowIntensity = LerpClamped(a.cloudShadowIntensity, 0, 3 * p);
        } else if (p < kTwoThirds) {
            look.shadowIntensity = 0;
            look.wind = Vector2(0, 0);
        } else {
            look.shadowIntensity = LerpClamped(0, b->cloudShadowIntensity, (p - kTwoThirds) * 3);
            look.wind = b->windSpeed;
        }
        look.shadowColor = LerpColor(look.shadowColor, b->cloudShadowColor, p);
        look.cloudOpacity =
            std::clamp(LerpClamped(look.cloudOpacity, b->cloudOpacity.Evaluate(h), p), 0.0f, 1.0f);
        look.skyColor = LerpColor(look.skyColor, b->skyColor.Evaluate(t), p);
        look.skylineColor = LerpColor(look.skylineColor, b->skylineColor.Evaluate(t), p);
        look.skyLinePower = LerpClamped(look.skyLinePower, b->skyLinePower.Evaluate(h), p);
        look.starIntensity = LerpClamped(look.starIntensity, b->starIntensity.Evaluate(h), p);
    }
    look.starIntensity = std::max(look.starIntensity, 0.0f);
    return look;
}

// Refresh runs only when intensity or colour differs from the last values passed on, which spares
// the work while the weather is steady. The caller must have checked that cloudShadow is set.
void ZebWeatherSystem::UpdateCloudShadow(float intensity, Color color) {
    const bool intensityChanged = intensity != prevCloudShadowIntensity;
    if (intensityChanged) {
        cloudShadow->shadowIntensity = intensity;
        prevCloudShadowIntensity = intensity;
    }
    if (color != prevCloudShadowColor) {
        cloudShadow->shadowColor = color;
        prevCloudShadowColor = color;
    } else if (!intensityChanged) {
        return;
    }
    cloudShadow->Refresh();
    cloudShadow->gameObject()->SetActive(intensity != 0);
}

void ZebWeatherSystem::HourlyUpdate(int hour) {
    RefreshWater();
    if (const LightInfo* info = lightInfo.get()) {
        // At 1 or above the day object shows, at -1 or below the night object; a value in between,
        // such as 0, hides both.
        const float v = info->dayNightTime.Evaluate(static_cast<float>(hour));
        const bool day = v >= 1;
        const bool night = v <= -1;
        if (info->dayEffGo) info->dayEffGo->SetActive(day);
        if (info->nightEffGo) info->nightEffGo->SetActive(night);
    }
    if (auto it = luaBehaviourFuncDic.find("HourlyUpdate"); it != luaBehaviourFuncDic.end() && it->second)
        it->second(static_cast<double>(hour));
}

// Colours each registered renderer from the gradients at the same index, so renderers must be
// added in the profile's order. Until their number equals that of waterNames, nothing is coloured.
void ZebWeatherSystem::RefreshWater() {
    const LightInfo* info = lightInfo.get();
    if (!info) return;
    if (waterAL.size() != info->waterNames.size()) {
        Log::Instance().debugFormat(
            "[weather]水面更新失败,原因:water材质球数量({0})和lightInfo({1})配置不一致",
            {static_cast<int>(waterAL.size()), static_cast<int>(info->waterNames.size())});
        return;
    }
    const float t = m_TimeFloat;
    const LightInfo* target = transitionLightInfo.get();
    const float p = Progress();
    for (std::size_t i = 0; i < waterAL.size(); ++i) {
        engine::MeshRenderer* r = waterAL[i].get();
        if (!r || !r->sharedMaterial) continue;  // destroyed since: skipped, the others still change
        // A list shorter than the renderers yields white. The target's lists need this too, since
        // only the current profile's waterNames count was compared.
        auto at = [t](const std::vector<engine::Gradient>& list, std::size_t k) {
            return k < list.size() ? list[k].Evaluate(t) : Color{1, 1, 1, 1};
        };
        Color deep = at(info->waterDepthDeep, i);
        Color shallow = at(info->waterDepthShallow, i);
        if (target) {
            deep = LerpColor(deep, at(target->waterDepthDeep, i), p);
            shallow = LerpColor(shallow, at(target->waterDepthShallow, i), p);
        }
        r->sharedMaterial->SetColor(colorID_waterDepth, deep);
        r->sharedMaterial->SetColor(colorID_waterShallow, shallow);
    }
}

// Appends to three lists in step, so one index names a renderer and its two original colours;
// OnApplicationQuit depends on that. The colours are read here, before the refresh this call
// requests, and a rejected renderer is logged and added to none.
void ZebWeatherSystem::AddWaterRender(engine::MeshRenderer* waterRender) {
    if (!waterRender || !waterRender->sharedMaterial) {
        Log::Instance().error("WaterRender添加失败");
        return;
    }
    engine::Material& m = *waterRender->sharedMaterial;
    if (!m.HasProperty(colorID_waterShallow)) {
        Log::Instance().error("WaterRender添加失败(没有_DepthGradientShallow)");
        return;
    }
    Log::Instance().debugFormat("[weather]添加水reneder({0})进数组", {waterRender->gameObject()->name()});
    waterAL.emplace_back(waterRender);
    initWaterShallowColors.push_back(m.GetColor(colorID_waterShallow));
    initWaterDepthColors.push_back(m.GetColor(colorID_waterDepth));
    waterRenderersChanged = true;
}

// The holder is created once and moved under the new player on later calls, taking its effects
// along. Its zero local position centres it on the player.
void ZebWeatherSystem::BindPlayerAndCamer(engine::Transform* trf, engine::Component* cm) {
    PlayerTransform = trf;
    PlayerCamera = cm;
    if (!m_EffectsTransform) {
        engine::GameObject* holder = engine::GameObject::Create("WeatherEffects", gameObject()->scene());
        holder->transform()->set_localPosition({0, 0, 0});
        m_EffectsTransform = holder->transform();
    }
    m_EffectsTransform->SetParent(trf, false);
    m_EffectsTransform->set_localPosition({0, 0, 0});
}

// Keys other than x and y are ignored. Tick publishes the vector, so a change reaches the shaders
// there.
void ZebWeatherSystem::ZebParamChanged(const std::string& key, float value) {
    if (key == "x")
        zebCostomVect.x = value;
    else if (key == "y")
        zebCostomVect.y = value;
}

// Searches again on each call, so profiles switched on or off since are respected. An unknown id
// falls back to the current profile, which makes a transition to it blend that profile with
// itself.
LightInfo* ZebWeatherSystem::GetLightInfo(int id) const {
    std::vector<LightInfo*> profiles;
    CollectProfiles(gameObject(), profiles);
    for (LightInfo* p : profiles)
        if (p->weatherId == id) return p;
    return lightInfo.get();
}

// A non-zero passed starts the transition partway: length 10 with passed 4 ends after 6 more
// seconds. A standard exception is logged and goes no further, but the profile and times set
// before it stay.
void ZebWeatherSystem::TransitionWeather(int id, float length, float passed,
                                         engine::ParticleSystem* particle) {
    try {
        transitionLightInfo = GetLightInfo(id);
        transitionTime = passed;
        transitionMax = length;
        RefreshWeatherEffect(id, particle, false);
    } catch (const std::exception& e) {
        Log::Instance().error(std::string("TransitionWeather: ") + e.what());
    }
}

void ZebWeatherSystem::ChangeWeatherInstantly(int id, engine::ParticleSystem* particle) {
    try {
        LightInfo* info = GetLightInfo(id);
        weatherId = id;
        transitionLightInfo = nullptr;
        transitionTime = 0;
        transitionMax = 0;
        // Set before the effect is refreshed, so a failure there still leaves the new profile in
        // force.
        lightInfo = info;
        RefreshWeatherEffect(id, particle, true);
    } catch (const std::exception& e) {
        Log::Instance().error(std::string("ChangeWeatherInstantly: ") + e.what());
    }
}

// The wind's y component drives world z. Each axis draws its own random factor: wind 4 with a
// scaler of 1 gives 3 to 5, and Tick's repeated calls vary it from frame to frame.
void ZebWeatherSystem::Drift(engine::ParticleSystem& effect, Vector2 wind) const {
    auto& world = engine::World::Instance();
    effect.velocityOverLifetime.enabled = true;
    effect.velocityOverLifetime.space = engine::ParticleSystemSimulationSpace::World;
    effect.velocityOverLifetime.x = world.RandomRange(0.75f, 1.25f) * wind.x * scaler_wind2FxVel;
    effect.velocityOverLifetime.z = world.RandomRange(0.75f, 1.25f) * wind.y * scaler_wind2FxVel;
}

// A particle passed in is registered under the id, so later calls can pass null and find it;
// registering the same id twice throws. TransitionWeather and ChangeWeatherInstantly catch and log
// what is thrown here.
void ZebWeatherSystem::RefreshWeatherEffect(int id, engine::ParticleSystem* particle, bool immediately) {
    engine::ParticleSystem* effect = particle;
    if (particle) {
        if (!weatherEffectDict.emplace(id, particle).second)
            throw std::invalid_argument("weather effect " + std::to_string(id) + " is already added");
    } else if (auto it = weatherEffectDict.find(id); it != weatherEffectDict.end()) {
        effect = it->second.get();
    }
    // Called only when an effect has to be attached, so weather without one works before a player
    // is bound.
    auto holder = [this]() -> engine::Transform* {
        if (!m_EffectsTransform) throw std::logic_error("no effects holder: bind the player first");
        return m_EffectsTransform.get();
    };
    if (immediately) {
        if (currentEffect) SwitchOff(*currentEffect);
        currentEffect = nullptr;
        if (!effect) return;
        currentEffect = effect;
        effect->transform()->SetParent(holder(), false);
        effect->emission.enabled = true;
        const LightInfo* info = GetLightInfo(id);
        // A particleMax of 0 leaves the rate as it is.
        if (info && info->particleMax != 0)
            effect->emission.rateOverTime = static_cast<float>(info->particleMax);
        // Without bursts the steady rate alone decides how much is emitted.
        effect->emission.SetBursts({});
        if (info) Drift(*effect, info->windSpeed);
    } else if (effect) {
        // Only the roles shift here; Tick then fades prevEffect out and currentEffect in.
        prevEffect = currentEffect;
        currentEffect = effect;
        effect->transform()->SetParent(holder(), false);
    }
}

void ZebWeatherSystem::OnApplicationQuit() {
    if (!lightInfo) return;
    for (std::size_t i = 0; i < waterAL.size(); ++i) {
        engine::MeshRenderer* r = waterAL[i].get();
        if (!r || !r->sharedMaterial || i >= initWaterDepthColors.size()) continue;
        r->sharedMaterial->SetColor(colorID_waterDepth, initWaterDepthColors[i]);
        r->sharedMaterial->SetColor(colorID_waterShallow, initWaterShallowColors[i]);
    }
    // Uses the material remembered in Awake, so restoring does not depend on the renderer still
    // existing.
    if (lightInfo->skyBoxRealTime && skyBoxSharedMat) {
        engine::Material& m = *skyBoxSharedMat;
        m.SetColor("_Sky_Color", initSkyColor);
        m.SetColor("_SkyLine_Color", initSkylineColor);
        m.SetFloat("_SkyLine_Power", initSkylinePower);
        m.SetFloat("_Star_Intensity", initStarIntensity);
        m.SetFloat("_Clouds_Opacity", initCloudOpacity);
    }
}

}  // namespace ZebFramework
