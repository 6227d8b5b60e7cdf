// The day cycle and weather: creation, the clock and its hours, transitions
// by thirds, effects, water, the cloud shadow, the skybox and quit.
#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include "WorldTest.h"

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Shader.h"
#include "platform/system/Screen.h"
#include "support/ConsoleCapture.h"
#include "world/WeatherSystem.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Gradient;
using engine::Vector2;
using engine::Vector4;
using namespace ZebFramework;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kBlack{0, 0, 0, 1};

// Runs the weather system in a small world. Build makes the usual scene; tests that need another
// layout make it by hand. The system picks its profile when it is added, so the profiles have to
// exist before that. The hours vector collects the arguments that reach the callback registered by
// Build.
class WeatherTest : public worldtest::WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A quarter second is exact in binary, so the summed frame times meet 3 s, 6 s and 9 s
        // exactly, after 12, 24 and 36 frames.
        engine::World::Instance().SetClock({4});  // 0.25 s a frame: the thirds of 9 s fall on frames
        shader = std::make_unique<engine::Shader>(
            "Test/Weather", std::vector<engine::ShaderProperty>{
                                {"_DepthGradientShallow", engine::ShaderPropertyType::Color, kWhite},
                                {"_DepthGradientDeep", engine::ShaderPropertyType::Color, kWhite}});
    }
    // Shader globals, render settings and capabilities are static and outlive the world. Without
    // these resets a published wind or switched-off image effects would carry over into the next
    // test.
    void TearDown() override {
        WorldTest::TearDown();
        engine::Shader::ClearGlobals();
        engine::RenderSettings::Reset();
        engine::RenderCapabilities::supportsImageEffects = true;
    }

    // Needs root to exist, since the profile is hung under it for the weather system to find. An
    // id of 0 marks a clear-sky profile.
    LightInfo* Profile(int id, const char* name) {
        auto* info = GameObject::Create(name)->AddComponent<LightInfo>();
        info->transform()->SetParent(root->transform());
        info->weatherId = id;
        return info;
    }
    // A root with a clear-sky and a rain profile and a cloud shadow; the
    // weather system is added last, as a scene would have it on load.
    void Build() {
        root = GameObject::Create("Weather");
        sunny = Profile(0, "Sunny");
        sunny->windSpeed = Vector2(1, 0);
        sunny->cloudShadowIntensity = 0.6f;
        sunny->particleMax = 100;
        sunny->ambientSkyColor = Gradient::TwoColor(kBlack, kBlack);
        rainy = Profile(1, "Rain");
        rainy->windSpeed = Vector2(0, 2);
        rainy->cloudShadowIntensity = 0.9f;
        rainy->particleMax = 200;
        rainy->ambientSkyColor = Gradient::TwoColor(kWhite, kWhite);
        auto* quad = GameObject::Create("CloudQuad");
        quad->transform()->SetParent(root->transform());
        quad->AddComponent<engine::MeshRenderer>()->sharedMaterial = Material();
        overlay = quad->AddComponent<CloudShadow>();
        weather = root->AddComponent<ZebWeatherSystem>();
        weather->SetLuaBehaviourFunc({"HourlyUpdate"}, {[this](double h) { hours.push_back(h); }}, "weather");
    }
    // The fixture owns the materials and hands out plain pointers. They are declared after the
    // shader, so they are destroyed before it.
    engine::Material* Material() {
        materials.push_back(std::make_unique<engine::Material>(shader.get()));
        return materials.back().get();
    }
    engine::ParticleSystem* Effect(const char* name) {
        auto* fx = GameObject::Create(name)->AddComponent<engine::ParticleSystem>();
        fx->emission.SetBursts({{0, 3}});
        return fx;
    }
    static Vector4 Published() { return engine::Shader::GetGlobalVector(ZebWeatherSystem::kShaderVector); }

    std::unique_ptr<engine::Shader> shader;
    std::vector<std::unique_ptr<engine::Material>> materials;
    GameObject* root = nullptr;
    LightInfo* sunny = nullptr;
    LightInfo* rainy = nullptr;
    CloudShadow* overlay = nullptr;
    ZebWeatherSystem* weather = nullptr;
    std::vector<double> hours;
};

