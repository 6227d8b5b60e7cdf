/*
 * Shared gtest fixture for the toolkit tests. Before and after a test it resets the process-wide
 * World, Input and Screen, so objects, queued input and the resolution don't carry over. A test
 * builds its canvas and graphics with the Make helpers, queues input with Pointer or Tap, and
 * steps the world with Frames before checking results. The Make helpers return raw pointers to
 * objects created in the World, so those must not be used after a reset.
 */
#pragma once
// A clean world with the toolkit installed, a fixed clock and a 1280x720
// screen; helpers build interface objects and step frames.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/system/Input.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/Toolkit.h"

namespace toolkit_test {

using namespace engine;

class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterToolkitTypes();
        World::Instance().Reset();
        InstallToolkit();
        World::Instance().SetClock({60});
        Input::Reset();
        Screen::SetResolution(1280, 720);
    }
    void TearDown() override {
        World::Instance().Reset();
        Input::Reset();
        Screen::SetResolution(1280, 720);
    }

    static Canvas* MakeCanvas(const std::string& name = "Canvas", int order = 0) {
        auto* go = GameObject::Create(name);
        auto* c = go->AddComponent<Canvas>();
        c->set_sortingOrder(order);
        return c;
    }
    static EventSystem* MakeEventSystem() {
        return GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }

    // A child rectangle of `parent`, anchored at its lower left corner.
    static RectTransform* MakeRect(const std::string& name, Transform* parent, Rect r) {
        auto* go = GameObject::Create(name);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetParent(parent, false);
        // Both anchors sit on one point, so sizeDelta is the plain size and anchoredPosition the
        // offset of the lower left pivot: {100, 50, 100, 50} covers 100 to 200 by 50 to 150 less
        // the 50 cut at 100, that is y 50 to 100.
        rt->set_anchorMin({0, 0});
        rt->set_anchorMax({0, 0});
        rt->set_pivot({0, 0});
        rt->set_sizeDelta({r.width, r.height});
        rt->set_anchoredPosition({r.x, r.y});
        return rt;
    }
    template <class G = Image>
    static G* MakeGraphic(const std::string& name, Transform* parent, Rect r) {
        return MakeRect(name, parent, r)->gameObject()->template AddComponent<G>();
    }

    static void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) World::Instance().Frame();
    }
    // `after` delays the event by that many frames: 0 reaches the next frame stepped, 1 the one
    // after it.
    static void Pointer(InputEvent::Phase phase, float x, float y, int pointer = 0, int after = 0) {
        InputEvent e;
        e.phase = phase;
        e.position = {x, y};
        e.pointer = pointer;
        Input::Enqueue(e, after);
    }
    // Down, then up a frame later; both frames run.
    static void Tap(float x, float y, int pointer = 0) {
        Pointer(InputEvent::Phase::Down, x, y, pointer);
        Pointer(InputEvent::Phase::Up, x, y, pointer, 1);
        Frames(2);
    }
};

}  // namespace toolkit_test
