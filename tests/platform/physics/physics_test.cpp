/*
 * Checks ray casts, point overlaps and contact callbacks on small scenes that are built in code
 * and stepped frame by frame. A log component sits on the moving object and writes each callback
 * down as text, so a test can compare order as well as content. The fixture empties the world
 * before and after each test and makes a frame as long as a fixed physics step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

using namespace engine;

namespace {

// Entries hold the partner's name except for CollisionStay. Trigger stays are not recorded, so a
// trigger leaves just its enter and exit entries.
class ContactLog : public Behaviour {
  public:
    std::vector<std::string> events;
    void OnTriggerEnter(Collider& c) override { events.push_back("TriggerEnter:" + c.gameObject()->name()); }
    void OnTriggerExit(Collider& c) override { events.push_back("TriggerExit:" + c.gameObject()->name()); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("CollisionEnter:" + c.gameObject()->name());
    }
    void OnCollisionStay(const Collision&) override { events.push_back("CollisionStay"); }
    void OnCollisionExit(const Collision& c) override {
        events.push_back("CollisionExit:" + c.gameObject()->name());
    }
    void OnTriggerEnter2D(Collider2D& c) override {
        events.push_back("TriggerEnter2D:" + c.gameObject()->name());
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Instance().Reset();
        // 50 frames a second are 0.02 s each, equal to the fixed step set below, so physics keeps
        // pace with the frames.
        World::Instance().SetClock({50});
        Time::set_fixedDeltaTime(0.02f);
    }
    void TearDown() override { World::Instance().Reset(); }
};

TEST_F(PhysicsTest, RaycastHitsRotatedBoxOnTheMaskedLayerOnly) {
    GameObject* ground = GameObject::Create("Ground");
    // NameToLayer gives a layer's number and GetMask a set of bits, so both must be given the same
    // name for the masked cast to find this object.
    ground->set_layer(LayerMask::NameToLayer("Terrian"));
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = {10, 1, 10};
    ground->transform()->set_eulerAngles({0, 45, 0});
    GameObject* other = GameObject::Create("Wall");
    other->AddComponent<BoxCollider>();
    other->transform()->set_position({0, 3, 0});

    RaycastHit hit;
    // The wall at y = 3 is in the way of this ray, and the mask must make the cast pass through
    // it. The ground box is 1 high around y = 0, so its top is at 0.5, and a turn about the y axis
    // changes neither that nor the upward normal.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100, LayerMask::GetMask({"Terrian"})));
    EXPECT_EQ(hit.collider->gameObject(), ground);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), other) << "nearest first without a mask";
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 1, 0}, hit));
    EXPECT_EQ(Physics::RaycastAll(Ray{{0, 10, 0}, {0, -1, 0}}).size(), 2u);
}

TEST_F(PhysicsTest, TriggerAndCollisionEventsEnterStayExit) {
    GameObject* mover = GameObject::Create("Mover");
    auto* rb = mover->AddComponent<Rigidbody>();
    // Without gravity or velocity the mover stays at the origin, so contacts change only when the
    // test moves or adds something.
    rb->useGravity = false;
    rb->velocity = {0, 0, 0};
    mover->AddComponent<SphereCollider>();
    auto* log = mover->AddComponent<ContactLog>();
    GameObject* zone = GameObject::Create("Zone");
    zone->AddComponent<BoxCollider>()->isTrigger = true;
    zone->transform()->set_position({0.5f, 0, 0});

    World::Instance().Frame();
    World::Instance().Frame();
    EXPECT_EQ(log->events.front(), "TriggerEnter:Zone");
    zone->transform()->set_position({50, 0, 0});
    World::Instance().Frame();
    EXPECT_EQ(log->events.back(), "TriggerExit:Zone");

    GameObject* rock = GameObject::Create("Rock");
    rock->AddComponent<BoxCollider>();
    // Dropping the trigger entries lets the next check compare the whole list: the first frame
    // enters and the second stays.
    log->events.clear();
    World::Instance().Frame();
    World::Instance().Frame();
    EXPECT_EQ(log->events, (std::vector<std::string>{"CollisionEnter:Rock", "CollisionStay"}));
    DestroyImmediate(rock);
    World::Instance().Frame();
    EXPECT_EQ(log->events.size(), 2u) << "a destroyed partner gets no exit";
}

TEST_F(PhysicsTest, TwoDimensionalPointsAndTriggers) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Rigidbody2D>()->gravityScale = 0;
    a->AddComponent<CircleCollider2D>();
    auto* log = a->AddComponent<ContactLog>();
    GameObject* b = GameObject::Create("B");
    b->AddComponent<BoxCollider2D>()->isTrigger = true;
    b->transform()->set_position({0.8f, 0, 0});
    // Asked before any frame has run, so the query must already see the new colliders where they
    // were just placed.
    EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 0.1f}), a->GetComponent<CircleCollider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({5, 5}), nullptr);
    World::Instance().Frame();
    World::Instance().Frame();
    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events.front(), "TriggerEnter2D:B");
}

}  // namespace