TEST_F(WeatherTest, CreationChoosesTheLastClearSkyProfileElseTheFirst) {
    zeb::test::ConsoleCapture console;
    // No profile is under this object, so creation itself logs the error and disables the
    // component; Hour keeps its starting -1 because no frame reaches it.
    auto* bare = GameObject::Create("bare")->AddComponent<ZebWeatherSystem>();
    EXPECT_EQ(console.Count(ZebWeatherSystem::kNoProfile, engine::LogType::Error), 1u);
    EXPECT_FALSE(bare->enabled());
    Frames(1);
    EXPECT_EQ(bare->Hour, -1) << "a disabled system gets no frames";

    root = GameObject::Create("Weather");
    auto* storm = Profile(3, "Storm");
    auto* clearA = Profile(0, "ClearA");
    auto* clearB = Profile(0, "ClearB");
    EXPECT_EQ(root->AddComponent<ZebWeatherSystem>()->lightInfo.get(), clearB);
    // Two ways to drop out of the choice: ClearA is disabled as a component, ClearB through its
    // inactive object. Storm is then the first profile left, and a second system on the same root
    // chooses anew.
    clearA->set_enabled(false);
    clearB->gameObject()->SetActive(false);
    auto* only = root->AddComponent<ZebWeatherSystem>();
    EXPECT_EQ(only->lightInfo.get(), storm) << "no active clear-sky profile: the first one";
    EXPECT_EQ(only->GetLightInfo(3), storm);
    EXPECT_EQ(only->GetLightInfo(0), storm) << "none matches: the current profile";
}

TEST_F(WeatherTest, ClockRunsWrapsToZeroAndCallsEveryNewHour) {
    Build();
    // Hour starts at -1, so hour 0 already counts as a change and gets its call.
    Frames(1);
    EXPECT_EQ(hours, std::vector<double>{0}) << "the first frame runs hour 0";
    weather->timeSpeeder = 3600;  // a day in 24 s, an hour a second
    // Four frames of 0.25 s at speed 3600 make 3600 game seconds, one hour. The time from the
    // first frame comes on top, so the clock is just past hour 1.
    Frames(4);
    EXPECT_EQ(weather->Hour, 1);
    EXPECT_EQ(hours.back(), 1);
    // The next frame adds 0.25 * 3600 / 86400, about 0.0104, which passes 1. The fraction is then
    // set to 0 and the excess is dropped.
    weather->m_TimeFloat = 0.9999f;
    Frames(1);
    EXPECT_EQ(weather->m_TimeFloat, 0.0f) << "no carry past the end of the day";
    EXPECT_EQ(weather->Hour, 0);
    EXPECT_EQ(weather->Minute, 0);
    EXPECT_EQ(hours.back(), 0) << "hour 0 again after the wrap";

    weather->timeFlow = false;
    // Only the hour goes into the fraction: 6 / 24 = 0.25, where 6:30 would be about 0.271. Minute
    // holds 30 until a running clock works it out from the fraction again, which gives 0.
    weather->SetDate(6, 30);
    EXPECT_FLOAT_EQ(weather->m_TimeFloat, 0.25f);
    Frames(1);
    EXPECT_EQ(weather->Hour, 6);
    EXPECT_EQ(weather->Minute, 30) << "a stopped clock keeps the date as set";
    EXPECT_FLOAT_EQ(weather->m_TimeFloat, 0.25f);
    weather->timeFlow = true;
    weather->timeSpeeder = 1;
    Frames(1);
    EXPECT_EQ(weather->Hour, 6);
    EXPECT_EQ(weather->Minute, 0) << "minutes do not enter the fraction";
    EXPECT_EQ(hours.back(), 6);

    // Build has registered this name already, so a second registration throws, and the display
    // name from the first call stays in place.
    EXPECT_THROW(weather->SetLuaBehaviourFunc({"HourlyUpdate"}, {[](double) {}}, "again"),
                 std::invalid_argument);
    EXPECT_EQ(weather->displayName, "weather");
}

