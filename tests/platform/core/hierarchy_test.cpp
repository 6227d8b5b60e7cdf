// Transform hierarchy, lookup by name and path, registry-driven components,
// by-name messages, cloning and scenes.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

// Exercises object trees in the one shared World, which the fixture resets before and after each
// test. Mover is the sample component: it is registered once for the suite under a name, a base
// type, three fields and a message, and the lookup, message and cloning tests use it through that
// registration or directly. Most checks read the result straight after the call; destroying an
// asset needs a frame in between.
class Mover : public Behaviour {
  public:
    float speed = 1;
    std::string label;
    Ref<GameObject> target;
    std::string lastMessage;
    void Receive(std::string text) { lastMessage = std::move(text); }
};

class HierarchyTest : public ::testing::Test {
  protected:
    // Runs once for the suite, before the first test, and the per-test World resets rely on the
    // registration staying. "Mover" and "Test" together give the full name "Test.Mover". The
    // message name differs from the method, Receive, so senders must use the registered one.
    static void SetUpTestSuite() {
        TypeRegistry::Instance()
            .Register<Mover>("Mover", "Test")
            .Base<Behaviour>()
            .Field("speed", &Mover::speed)
            .Field("label", &Mover::label)
            .Field("target", &Mover::target)
            .Message("HandleNativeMessage", &Mover::Receive);
    }
    void SetUp() override { World::Instance().Reset(); }
    void TearDown() override { World::Instance().Reset(); }
};

