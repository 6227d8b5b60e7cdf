// The glow material, particle clipping, the frame-rate overlay and the
// world-space button, with the numbers their behaviour is known by.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../platform/toolkit/ToolkitFixture.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/system/Input.h"
#include "platform/toolkit/ScrollRect.h"
#include "ui/DebugWidgets.h"
#include "ui/Decorations.h"
#include "ui/WorldButton.h"
#include "ui/bind_widgets.h"

namespace {

using namespace engine;
using toolkit_test::ToolkitTest;

// Builds a fresh canvas for each test after the base setup and the registration of the widget
// types. The canvas is a plain pointer that the fixture does not delete.
class WidgetsExtraTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ZebFramework::RegisterWidgetTypes();
        canvas = MakeCanvas();
    }
    Canvas* canvas = nullptr;
};

// The first half runs while no shader of the expected name exists, and the second half after one
// has been made. The order therefore matters: creating the shader earlier would give the plain
// graphic a glow too.
TEST_F(WidgetsExtraTest, OutlightingGivesTheGraphicItsGlowMaterial) {
    auto* plain = MakeGraphic("Plain", canvas->transform(), {0, 0, 10, 10});
    plain->gameObject()->AddComponent<UIOutlighting>();
    Frames();
    EXPECT_EQ(plain->material.get(), nullptr) << "no glow shader loaded: nothing changes";

    // Must exist before the component is added, because the component looks it up by name at
    // creation and not in a later frame.
    Shader glow("Zeb/TextOutlighting");
    auto* image = MakeGraphic("Glow", canvas->transform(), {0, 0, 10, 10});
    auto* o = image->gameObject()->AddComponent<UIOutlighting>();
    EXPECT_EQ(o->_shader.get(), &glow) << "found by name when created";
    // Colour and intensity are set after creation and reach the material during the next frame.
    o->_color = {0, 1, 0, 1};
    o->_intensity = 2.5f;
    Frames();
    ASSERT_NE(image->material.get(), nullptr);
    EXPECT_EQ(image->material.get(), o->_mat.get());
    EXPECT_EQ(image->material->shader(), &glow);
    EXPECT_EQ(image->material->GetColor("_OutlightingColor"), (Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(image->material->GetFloat("_OutlightingIntensity"), 2.5f);
}

// Builds a list with one masked cell that holds an effect and a nested mesh, then checks what the
// mask collects, how its clip rectangle follows scrolling, and when it collects again.
TEST_F(WidgetsExtraTest, ParticleMaskClipsToTheMaskAndFollowsTheList) {
    // The first shader is the one the mask gives to its material copies; the second stands for
    // whatever the renderers used before.
    Shader clip("Particles/UIMaskParticle"), plain("Unlit");
    Material shared(&plain);
    auto* view = MakeRect("List", canvas->transform(), {100, 100, 300, 200});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    auto* content = MakeRect("Content", view, {0, 0, 300, 400});
    scroll->content = content;
    // Without limits the scroll view does not pull the content back when the test moves it by
    // hand.
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    auto* cell = MakeRect("Cell", content, {10, 20, 200, 100});
    cell->gameObject()->AddComponent<RectMask2D>();
    auto* fx = GameObject::Create("Fx");
    fx->transform()->SetParent(cell, false);
    fx->AddComponent<ParticleSystem>();
    fx->AddComponent<MeshRenderer>()->sharedMaterial = &shared;
    auto* mesh = GameObject::Create("Mesh");
    // Nested below the effect, so the mask has to search deeper than its direct children to find
    // this renderer.
    mesh->transform()->SetParent(fx->transform(), false);
    mesh->AddComponent<MeshRenderer>()->sharedMaterial = &shared;

    // Added last, because the mask collects what lies below it when it is created and the counts
    // are checked without running a frame.
    auto* mask = cell->gameObject()->AddComponent<UIParticleMask>();
    // There is one particle system and two renderers. The effect's renderer can be reached both
    // through its particle system and as a renderer, yet it yields one material, so there are 2
    // and not 3.
    EXPECT_EQ(mask->particles.size(), 1u);
    EXPECT_EQ(mask->renders.size(), 2u);
    ASSERT_EQ(mask->materials.size(), 2u) << "the particle system's renderer is taken once";
    // Counts the direct children of the scroll content, here just the cell; a later change of this
    // number triggers a new collection.
    EXPECT_EQ(mask->contentChildNum, 1);
    for (auto& m : mask->materials) {
        EXPECT_EQ(m->shader(), &clip);
        EXPECT_NE(m.get(), &shared) << "per-object copies";
    }
    auto corners = cell->GetWorldCorners();
    // The rectangle is packed as lower-left x and y followed by upper-right x and y, in world
    // space.
    EXPECT_EQ(mask->materials[0]->GetVector("_ClipRect"),
              Vector4(corners[0].x, corners[0].y, corners[2].x, corners[2].y));

    content->set_anchoredPosition({0, 50});
    // The event is raised by hand, so the clip rectangle must follow through the listener without
    // a frame. The value passed does not matter to the check; the rectangle comes from the cell's
    // corners.
    scroll->onValueChanged.Invoke({0, 0});
    corners = cell->GetWorldCorners();
    EXPECT_FLOAT_EQ(mask->materials[1]->GetVector("_ClipRect").y, corners[0].y);
    // The top edge adds up from the scroll offset 50, the view's y 100, the cell's y 20 and its
    // height 100, which makes 270.
    EXPECT_FLOAT_EQ(mask->materials[1]->GetVector("_ClipRect").w, 50 + 100 + 20 + 100);

    // The new child raises the count from 1 to 2. The next frame notices this and collects the two
    // renderers a second time.
    MakeRect("Cell2", content, {0, 200, 10, 10});
    Frames();
    EXPECT_EQ(mask->contentChildNum, 2);
    EXPECT_EQ(mask->materials.size(), 4u) << "collected again, earlier entries kept";
    Frames();
    EXPECT_EQ(mask->materials.size(), 4u) << "once per change";
}

TEST_F(WidgetsExtraTest, FrameRateShowsThirtyUntilMeasuredThenElevenFrames) {
    auto* go = GameObject::Create("Debug");
    ZebFramework::DebugHelper::ShowFPS(go, true);
    // Asking twice must not add a second panel.
    ZebFramework::DebugHelper::ShowFPS(go, true);
    ASSERT_EQ(go->GetComponents<StatisticsPanel>().size(), 1u);
    auto* panel = go->GetComponent<StatisticsPanel>();
    // Ten frames are just short of the first measurement, so the text still shows the starting
    // value of 30.
    Frames(10);
    EXPECT_EQ(panel->shown().text, "FPS:30.0") << "before the first measurement";
    EXPECT_EQ(panel->shown().rect, (Rect{10, 30, 300, 50}));
    EXPECT_EQ(panel->shown().fontSize, 30);
    Frames();
    // Eleven updates since the start, which saw the clock ten frames ago.
    EXPECT_EQ(panel->frameCount, 0);
    // Eleven updates were counted but only ten frame times have passed: 11 / (10 / 60) = 66. The
    // counter then starts again at 0.
    EXPECT_NEAR(panel->fps, 11 / (10 / 60.0f), 1e-2);
    EXPECT_EQ(panel->shown().text, "FPS:66.0");
    // The panel is looked for only after a further frame, so the check allows for a removal that
    // is not immediate.
    ZebFramework::DebugHelper::ShowFPS(go, false);
    Frames();
    EXPECT_EQ(go->GetComponent<StatisticsPanel>(), nullptr);
    ZebFramework::DebugHelper::ShowFPS(nullptr, true);  // nothing to do
}

// Places a button of 100 by 100 around (640, 360). A pointer at that point hits its middle, and
// one at (100, 100) is well outside.
class WorldButtonTest : public WidgetsExtraTest {
  protected:
    void SetUp() override {
        WidgetsExtraTest::SetUp();
        auto* go = GameObject::Create("WorldButton");
        go->transform()->set_position({640, 360, 0});
        auto* box = go->AddComponent<BoxCollider2D>();
        box->size = {100, 100};
        button = go->AddComponent<Pathwright::Button>();
        button->bcollider = box;
    }
    // Times (the hold timer) of each event while held over the button.
    std::vector<float> Record(engine::UIEvent<Pathwright::Button*>& e) {
        // Shared between the listener and the recorders list, so the times stay valid for as long
        // as either of them is alive.
        auto times = std::make_shared<std::vector<float>>();
        e.AddListener([this, times](Pathwright::Button* b) {
            EXPECT_EQ(b, button);
            times->push_back(button->HoldTimer());
        });
        // Results are read from here by the order of the Record calls, first call at index 0. The
        // returned vector is empty and carries nothing.
        recorders.push_back(times);
        return {};
    }
    Pathwright::Button* button = nullptr;
    std::vector<std::shared_ptr<std::vector<float>>> recorders;
    // One frame at 60 frames a second. Events can only fire on a frame, so a limit may be overrun
    // by up to this much.
    static constexpr float dt = 1 / 60.0f;
};

// With handlers for repeats and held but none for begin, the button must take the held path alone.
TEST_F(WorldButtonTest, RepeatHandlersWithoutBeginGetHeldEveryFrame) {
    Record(button->OnButtonHeldRepeats);
    Record(button->OnButtonHeld);
    InputSimulator::Down({640, 360});
    Frames(121);  // two seconds over it
    auto& repeats = *recorders[0];
    auto& held = *recorders[1];
    EXPECT_TRUE(repeats.empty()) << "the repeat path needs the begin event";
    ASSERT_FALSE(held.empty());
    // The hold counts from 1.5 seconds. The first event falls in the frame that passes this limit,
    // so it is at most one frame late, plus a little float slack.
    EXPECT_GT(held.front(), 1.5f);
    EXPECT_LE(held.front(), 1.5f + dt + 1e-4f);
    for (std::size_t i = 1; i < held.size(); ++i)
        EXPECT_NEAR(held[i] - held[i - 1], dt, 1e-4) << "every frame";
    EXPECT_NEAR(held.back(), 2, 1e-3);
}

// With a begin handler present the hold follows the other path: one begin, then repeats at
// shrinking intervals, and no held event.
TEST_F(WorldButtonTest, BeginThenRepeatsEverFasterDownToTheMinimum) {
    Record(button->OnButtonHeldBegins);
    Record(button->OnButtonHeldRepeats);
    Record(button->OnButtonHeld);
    std::vector<std::string> presses;
    button->OnButtonDown.AddListener([&](Pathwright::Button*) { presses.push_back("down"); });
    button->OnButtonUp.AddListener([&](Pathwright::Button*) { presses.push_back("up"); });
    button->ScaleWhenHovering = {2, 2, 2};
    InputSimulator::Down({640, 360});
    // Fifteen seconds are long enough for the interval to shrink to its minimum and for several
    // repeats to follow at that pace.
    Frames(60 * 15);
    auto& begins = *recorders[0];
    auto& repeats = *recorders[1];
    EXPECT_EQ(presses, (std::vector<std::string>{"down"}));
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_GT(begins[0], 1.5f);
    EXPECT_LE(begins[0], 1.5f + dt + 1e-4f);
    EXPECT_TRUE(recorders[2]->empty()) << "begin and repeat handlers take every frame";
    // The interval reaches 0.5 - 0.01 * 35 = 0.15 at index 35, so more than 36 repeats are needed
    // to see it stay there.
    ASSERT_GT(repeats.size(), 36u);
    float previous = begins[0];
    for (std::size_t i = 0; i < repeats.size(); ++i) {
        float period = std::max(0.15f, 0.5f - 0.01f * float(i));
        // Measured from the event before and not from a fixed grid, so an overrun of one frame
        // does not shorten the next gap.
        float gap = repeats[i] - previous;
        EXPECT_GT(gap, period - 1e-4f) << "repeat " << i;
        EXPECT_LE(gap, period + dt + 1e-4f) << "repeat " << i;
        previous = repeats[i];
    }
    EXPECT_FLOAT_EQ(button->holdTimeRepeatsEventTimeout, 0.15f);
    // Grown towards the hover scale by ScaleSpeed (0.1) a second.
    float grown = glm::length(button->transform()->localScale() - Vector3(1, 1, 1));
    // The full way from 1 to 2 on three axes is about 1.73 long. After 15 seconds only about 1.5
    // is covered, so this checks the speed and not the end value.
    EXPECT_NEAR(grown, 0.1f * 15, 0.1f * 2 * dt);

    // Off the button: timers, mark and period reset; the scale eases back.
    InputSimulator::Move({100, 100});
    // The pointer has left the button before it is released, yet the "up" event is still reported
    // once.
    InputSimulator::Up({100, 100});
    Frames(3);
    EXPECT_EQ(presses, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(button->isTouched);
    EXPECT_EQ(button->holdTimer, 0);
    EXPECT_FALSE(button->touchKeepedEventSent);
    EXPECT_FLOAT_EQ(button->holdTimeRepeatsEventTimeout, 0.5f);
    float back = glm::length(button->transform()->localScale() - Vector3(1, 1, 1));
    // Three frames bring about two frames' worth of shrinking; the tolerance allows one frame
    // either way.
    EXPECT_NEAR(grown - back, 0.1f * 2 * dt, 0.1f * dt + 1e-5f) << "easing back to the idle scale";
}

}  // namespace