// The hourly step comes before the frame lights the scene: the call for an
// hour sees the light as the previous frame left it (the light's own 1 on
// the very first frame), and the same frame then sets the hour's value.
TEST_F(WeatherTest, HourlyCallSeesTheLightBeforeTheFrameSetsIt) {
    Build();
    // Rises by 0.1 an hour, from 0.1 at hour 0 to 0.2 at hour 1. The last frame before hour 1 is
    // near 0.75, so the second call sees about 0.175.
    sunny->intensity = engine::AnimationCurve::Linear(0, 0.1f, 24, 2.5f);
    auto* sun = GameObject::Create("sun")->AddComponent<engine::Light>();
    weather->mainLight = sun;
    std::vector<float> seen;
    sun->intensity = 1;
    // Replaces Build's callback through the dictionary, since SetLuaBehaviourFunc throws for a
    // name that is taken; hours therefore stays empty in this test.
    weather->luaBehaviourFuncDic["HourlyUpdate"] = [&](double) { seen.push_back(sun->intensity); };
    Frames(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 1.0f) << "hour 0's call comes before the first lighting";
    EXPECT_NEAR(sun->intensity, 0.1f, 1e-5f) << "the same frame then lights hour 0";
    weather->timeSpeeder = 3600;
    Frames(4);  // one game hour at 0.25 s a frame
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(seen[1], 0.2f) << "hour 1's call sees the last frame of hour 0";
    EXPECT_NEAR(sun->intensity, 0.2f, 1e-3f);
}

TEST_F(WeatherTest, HoursOutsideTheDayUseTheCurveEnds) {
    Build();
    auto* day = GameObject::Create("day");
    auto* night = GameObject::Create("night");
    sunny->dayEffGo = day;
    sunny->nightEffGo = night;
    // Called directly with no frame before it, so hours holds just the values passed in here and
    // no hour 0. A curve value above 1 shows the day object, one below -1 the night object.
    weather->HourlyUpdate(30);  // past the curve's end: 2, day
    EXPECT_TRUE(day->activeSelf());
    EXPECT_FALSE(night->activeSelf());
    weather->HourlyUpdate(-7);  // before its start: -2, night
    EXPECT_FALSE(day->activeSelf());
    EXPECT_TRUE(night->activeSelf());
    EXPECT_EQ(hours, (std::vector<double>{30, -7})) << "passed on as given";
    sunny->dayNightTime = engine::AnimationCurve::Constant(0, 24, 0.5f);
    weather->HourlyUpdate(12);
    EXPECT_FALSE(day->activeSelf());
    EXPECT_FALSE(night->activeSelf()) << "between -1 and 1 both are hidden";

    // 30 / 24 = 1.25 is more than a whole day, so the next frame sets the fraction to 0 and not to
    // 0.25.
    weather->SetDate(30, 0);  // a fraction past the day wraps at the next frame
    Frames(1);
    EXPECT_EQ(weather->Hour, 0);
    // -6 / 24 = -0.25. The frame moves it slightly toward 0, to about hour -5.9999, and cutting
    // off the decimals gives -5, not -6.
    weather->SetDate(-6, 0);  // a negative fraction runs up toward 0
    Frames(1);
    EXPECT_EQ(weather->Hour, -5);
    EXPECT_EQ(hours.back(), -5);
    weather->SetDate(-2000000000, 0);  // far outside: the hour saturates, nothing undefined
    Frames(1);
    EXPECT_LT(weather->Hour, -1000000000);
}

