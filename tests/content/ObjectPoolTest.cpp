// Object pools: a fixed set of objects handed out and taken back, the
// console messages of misuse, and the generic element pool.
#include <gtest/gtest.h>

#include "../platform/catalog/ContentSandbox.h"
#include "content/ObjectPoolManager.h"
#include "support/ConsoleCapture.h"

namespace {

using ScriptKit::ObjectPoolManager;
using zeb::test::ContentSandbox;
using ZebFramework::ObjectPool;

// Exercises pools at two levels: the named pools of game objects kept by ObjectPoolManager, and
// the generic ObjectPool on plain ints. The fixture puts the manager on a host object and supplies
// a bullet to fill pools from, while the console capture lets tests count the messages of each
// misuse. Pooled objects wait inactive under one shared root, Get activates one, and Release
// switches it off and returns it there.
class ObjectPools : public ::testing::Test {
  protected:
    ContentSandbox sandbox;
    zeb::test::ConsoleCapture console;
    ObjectPoolManager* pools = nullptr;
    engine::GameObject* bullet = nullptr;

    void SetUp() override {
        auto* host = engine::GameObject::Create("GameManager");
        // The host stands off the origin on purpose: a root that kept its world position when
        // parented would have local position (-5, -5, -5), not the zero tested below.
        host->transform()->set_localPosition({5, 5, 5});
        pools = host->AddComponent<ObjectPoolManager>();
        bullet = engine::GameObject::Create("Bullet");
    }
};

// The pool starts with 3 objects and a maximum of 10. The maximum is only stored: the fourth Get
// returns null instead of growing the pool.
TEST_F(ObjectPools, APoolHandsOutWhatItWasFilledWithAndNothingMore) {
    auto pool = pools->CreatePool("bullets", 3, 10, bullet);
    engine::Transform* root = pools->PoolRootObject();
    EXPECT_EQ(root->gameObject()->name(), "ObjectPool");
    EXPECT_EQ(root->parent(), pools->transform());
    EXPECT_EQ(root->localPosition(), engine::Vector3(0, 0, 0));
    EXPECT_EQ(root->childCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(root->GetChild(i)->gameObject()->activeSelf());

    std::vector<engine::GameObject*> out;
    for (int i = 0; i < 3; ++i) out.push_back(pools->Get("bullets"));
    EXPECT_TRUE(out[0] && out[1] && out[2] && out[0] != out[1] && out[1] != out[2]);
    EXPECT_TRUE(out[2]->activeSelf());
    EXPECT_EQ(pools->Get("bullets"), nullptr);
    // One failed Get gives two warnings. A count of exactly 1 also shows that the three successful
    // calls before it gave none.
    EXPECT_EQ(console.Count("No object available & cannot grow pool: bullets", engine::LogType::Warning), 1u);
    EXPECT_EQ(console.Count("No object available in pool. Consider setting fixedSize to false.: bullets",
                            engine::LogType::Warning),
              1u);

    // The other two objects are still out, so the next Get can only return this one.
    pools->Release("bullets", out[1]);
    EXPECT_FALSE(out[1]->activeSelf());
    EXPECT_EQ(out[1]->transform()->parent(), root);
    EXPECT_EQ(pools->Get("bullets"), out[1]);
    EXPECT_EQ(pool->maxSize, 10);
}

TEST_F(ObjectPools, WrongNamesAreRefusedWithTheirMessages) {
    auto pool = pools->CreatePool("fx", 1, 1, bullet);
    engine::GameObject* spark = pools->Get("fx");
    // The name passed must match the pool's own, even when the object did come from that pool.
    pool->ReturnObjectToPool("bullets", spark);
    EXPECT_EQ(console.Count("Trying to add object to incorrect pool fx ", engine::LogType::Error), 1u);
    EXPECT_TRUE(spark->activeSelf());  // not taken
    EXPECT_EQ(pools->Get("nope"), nullptr);
    EXPECT_EQ(console.Count("Invalid pool name specified: nope", engine::LogType::Error), 1u);
    pools->Release("nope", spark);
    EXPECT_EQ(console.Count("No pool available with name: nope", engine::LogType::Warning), 1u);

    // A new pool under the same name replaces the old one; the old objects stay.
    auto old = pools->GetPool("fx");
    // The root held one child, spark; two new ones make the 3 counted below. The new pool has 2
    // available because spark is not counted in it.
    pools->CreatePool("fx", 2, 2, bullet);
    EXPECT_NE(pools->GetPool("fx"), old);
    EXPECT_TRUE(spark->activeSelf());
    EXPECT_EQ(spark->transform()->parent(), pools->PoolRootObject());
    EXPECT_EQ(pools->PoolRootObject()->childCount(), 3);
    EXPECT_EQ(pools->GetPool("fx")->availableCount(), 2);
}

TEST_F(ObjectPools, APooledObjectDestroyedWhileIdleIsSkipped) {
    pools->CreatePool("bullets", 2, 2, bullet);
    engine::GameObject* first = pools->Get("bullets");
    pools->Release("bullets", first);
    // The object is destroyed at once while the pool still lists it as idle. Get must pass over it
    // and find the other one; first must not be used after this.
    engine::DestroyImmediate(first);
    engine::GameObject* next = pools->Get("bullets");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->activeSelf());
}

TEST(ObjectPool, GetAndReleaseRunTheirActionsAndADoubleReleaseIsRefused) {
    zeb::test::ConsoleCapture console;
    std::vector<std::string> events;
    // The actions capture events by reference, so the vector is declared before the pool and
    // outlives it.
    ObjectPool<int> pool([&](int& v) { events.push_back("get " + std::to_string(v)); },
                         [&](int& v) { events.push_back("release " + std::to_string(v)); });
    // Set by hand because these ints never came from Get. Active is the total less the idle: 2 - 2
    // = 0 after both releases, then 2 - 1 = 1 after one Get.
    pool.countAll = 2;
    pool.Release(1);
    pool.Release(2);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(pool.countActive(), 0);
    // The value released last comes out first.
    EXPECT_EQ(pool.Get(), 2);
    EXPECT_EQ(pool.countActive(), 1);
    pool.Release(1);  // 1 is idle on top already
    EXPECT_EQ(console.Count("Internal error. Trying to destroy object that is already released to pool.",
                            engine::LogType::Error),
              1u);
    EXPECT_EQ(pool.countInactive(), 1);
    // The refused release left no second "release 1", so the check comes before the action runs.
    EXPECT_EQ(events, (std::vector<std::string>{"release 1", "release 2", "get 2"}));
}

}  // namespace
