// The camera: which one is main, and where world points land on screen.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace {

using namespace engine;

// Checks which camera counts as the main one and where world points land in pixels. Make builds a
// named object with a camera at a given position; the tests then change its tag, state or lens and
// ask again, so the answers must follow the current settings. The world is emptied around each
// test, as a leftover camera could be picked as main.
class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override { World::Instance().Reset(); }
    void TearDown() override { World::Instance().Reset(); }
    static Camera* Make(const char* name, Vector3 at) {
        auto* go = GameObject::Create(name);
        go->transform()->set_position(at);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, MainIsTheTaggedEnabledCameraElseTheFirst) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = Make("first", {0, 0, -10});
    Camera* tagged = Make("tagged", {0, 0, -10});
    EXPECT_EQ(Camera::main(), first);
    tagged->gameObject()->set_tag("MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    tagged->set_enabled(false);
    EXPECT_EQ(Camera::main(), first);
    // The tagged camera is still disabled, so switching off the first one's object leaves no
    // candidate and main() gives null.
    first->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ProjectsOrthographicAndPerspective) {
    const Vector2 screen(800, 600);
    Camera* cam = Make("cam", {1, 2, -10});
    cam->orthographicSize = 3;  // 600 pixels show 6 units: 100 per unit
    struct Case {
        Vector3 world;
        Vector2 pixel;
    } ortho[] = {
        {{1, 2, 0}, {400, 300}}, {{2, 2, 5}, {500, 300}}, {{1, -1, 0}, {400, 0}}, {{-3, 5, 0}, {0, 600}}};
    // Pixels count up from the bottom left, and the camera's own x and y land at the centre. (2,
    // 2, 5) is one unit to the right, so 400 + 100 = 500; its depth plays no part.
    for (const Case& c : ortho) {
        auto p = cam->WorldToScreenPoint(c.world, screen);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.pixel.x, 1e-3);
        EXPECT_NEAR(p->y, c.pixel.y, 1e-3);
    }
    // 6 units over 600 pixels is 0.01 at whatever distance, so the 50 has no effect.
    EXPECT_NEAR(cam->UnitsPerPixel(50, screen), 0.01f, 1e-6);

    cam->orthographic = false;
    cam->fieldOfView = 90;                                    // at distance d the view is 2d tall
    auto near = cam->WorldToScreenPoint({1, 3, -9}, screen);  // 1 up at distance 1: the top edge
    auto far = cam->WorldToScreenPoint({1, 3, 0}, screen);    // 1 up at distance 10
    ASSERT_TRUE(near && far);
    EXPECT_NEAR(near->y, 600, 1e-2);
    // At distance 10 the view is 20 units tall, which is 600 / 20 = 30 pixels a unit, so one unit
    // up is 300 + 30 = 330.
    EXPECT_NEAR(far->y, 330, 1e-2);
    EXPECT_NEAR(far->z, 10, 1e-4);
    EXPECT_FALSE(cam->WorldToScreenPoint({1, 2, -20}, screen)) << "behind the camera";
    EXPECT_NEAR(cam->UnitsPerPixel(10, screen), 20.0f / 600, 1e-5);
}

}  // namespace