TEST_F(WeatherTest, NineSecondTransitionByThirds) {
    Build();
    auto* player = GameObject::Create("player");
    // Makes the holder that effects are hung under. It has to come before a weather change that
    // brings an effect, or that change ends in a logged error.
    weather->BindPlayerAndCamer(player->transform(), nullptr);
    ASSERT_TRUE(weather->m_EffectsTransform);
    EXPECT_EQ(weather->m_EffectsTransform->parent(), player->transform());
    auto* sunFx = Effect("sunFx");
    auto* rainFx = Effect("rainFx");
    weather->ChangeWeatherInstantly(0, sunFx);
    EXPECT_EQ(sunFx->emission.rateOverTime, 100);
    EXPECT_EQ(sunFx->emission.burstCount(), 0) << "an instant switch clears the bursts";
    EXPECT_EQ(sunFx->transform()->parent(), weather->m_EffectsTransform.get());
    Frames(1);
    EXPECT_EQ(Published(), Vector4(1, 0, 0, 0));

    zeb::test::ConsoleCapture console;
    // The arguments are the target id, the length in seconds, the time already passed and the
    // target's effect. Of the three parts of 3 s, the first fades the old weather out, the second
    // is calm and the last fades the new weather in.
    weather->TransitionWeather(1, 9, 0, rainFx);
    EXPECT_TRUE(weather->IsTransition());
    EXPECT_EQ(weather->weatherId, 0) << "a transition leaves the weather id";
    Frames(6);  // 1.5 s, p = 1/6
    // The fade-out is spread over the first third: 0.6 * (1 - 3 * 1/6) = 0.3. The emission follows
    // the same way, 100 * 0.5 = 50.
    EXPECT_NEAR(weather->prevCloudShadowIntensity, 0.3f, 1e-5f);
    EXPECT_EQ(Published(), Vector4(1, 0, 0, 0)) << "the current wind for the first third";
    EXPECT_NEAR(sunFx->emission.rateOverTime, 50, 1e-3f);
    EXPECT_TRUE(sunFx->velocityOverLifetime.enabled);
    EXPECT_EQ(sunFx->velocityOverLifetime.space, engine::ParticleSystemSimulationSpace::World);
    // The drift is the wind times 360, spread by up to a quarter either way, so only a range can
    // be checked.
    EXPECT_GE(sunFx->velocityOverLifetime.x, 0.75f * 360);
    EXPECT_LE(sunFx->velocityOverLifetime.x, 1.25f * 360);
    EXPECT_EQ(rainFx->emission.rateOverTime, 0);
    // The ambient colour does not go by thirds: it runs from black to white over the whole 9 s, so
    // 1.5 s gives 1/6.
    EXPECT_NEAR(engine::RenderSettings::ambientSkyColor.r, 1.0f / 6, 1e-5f);
    EXPECT_TRUE(overlay->gameObject()->activeSelf());

    Frames(6);  // 3 s
    EXPECT_EQ(weather->prevCloudShadowIntensity, 0);
    EXPECT_EQ(Published(), Vector4(0, 0, 0, 0)) << "no wind in the middle third";
    EXPECT_FALSE(overlay->gameObject()->activeSelf()) << "hidden at intensity 0";
    EXPECT_EQ(sunFx->emission.rateOverTime, 0);

    Frames(12);  // 6 s
    EXPECT_EQ(weather->prevCloudShadowIntensity, 0);
    EXPECT_EQ(Published(), Vector4(0, 2, 0, 0)) << "the target's wind from two thirds";
    Frames(6);  // 7.5 s
    // p is 5/6, half way through the last third: 0.9 * (5/6 - 2/3) * 3 = 0.45, and likewise 200 *
    // 0.5 = 100 for the emission.
    EXPECT_NEAR(weather->prevCloudShadowIntensity, 0.45f, 1e-5f);
    EXPECT_NEAR(rainFx->emission.rateOverTime, 100, 1e-3f);
    EXPECT_GE(rainFx->velocityOverLifetime.z, 0.75f * 2 * 360);
    EXPECT_TRUE(overlay->gameObject()->activeSelf());
    EXPECT_EQ(console.Count("切换完成"), 0u);

    Frames(6);  // 9 s
    EXPECT_EQ(console.Count("切换完成", engine::LogType::Log), 1u);
    EXPECT_FALSE(weather->IsTransition());
    EXPECT_EQ(weather->lightInfo.get(), rainy);
    EXPECT_EQ(weather->transitionMax, 0);
    EXPECT_FALSE(sunFx->emission.enabled) << "the faded effect is switched off";
    EXPECT_FALSE(weather->prevEffect);
    EXPECT_EQ(weather->prevCloudShadowIntensity, 0.9f);
    EXPECT_EQ(engine::RenderSettings::ambientSkyColor, kWhite);
}

