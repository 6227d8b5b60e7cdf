// Lights, render settings, shader globals and property ids, material copies,
// and particle systems stepped by the frame loop.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Lighting.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Shader.h"

using namespace engine;

namespace {

// Checks that lights, ambient settings, shader globals and materials keep what they are given, and
// that particle systems move on with the frame loop. SetUp empties the world, sets the clock and
// runs one frame before there are any objects, so the particle tests can count time in steps of
// 0.1 s from there. TearDown also clears the shader globals and render settings, which are static
// and would otherwise carry over into the next test.
class RenderState : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Instance().Reset();
        World::Instance().SetClock({10});  // 0.1 s a frame
        World::Instance().Frame();
    }
    void TearDown() override {
        World::Instance().Reset();
        Shader::ClearGlobals();
        RenderSettings::Reset();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) World::Instance().Frame();
    }
};

TEST_F(RenderState, PropertyIdsAndGlobals) {
    const int a = Shader::PropertyToID("_DepthGradientShallow");
    EXPECT_GT(a, 0);
    EXPECT_EQ(Shader::PropertyToID("_DepthGradientShallow"), a);
    EXPECT_NE(Shader::PropertyToID("_DepthGradientDeep"), a);
    EXPECT_EQ(Shader::IdToName(a), "_DepthGradientShallow");
    // Ids start above 0, so 0 can stand for no property. Looking up an id that was never given out
    // is allowed and yields an empty name.
    EXPECT_EQ(Shader::IdToName(0), "");
    EXPECT_EQ(Shader::IdToName(1 << 30), "");

    EXPECT_FALSE(Shader::HasGlobal("_Wind"));
    // An unset global reads as zeros, so HasGlobal is what tells it from one that was set to zero.
    EXPECT_EQ(Shader::GetGlobalVector("_Wind"), Vector4(0));
    Shader::SetGlobalVector("_Wind", Vector4(1, 2, 3, 4));
    EXPECT_EQ(Shader::GetGlobalVector("_Wind"), Vector4(1, 2, 3, 4));
    // Vectors and colours share one value under a name, and the components come back unclamped,
    // even those above 1.
    EXPECT_EQ(Shader::GetGlobalColor("_Wind"), (Color{1, 2, 3, 4}));
    Shader::SetGlobalFloat("_Fog", 0.5f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Fog"), 0.5f);
    Shader::ClearGlobals();
    EXPECT_FALSE(Shader::HasGlobal("_Wind"));
}

TEST_F(RenderState, MaterialByIdAndRendererCopies) {
    Shader water("Test/Water", {{"_DepthGradientShallow", ShaderPropertyType::Color, Color{0, 0, 1, 1}}});
    Material shared(&water);
    const int id = Shader::PropertyToID("_DepthGradientShallow");
    EXPECT_TRUE(shared.HasProperty(id));
    EXPECT_FALSE(shared.HasProperty(Shader::PropertyToID("_Nothing")));
    EXPECT_EQ(shared.GetColor(id), (Color{0, 0, 1, 1})) << "the shader's default";
    shared.SetColor(id, Color{1, 0, 0, 1});
    EXPECT_EQ(shared.GetColor("_DepthGradientShallow"), (Color{1, 0, 0, 1}));
    shared.SetColor(0, Color{0, 1, 0, 1});  // an unknown id sets nothing
    EXPECT_EQ(shared.properties().count(""), 0u);

    auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
    // Without a shared material there is nothing to copy, so the result is null.
    EXPECT_EQ(a->material(), nullptr);
    a->sharedMaterial = &shared;
    b->sharedMaterial = &shared;
    // The first call copies the shared material for this renderer and later calls return that same
    // copy. Editing it must not show on b, which still points at the shared one and its red.
    Material* own = a->material();
    ASSERT_NE(own, &shared);
    EXPECT_EQ(a->material(), own) << "made once";
    own->SetColor(id, Color{1, 1, 1, 1});
    EXPECT_EQ(b->sharedMaterial->GetColor(id), (Color{1, 0, 0, 1})) << "the others keep the shared one";
}

TEST_F(RenderState, LightsAndAmbientHoldWhatIsSet) {
    auto* light = GameObject::Create("sun")->AddComponent<Light>();
    EXPECT_EQ(light->color, (Color{1, 1, 1, 1}));
    light->intensity = 0.25f;
    RenderSettings::ambientEquatorColor = Color{0.5f, 0.5f, 0.5f, 1};
    // Setting the ambient light writes the sky colour. Reset below must also drop the equator
    // colour that was set directly.
    RenderSettings::set_ambientLight(Color{0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(RenderSettings::ambientSkyColor, (Color{0.1f, 0.2f, 0.3f, 1}));
    RenderSettings::Reset();
    EXPECT_NE(RenderSettings::ambientEquatorColor, (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(RenderState, EmitsAtItsRateEachFrame) {
    auto* go = GameObject::Create("rain");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 25;  // 2.5 a frame: the fractions carry over
    ps->main.startLifetime = 100;
    ps->main.duration = 100;
    // 10 frames of 2.5 make 25. Dropping the fraction each frame would give only 20.
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 25);
    ps->emission.enabled = false;
    Frames(5);
    EXPECT_EQ(ps->particleCount(), 25);
    ps->emission.enabled = true;
    ps->emission.rateOverTime = 0;
    Frames(5);
    EXPECT_EQ(ps->particleCount(), 25);

    ps->main.maxParticles = 30;
    // 1000 a second is 100 a frame, far more than the 5 places left under the limit of 30.
    ps->emission.rateOverTime = 1000;
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 30) << "never above maxParticles";

    go->SetActive(false);
    const int before = ps->particleCount();
    ps->Clear();
    // Emission is still enabled at 1000 a second, so a single step would refill the system. The
    // count was saved before Clear for the last check.
    Frames(3);
    EXPECT_EQ(ps->particleCount(), 0) << "an inactive object is not stepped";
    EXPECT_GE(before, 30);
}

TEST_F(RenderState, ParticlesDieAtTheEndOfTheirLife) {
    auto* ps = GameObject::Create("puff")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 0;
    // 0.45 falls between two frame ends, so rounding cannot tip the result: at 0.4 all three are
    // alive, at 0.5 they are gone.
    ps->main.startLifetime = 0.45f;
    ps->Emit(3);
    Frames(4);
    EXPECT_EQ(ps->particleCount(), 3);
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
}

TEST_F(RenderState, BurstsFireOncePerCycle) {
    auto* ps = GameObject::Create("flash")->AddComponent<ParticleSystem>();
    // The system is stopped while it is being set up, so that Play starts the cycle at time 0 with
    // the bursts in place.
    ps->Stop(true);
    ps->emission.rateOverTime = 0;
    ps->main.startLifetime = 100;
    ps->main.duration = 1;
    // The second burst gives time, count, number of cycles and interval. Its times lie between
    // frame ends, so it fires in the frames that reach 0.4 and 0.6. Particles live for 100 s, so
    // the count only adds up: 5, 7, 9, then 14 after the wrap.
    ps->emission.SetBursts({{0, 5}, {0.35f, 2, 2, 0.2f}});  // 2 at 0.35 and again at 0.55
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 5) << "the time-0 burst on play";
    Frames(3);  // up to 0.3
    EXPECT_EQ(ps->particleCount(), 5);
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 7);
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 9);
    Frames(4);  // the cycle wraps at 1.0: the time-0 burst again
    EXPECT_EQ(ps->particleCount(), 14);
    ps->emission.SetBursts({});
    EXPECT_EQ(ps->emission.burstCount(), 0);
    // Ten frames are a full cycle of 1 s, long enough for a burst that was still kept to show.
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 14);
}

TEST_F(RenderState, VelocityOverLifetimeInWorldOrLocalSpace) {
    auto* go = GameObject::Create("drift");
    go->transform()->set_rotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 0;
    // With no start speed, velocityOverLifetime is all that moves the particle: 10 units a second
    // for 0.1 s is 1 unit a frame.
    ps->main.startSpeed = 0;
    ps->Emit(1);
    ps->velocityOverLifetime.enabled = true;
    ps->velocityOverLifetime.space = ParticleSystemSimulationSpace::World;
    ps->velocityOverLifetime.x = 10;
    Frames(1);
    EXPECT_NEAR(ps->particles()[0].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(ps->particles()[0].position.z, 0.0f, 1e-5f);
    ps->velocityOverLifetime.space = ParticleSystemSimulationSpace::Local;  // +x turned a quarter: -z
    Frames(1);
    // Changing the space affects new movement only. The x of 1 from the world-space frame stays,
    // and the local step goes to z.
    EXPECT_NEAR(ps->particles()[0].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(ps->particles()[0].position.z, -1.0f, 1e-5f);
}

}  // namespace