// Compares each component with an absolute tolerance of 1e-4, since rotations leave small float
// errors.
bool Near(Vector3 a, Vector3 b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

TEST_F(HierarchyTest, WorldPoseFollowsParents) {
    Transform* p = GameObject::Create("P")->transform();
    Transform* c = GameObject::Create("C")->transform();
    p->set_position({10, 0, 0});
    p->set_eulerAngles({0, 90, 0});
    p->set_localScale({2, 2, 2});
    // With false the child keeps its local values, so they are now read in the parent's space.
    // Local (0,0,1) is scaled to (0,0,2), turned to (2,0,0) and moved by (10,0,0) to (12,0,0).
    c->SetParent(p, false);
    c->set_localPosition({0, 0, 1});
    EXPECT_TRUE(Near(c->position(), {12, 0, 0}));  // +Z turned 90 degrees about Y is +X
    // With true the world pose is kept, so the local scale must take over the parent's factor and
    // goes from 1 to 2.
    c->SetParent(nullptr, true);
    EXPECT_TRUE(Near(c->position(), {12, 0, 0})) << "world position stays";
    EXPECT_TRUE(Near(c->localScale(), {2, 2, 2}));
}

TEST_F(HierarchyTest, EulerAnglesRoundTrip) {
    // Near compares the angles themselves, so an equal rotation written differently fails: 270
    // must not come back as -90. The X angles stay clear of 90, where Euler angles stop being
    // unique.
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(0, 270, 0), Vector3(45, 0, 90)}) {
        Quaternion q = QuaternionFromEuler(e);
        EXPECT_TRUE(Near(EulerFromQuaternion(q), e)) << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(HierarchyTest, ChildOrderAndSiblingIndex) {
    Transform* p = GameObject::Create("P")->transform();
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b")->transform();
    a->SetParent(p);
    b->SetParent(p);
    EXPECT_EQ(p->GetChild(0), a);
    b->SetAsFirstSibling();
    EXPECT_EQ(p->GetChild(0), b);
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    // An index past the end gives null.
    EXPECT_EQ(p->GetChild(5), nullptr);
}

TEST_F(HierarchyTest, FindByNameAndPathSkipsInactive) {
    GameObject* root = GameObject::Create("Canvas");
    GameObject* mid = GameObject::Create("Panel");
    GameObject* leaf = GameObject::Create("Button");
    mid->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(mid->transform());
    EXPECT_EQ(GameObject::Find("Canvas/Panel/Button"), leaf);
    EXPECT_EQ(GameObject::Find("Button"), leaf);
    // A path given to a Transform starts below it, so "Canvas" is left out here, while
    // GameObject::Find takes it from the root.
    EXPECT_EQ(root->transform()->Find("Panel/Button"), leaf->transform());
    EXPECT_EQ(root->transform()->Find("Panel/Nope"), nullptr);
    // Only the middle object is switched off; the leaf is hidden from both lookups because an
    // ancestor is inactive.
    mid->SetActive(false);
    EXPECT_EQ(GameObject::Find("Button"), nullptr);
    EXPECT_EQ(GameObject::Find("Canvas/Panel/Button"), nullptr);
}

TEST_F(HierarchyTest, ComponentsByRegisteredNameAndMessages) {
    GameObject* go = GameObject::Create("A");
    Component* c = go->AddComponent("Test.Mover");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(go->GetComponent("Mover"), c) << "short name when unambiguous";
    EXPECT_EQ(go->GetComponent("Behaviour"), c) << "base type names match derived components";
    EXPECT_EQ(go->AddComponent("NoSuchType"), nullptr);
    EXPECT_TRUE(go->SendMessage("HandleNativeMessage", FieldValue("hello")));
    EXPECT_EQ(static_cast<Mover*>(c)->lastMessage, "hello");
    EXPECT_FALSE(go->SendMessage("Unknown"));
}

TEST_F(HierarchyTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    GameObject* root = GameObject::Create("Prefab");
    GameObject* inner = GameObject::Create("Inner");
    inner->transform()->SetParent(root->transform());
    auto* m = root->AddComponent<Mover>();
    m->speed = 3.5f;
    m->label = "x";
    // The target lies inside the tree being copied, which is what makes the clone's reference
    // point to its own "Inner" instead of this one.
    m->target = inner;
    GameObject* clone = Instantiate(root);
    auto* cm = clone->GetComponent<Mover>();
    ASSERT_NE(cm, nullptr);
    EXPECT_FLOAT_EQ(cm->speed, 3.5f);
    EXPECT_EQ(cm->label, "x");
    ASSERT_TRUE(cm->target);
    EXPECT_NE(cm->target.get(), inner) << "references inside the copy point into the copy";
    EXPECT_EQ(cm->target->name(), "Inner");
    EXPECT_EQ(cm->target->transform()->parent(), clone->transform());
}

TEST_F(HierarchyTest, ACopyPlacedUnderItsOwnOriginalCopiesTheOriginalChildrenOnce) {
    GameObject* root = GameObject::Create("Root");
    GameObject::Create("A")->transform()->SetParent(root->transform());
    GameObject* b = GameObject::Create("B");
    b->transform()->SetParent(root->transform());
    b->SetActive(false);
    // The clone becomes a child of the object being copied. If the copy walked the live child list
    // after that, it would meet itself, and the clone would not end up with exactly two children.
    GameObject* clone = Instantiate(root, root->transform());
    ASSERT_EQ(root->transform()->childCount(), 3);
    EXPECT_EQ(root->transform()->GetChild(2)->gameObject(), clone);
    ASSERT_EQ(clone->transform()->childCount(), 2);
    EXPECT_EQ(clone->transform()->GetChild(0)->gameObject()->name(), "A");
    EXPECT_FALSE(clone->transform()->GetChild(1)->gameObject()->activeSelf()) << "inner flags kept";
}

TEST_F(HierarchyTest, RunTimeAssetsLiveUntilDestroyedOrReset) {
    struct Asset : Object {};
    auto& world = World::Instance();
    std::size_t before = world.assetCount();
    Asset* a = world.AdoptAsset(std::make_unique<Asset>());
    // The returned pointer is dropped on purpose: the World owns the asset, so it stays counted
    // with no reference to it.
    world.AdoptAsset(std::make_unique<Asset>());
    Ref<Object> watch(a);
    world.Destroy(a);
    // Destroy is deferred, so the reference reads null only after a frame. Two assets adopted and
    // one destroyed leave before + 1.
    world.Frame();
    EXPECT_FALSE(watch);
    EXPECT_EQ(world.assetCount(), before + 1);
    world.Reset();
    EXPECT_EQ(world.assetCount(), 0u);
}

TEST_F(HierarchyTest, SingleLoadKeepsOnlySurvivors) {
    auto& scenes = World::Instance().scenes();
    scenes.AddBuildScene("One", [](Scene&) { GameObject::Create("FromOne"); });
    scenes.AddBuildScene("Two", [](Scene&) { GameObject::Create("FromTwo"); });
    scenes.LoadScene("One");
    GameObject* keeper = GameObject::Create("Keeper");
    DontDestroyOnLoad(keeper);
    // A single load replaces the loaded scene before it returns, with no frame needed. The keeper
    // was created while "One" was loaded and survives only through DontDestroyOnLoad.
    scenes.LoadScene("Two");
    EXPECT_EQ(GameObject::Find("FromOne"), nullptr);
    EXPECT_NE(GameObject::Find("FromTwo"), nullptr);
    EXPECT_EQ(GameObject::Find("Keeper"), keeper);
    // An additive load brings "FromOne" back beside "FromTwo" and leaves the active scene as it
    // was.
    scenes.LoadScene("One", LoadSceneMode::Additive);
    EXPECT_NE(GameObject::Find("FromOne"), nullptr);
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Two");
    EXPECT_EQ(scenes.LoadScene("Missing"), nullptr);
}

}  // namespace