TEST_F(WeatherTest, TransitionsPartWayToCalmWeatherAndOfNoLength) {
    Build();
    auto* player = GameObject::Create("player");
    weather->BindPlayerAndCamer(player->transform(), nullptr);
    // Added after the weather system, yet the transition finds it: the rate below uses Calm's 40,
    // where falling back to the current profile would use Sunny's 100.
    auto* calm = Profile(2, "Calm");
    calm->particleMax = 40;
    calm->windSpeed = Vector2(3, 3);
    auto* calmFx = Effect("calmFx");
    weather->TransitionWeather(2, 9, 7.25f, calmFx);  // starts part-way, past two thirds
    Frames(1);
    // 7.25 s plus one frame is 7.5 s of 9, half way into the last third, so the rate is 40 * 0.5 =
    // 20.
    EXPECT_NEAR(calmFx->emission.rateOverTime, 40 * (7.5f / 9 - 2.0f / 3) * 3, 1e-3f);
    EXPECT_FALSE(calmFx->velocityOverLifetime.enabled) << "weather 2 leaves the drift alone";

    weather->TransitionWeather(1, 0, 0);  // never completes; every blend shows the target
    Frames(20);
    EXPECT_TRUE(weather->IsTransition());
    EXPECT_EQ(weather->lightInfo.get(), sunny);
    EXPECT_EQ(engine::RenderSettings::ambientSkyColor, kWhite);
    EXPECT_EQ(Published(), Vector4(0, 2, 0, 0));
}

TEST_F(WeatherTest, EffectErrorsAreLoggedAndSwallowed) {
    Build();
    zeb::test::ConsoleCapture console;
    auto* fx = Effect("fx");
    // The effect is stored under weather 1 before the missing holder raises the error, which is
    // why the later calls find it there.
    weather->ChangeWeatherInstantly(1, fx);  // no holder bound yet
    EXPECT_EQ(console.Count("ChangeWeatherInstantly", engine::LogType::Error), 1u);
    EXPECT_EQ(weather->lightInfo.get(), rainy) << "the fields set before the error stay set";
    EXPECT_EQ(weather->weatherId, 1);
    weather->BindPlayerAndCamer(GameObject::Create("player")->transform(), nullptr);
    // Weather 1 already has a stored effect, so adding another under the same id fails. The length
    // of 5 is set before that point and stays.
    weather->TransitionWeather(1, 5, 0, Effect("again"));
    EXPECT_EQ(console.Count("already added", engine::LogType::Error), 1u);
    EXPECT_EQ(weather->transitionMax, 5);
    weather->ChangeWeatherInstantly(1);  // the stored effect
    EXPECT_EQ(weather->currentEffect.get(), fx);
    EXPECT_TRUE(fx->emission.enabled);
    EXPECT_EQ(fx->emission.rateOverTime, 200);
    EXPECT_FALSE(weather->IsTransition());
}

TEST_F(WeatherTest, WaterRegistrationRefreshAndRestore) {
    Build();
    sunny->waterNames = {"lake"};
    sunny->waterDepthShallow = {Gradient::TwoColor(Color{0, 1, 0, 1}, Color{0, 1, 0, 1})};
    sunny->waterDepthDeep = {Gradient::TwoColor(Color{0, 0, 1, 1}, Color{0, 0, 1, 1})};
    zeb::test::ConsoleCapture console;
    // A null renderer and one without a material get the same general message; a shader that lacks
    // the shallow colour gets one that names the property. None of the three enters waterAL.
    weather->AddWaterRender(nullptr);
    auto* bare = GameObject::Create("bare")->AddComponent<engine::MeshRenderer>();
    weather->AddWaterRender(bare);
    EXPECT_EQ(console.Count("WaterRender添加失败", engine::LogType::Error), 2u);
    engine::Shader plain("Test/Plain");
    engine::Material plainMat(&plain);
    bare->sharedMaterial = &plainMat;
    weather->AddWaterRender(bare);
    EXPECT_EQ(console.Count("WaterRender添加失败(没有_DepthGradientShallow)", engine::LogType::Error), 1u);
    EXPECT_TRUE(weather->waterAL.empty());

    auto* lake = GameObject::Create("lake")->AddComponent<engine::MeshRenderer>();
    lake->sharedMaterial = Material();
    // Set before registration, because the colours found then are the ones put back on quit: the
    // shader's default white for shallow, this black for deep.
    lake->sharedMaterial->SetColor("_DepthGradientDeep", kBlack);
    weather->AddWaterRender(lake);
    EXPECT_EQ(console.Count("[weather]添加水reneder(lake)进数组"), 1u);
    EXPECT_TRUE(weather->waterRenderersChanged);
    Frames(1);
    EXPECT_EQ(lake->sharedMaterial->GetColor("_DepthGradientShallow"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(lake->sharedMaterial->GetColor("_DepthGradientDeep"), (Color{0, 0, 1, 1}));

    // A second renderer against one water name: nothing changes, at every new hour.
    auto* pond = GameObject::Create("pond")->AddComponent<engine::MeshRenderer>();
    pond->sharedMaterial = Material();
    weather->AddWaterRender(pond);
    lake->sharedMaterial->SetColor("_DepthGradientShallow", kBlack);
    console.Clear();
    weather->timeSpeeder = 3600;
    // Three messages in 8 frames show that the refresh runs after a registration or at a new hour,
    // not in every frame.
    Frames(8);  // two hours
    const char* mismatch = "[weather]水面更新失败,原因:water材质球数量(2)和lightInfo(1)配置不一致";
    EXPECT_EQ(console.Count(mismatch), 3u) << "the registration and two new hours";
    EXPECT_EQ(lake->sharedMaterial->GetColor("_DepthGradientShallow"), kBlack);
    EXPECT_EQ(pond->sharedMaterial->GetColor("_DepthGradientShallow"), kWhite);

    engine::World::Instance().SendApplicationQuit();
    EXPECT_EQ(lake->sharedMaterial->GetColor("_DepthGradientShallow"), kWhite)
        << "the colour at registration";
    EXPECT_EQ(lake->sharedMaterial->GetColor("_DepthGradientDeep"), kBlack);
}

TEST_F(WeatherTest, SkyboxLightsAndCloudShadowAtCreation) {
    // The material does not set the star intensity, so the shader's default of 0.7 is what
    // creation saves and quit puts back.
    engine::Shader skyShader("Test/Sky", {{"_Star_Intensity", engine::ShaderPropertyType::Float, 0.7f}});
    engine::Material skyMat(&skyShader);
    skyMat.SetColor("_Sky_Color", Color{0.2f, 0.3f, 0.4f, 1});
    auto* sky = GameObject::Create("Sky");
    // Nothing else links this object to the weather system, so the tag has to be set before the
    // system is created.
    sky->set_tag("SkyBox");
    sky->AddComponent<engine::MeshRenderer>()->sharedMaterial = &skyMat;

    root = GameObject::Create("Weather");
    sunny = Profile(0, "Sunny");
    sunny->skyBoxRealTime = true;
    sunny->skyColor = Gradient::TwoColor(kBlack, kWhite);
    sunny->starIntensity = engine::AnimationCurve::Constant(0, 24, -3);
    sunny->cloudOpacity = engine::AnimationCurve::Constant(0, 24, 4);
    sunny->lightColor = Gradient::TwoColor(kWhite, kBlack);
    sunny->intensity = engine::AnimationCurve::Linear(0, 0, 24, 2);
    sunny->cloudShadowIntensity = 0.5f;
    sunny->cloudShadowColor = Color{1, 0, 0, 1};
    auto* quad = GameObject::Create("CloudQuad");
    quad->transform()->SetParent(root->transform());
    quad->AddComponent<engine::MeshRenderer>()->sharedMaterial = Material();
    overlay = quad->AddComponent<CloudShadow>();
    weather = root->AddComponent<ZebWeatherSystem>();
    EXPECT_EQ(overlay->shadowIntensity, 0.5f);
    // The shadow colour is red: one minus the colour is (0, 1, 1), and times the intensity of 0.5
    // that gives (0, 0.5, 0.5).
    EXPECT_EQ(overlay->renderer()->material()->GetVector("_ShadowFactor"), Vector4(0, 0.5f, 0.5f, 1));
    EXPECT_TRUE(overlay->renderer()->material()->IsKeywordEnabled("SSCS_TOPDOWN"));
    EXPECT_FLOAT_EQ(weather->initStarIntensity, 0.7f);

    weather->mainLight = GameObject::Create("sun")->AddComponent<engine::Light>();
    // Holds the clock at noon, half way along the day, so the linear curve from 0 to 2 gives 1 and
    // the black and white gradients give 0.5.
    weather->timeFlow = false;
    weather->SetDate(12, 0);
    Frames(1);
    EXPECT_NEAR(weather->mainLight->intensity, 1.0f, 1e-5f);
    EXPECT_NEAR(weather->mainLight->color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(skyMat.GetColor("_Sky_Color").r, 0.5f, 1e-5f);
    EXPECT_EQ(skyMat.GetFloat("_Star_Intensity"), 0) << "raised to at least 0";
    EXPECT_EQ(skyMat.GetFloat("_Clouds_Opacity"), 1) << "clamped to 0..1";
    engine::World::Instance().SendApplicationQuit();
    EXPECT_FLOAT_EQ(skyMat.GetFloat("_Star_Intensity"), 0.7f);
    EXPECT_EQ(skyMat.GetColor("_Sky_Color"), (Color{0.2f, 0.3f, 0.4f, 1}));
}

// Before each rendering the overlay stands just inside the main camera's far
// plane, facing away from it, sized to the view; another camera only turns
// it toward the main one.
TEST_F(WeatherTest, CloudShadowCoversTheMainCameraView) {
    engine::Screen::SetResolution(1280, 720);
    auto* camGo = GameObject::Create("Main Camera");
    // The tag has to be in place before the overlay is added, because the overlay asks the main
    // camera for depth as soon as it is enabled.
    camGo->set_tag("MainCamera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->orthographic = false;
    cam->fieldOfView = 60;
    cam->farClipPlane = 100;
    camGo->transform()->set_position({1, 2, 3});
    camGo->transform()->set_eulerAngles({10, 40, 0});
    // The parent's scale is divided out of the overlay's local scale; the unequal 2 and 4 show
    // whether x and y each use their own factor.
    auto* holder = GameObject::Create("Holder");
    holder->transform()->set_localScale({2, 4, 1});
    auto* quad = GameObject::Create("CloudQuad");
    quad->transform()->SetParent(holder->transform(), false);
    quad->AddComponent<engine::MeshRenderer>()->sharedMaterial = Material();
    overlay = quad->AddComponent<CloudShadow>();
    overlay->cloudTiling = Vector2(3, 5);
    EXPECT_TRUE(engine::HasFlag(cam->depthTextureMode, engine::DepthTextureMode::Depth))
        << "an enabled overlay asks the main camera for depth";
    Frames(1);  // Start places it once

    const engine::Vector3 fwd = camGo->transform()->forward();
    // 99.9 is the far plane less 0.1. Half the view height there is about 57.7, so the local y is
    // 115.4 / 4, about 28.8, and the local x, with the aspect of 16 / 9, about 102.5.
    const float a = 99.9f * std::tan(glm::radians(30.0f));
    EXPECT_LT(glm::length(quad->transform()->position() - (engine::Vector3(1, 2, 3) + fwd * 99.9f)), 1e-3f);
    EXPECT_NEAR(quad->transform()->localScale().x, 2 * a * (1280.0f / 720.0f) / 2, 1e-3f);
    EXPECT_NEAR(quad->transform()->localScale().y, 2 * a / 4, 1e-3f);
    EXPECT_EQ(quad->transform()->localScale().z, 0);
    EXPECT_LT(glm::length(quad->transform()->forward() - fwd), 1e-4f) << "facing away from the camera";
    EXPECT_LT(glm::length(quad->transform()->up() - camGo->transform()->up()), 1e-4f);
    engine::Material* m = overlay->renderer()->material();
    EXPECT_EQ(m->GetVector("_CloudFactor"), Vector4(3, 5, 0, 0));
    EXPECT_FALSE(m->IsKeywordEnabled("SSCS_ORTHO"));

    // Orthographic: the half height is the camera's size; the ray is written.
    cam->orthographic = true;
    // The view is now 14 high at any distance, so the local y becomes 14 / 4 = 3.5.
    cam->orthographicSize = 7;
    cam->WillRenderObject(*quad);
    EXPECT_NEAR(quad->transform()->localScale().y, 2 * 7.0f / 4, 1e-4f);
    EXPECT_TRUE(m->IsKeywordEnabled("SSCS_ORTHO"));
    const Vector4 ray = m->GetVector("_WorldSpaceCameraRay");
    EXPECT_LT(glm::length(engine::Vector3(ray) - fwd * 99.9f), 1e-3f);
    EXPECT_EQ(ray.w, 0);

    // Another camera: turned toward the main camera, the material left alone.
    auto* other = GameObject::Create("Other")->AddComponent<engine::Camera>();
    other->transform()->set_position({50, 0, 0});
    // A pass for the main camera would write (3, 5, 0, 0), so the nines remain only if the
    // material is left alone.
    m->SetVector("_CloudFactor", Vector4(9, 9, 9, 9));
    other->WillRenderObject(*quad);
    const engine::Vector3 toMain = glm::normalize(engine::Vector3(1, 2, 3) - quad->transform()->position());
    EXPECT_LT(glm::length(quad->transform()->forward() - toMain), 1e-4f);
    EXPECT_EQ(m->GetVector("_CloudFactor"), Vector4(9, 9, 9, 9));
    EXPECT_EQ(engine::Camera::current(), nullptr) << "current only during the call";
}

TEST_F(WeatherTest, CloudShadowSwitchesOffWithoutSupport) {
    zeb::test::ConsoleCapture console;
    auto* quad = GameObject::Create("CloudQuad");
    // With no material there is no shader to use. The check runs while the overlay is being added,
    // so no frame is needed, and it switches off both the component and its renderer.
    quad->AddComponent<engine::MeshRenderer>();
    auto* noShader = quad->AddComponent<CloudShadow>();
    EXPECT_EQ(console.Count(CloudShadow::kUnsupportedShader), 1u);
    EXPECT_FALSE(noShader->enabled());
    EXPECT_FALSE(noShader->renderer()->enabled);

    // The second overlay gets a usable material, so only this flag can cause the refusal; TearDown
    // sets it back.
    engine::RenderCapabilities::supportsImageEffects = false;
    auto* other = GameObject::Create("Other");
    other->AddComponent<engine::MeshRenderer>()->sharedMaterial = Material();
    auto* unsupported = other->AddComponent<CloudShadow>();
    EXPECT_EQ(console.Count(CloudShadow::kUnsupportedPlatform, engine::LogType::Warning), 1u);
    EXPECT_FALSE(unsupported->enabled());
    EXPECT_FALSE(unsupported->renderer()->enabled);
}

}  // namespace
