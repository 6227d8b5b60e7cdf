/*
 * Drives GameObject, Transform, component and Object calls from Lua, then checks the same world
 * from C++. The fixture adds test component types to the TypeRegistry, which resolves names and
 * messages, and binds one of them as a Lua class. Scripts keep objects in globals such as go or
 * parent when a later Run or ErrorOf in the same test needs them, because locals end with their
 * chunk. Where destruction is deferred, the test steps the world with Frames between two scripts.
 */
#include <string>
#include <vector>

#include "EngineLuaTest.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

// Records what reaches the component, so C++ can check calls made from Lua. The three message
// handlers take an int, a string and an object reference, which makes SendMessage convert to a
// different type for each.
struct Spinner : Behaviour {
    int spins = 0;
    int enables = 0;
    int disables = 0;
    std::string said;
    Ref<GameObject> target;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    void Spin(int n) { spins += n; }
    void Say(std::string text) { said = std::move(text); }
    void Aim(Ref<GameObject> go) { target = go; }
};
struct FastSpinner : Spinner {};  // registered, not bound: scripts see a Spinner
// Both twins are registered under the short name "Twin", in modules A and B. The bare name is
// therefore ambiguous, while "B.Twin" picks one.
struct TwinA : Component {};
struct TwinB : Component {};

class CoreApiTest : public EngineLuaTest {
  protected:
    void SetUp() override {
        // Has to come first: it resets the world, binds the engine classes and starts the state
        // that the Spinner binding below is added to.
        EngineLuaTest::SetUp();
        // The registry is a singleton while SetUp runs before each test, so the same registrations
        // are repeated within one process.
        auto& r = TypeRegistry::Instance();
        r.Register<Spinner>("Spinner", "EngineTest")
            .Base<Behaviour>()
            .Message("Spin", &Spinner::Spin)
            .Message("Say", &Spinner::Say)
            .Message("Aim", &Spinner::Aim);
        r.Register<FastSpinner>("FastSpinner", "EngineTest").Base<Spinner>();
        r.Register<TwinA>("Twin", "A").Base<Component>();
        r.Register<TwinB>("Twin", "B").Base<Component>();
        // Only spins is bound as a field. The other members are out of a script's reach by name,
        // so tests read them from C++.
        binder.Class<Spinner, Behaviour>("EngineTest", "Spinner").Field("spins", &Spinner::spins);
    }
};

TEST_F(CoreApiTest, CreatesFindsAndWalksTheHierarchy) {
    // Parents one child through SetParent and the other through the parent property, which must
    // have the same effect. B starts at sibling index 1, and SetAsFirstSibling moves it to 0,
    // pushing A to 1. Deactivating the root leaves activeSelf true on the child but clears its
    // activeInHierarchy.
    Run(R"lua(
        root = GameObject.New("Root")
        local a, b = GameObject.New("A"), GameObject.New("B")
        a.transform:SetParent(root.transform)
        b.transform.parent = root.transform
        local t = root.transform
        assert(GameObject.Find("Root") == root and GameObject.Find("Root/B") == b)
        assert(t.childCount == 2 and t:GetChild(0) == a.transform and t:Find("B") == b.transform)
        assert(b.transform.parent == t and b.transform.root == t and b.transform:IsChildOf(t))
        assert(b.transform:GetSiblingIndex() == 1)
        b.transform:SetAsFirstSibling()
        assert(t:GetChild(0) == b.transform and a.transform:GetSiblingIndex() == 1)
        a.name, a.tag, a.layer = "Kid", "Player", 8
        assert(a.transform.name == "Kid" and a.transform.tag == "Player" and a:CompareTag("Player"))
        assert(a.transform.gameObject == a and a.gameObject == a and a.layer == 8)
        assert(tostring(a) == "Kid (GameObject)" and tostring(a.transform) == "Kid (Transform)")
        assert(GameObject.FindWithTag("Player") == a and #GameObject.FindGameObjectsWithTag("Player") == 1)
        root:SetActive(false)
        assert(a.activeSelf and not a.activeInHierarchy and GameObject.Find("Root") == nil)
        assert(GameObject.New().name == "New Game Object")
    )lua");
    GameObject* kid = GameObject::Find("Root");  // inactive: not found natively either
    EXPECT_EQ(kid, nullptr);
    // The four are Root, A (now Kid), B and the unnamed object. The list is in creation order, so
    // Kid is at index 1 whatever its sibling position. The assertion stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(World::Instance().objects().size(), 4u);
    EXPECT_EQ(World::Instance().objects()[1]->name(), "Kid");
    EXPECT_EQ(World::Instance().objects()[1]->layer(), 8);
}

TEST_F(CoreApiTest, TransformsMoveInLocalAndWorldSpace) {
    // The parent sits at (10, 0, 0) turned 90 degrees about y, so local forward (0, 0, 1) points
    // along world x and the child lands at (11, 0, 0). Moving it to the world origin makes its
    // local position (0, 0, -10). A step along its own forward gives (1, 0, 0), and a world step
    // along z gives (1, 0, 1). Its own 90 degree turn on top of the parent's makes 180. After
    // detaching, RotateAround carries (1, 0, 1) to (1, 0, -1). The near helper absorbs the
    // rounding of the trigonometry.
    Run(R"lua(
        local function near(a, b) return (a - b).magnitude < 1e-4 end
        local parent, child = GameObject.New("P").transform, GameObject.New("C").transform
        parent.position = Vector3.New(10, 0, 0)
        parent.eulerAngles = Vector3.New(0, 90, 0)
        child:SetParent(parent, false)
        child.localPosition = Vector3.forward
        assert(near(child.position, Vector3.New(11, 0, 0)), tostring(child.position))
        assert(near(child.forward, Vector3.right) and near(parent:TransformPoint(Vector3.forward), Vector3.New(11, 0, 0)))
        child.position = Vector3.zero
        assert(near(child.localPosition, Vector3.New(0, 0, -10)) and near(parent:InverseTransformPoint(Vector3.zero), child.localPosition))
        child:Translate(Vector3.forward)
        assert(near(child.position, Vector3.right), "Space.Self by default")
        child:Translate(0, 0, 1, Space.World)
        assert(near(child.position, Vector3.New(1, 0, 1)))
        child:Rotate(0, 90, 0)
        assert(near(child.eulerAngles, Vector3.New(0, 180, 0)) and near(child.localEulerAngles, Vector3.New(0, 90, 0)))
        child:SetParent(nil)
        assert(child.parent == nil and near(child.position, Vector3.New(1, 0, 1)), "the world pose stays")
        child.localScale = Vector3.one * 2
        assert(child.lossyScale == Vector3.New(2, 2, 2))
        child.rotation = Quaternion.identity
        child:RotateAround(Vector3.zero, Vector3.up, 90)
        assert(near(child.position, Vector3.New(1, 0, -1)) and near(child.forward, Vector3.right))
        -- Transform.LookAt and the bootstrap's LookRotation turn alike.
        for _, target in ipairs({ Vector3.New(5, 2, -3), Vector3.New(-1, 0, 9), Vector3.New(1, 5, -1) }) do
            child:LookAt(target)
            assert(Quaternion.Angle(child.rotation, Quaternion.LookRotation(target - child.position)) < 0.01, tostring(target))
            assert(near(child.forward, (target - child.position).normalized))
        end
        child:LookAt(parent)
        assert(near(child.forward, (parent.position - child.position).normalized))
    )lua");
}

TEST_F(CoreApiTest, DestroyedObjectsReadAsNull) {
    // Destroy only queues the parent, so it is still usable in this chunk, while DestroyImmediate
    // makes the object and its transform null at once. The objects are globals so the later chunks
    // can test the same references.
    Run(R"lua(
        parent = GameObject.New("Parent")
        child = GameObject.New("Child")
        child.transform.parent = parent.transform
        Object.Destroy(parent)
        assert(not parent:IsNull(), "destruction waits for the end of the frame")
        now = GameObject.New("Now")
        tr = now.transform
        GameObject.DestroyImmediate(now)
        assert(now:IsNull() and tr:IsNull() and Runtime.IsNull(now) and tostring(now) == "null")
        later = GameObject.New("Later")
        Object.Destroy(later, 0.1)
    )lua");
    // One frame completes the queued destruction, and the child goes with its parent. A frame
    // lasts 0.02 s, so the object with the 0.1 s delay must survive this one.
    Frames(1);
    Run("assert(parent:IsNull() and child:IsNull() and not later:IsNull())");
    // Ten more frames are 0.2 s, well past the 0.1 s delay.
    Frames(10);
    Run("assert(later:IsNull() and GameObject.Find('Later') == nil)");
    // A stale reference can be tested with IsNull or tostring, but reading a member or calling a
    // method raises an error. For a method the message also names the call and blames self.
    EXPECT_THAT(ErrorOf("local n = parent.name"), HasSubstr("GameObject used after release/destroyed"));
    EXPECT_THAT(ErrorOf("parent:SetActive(true)"),
                HasSubstr("GameObject.SetActive: self: GameObject used after release/destroyed"));
    // Parent, Child, Now and Later have all left the world's list, not merely turned null for
    // scripts.
    EXPECT_TRUE(World::Instance().objects().empty());
}

TEST_F(CoreApiTest, ComponentsByNameArriveAsTheirBoundClass) {
    // Lookups accept a short or module-qualified name and also match derived types. "Spinner"
    // finds both spinners, "Collider" finds the box, and "Behaviour" counts three: the two
    // spinners and the AudioSource. An unknown name gives nil from GetComponent. The child search
    // includes the host itself, so it finds two spinners, and three once the flag lets in the
    // inactive kid.
    Run(R"lua(
        local function class(x) return getmetatable(x).__name end
        go = GameObject.New("Host")
        spinner = go:AddComponent("EngineTest.Spinner")
        local fast = go:AddComponent("FastSpinner")
        assert(class(spinner) == "EngineTest.Spinner" and class(fast) == "EngineTest.Spinner")
        assert(class(go:AddComponent("AudioSource")) == "AudioSource")
        assert(class(go:AddComponent("BoxCollider")) == "BoxCollider")
        assert(go:GetComponent("Spinner") == spinner and go:GetComponent("EngineTest.FastSpinner") == fast)
        assert(go:GetComponent("Transform") == go.transform and class(go:GetComponent("Collider")) == "BoxCollider")
        assert(go:GetComponent("SphereCollider") == nil and go:GetComponent("NoSuchType") == nil)
        local spinners = go:GetComponents("Spinner")
        assert(#spinners == 2 and spinners[2] == fast and #go:GetComponents("Behaviour") == 3)
        assert(spinner.transform == go.transform and spinner.gameObject == go and spinner.name == "Host")
        assert(spinner:GetComponent("AudioSource") == go:GetComponent("AudioSource"))
        assert(tostring(spinner) == "Host (EngineTest.Spinner)")
        local kid = GameObject.New("Kid")
        kid.transform.parent = go.transform
        local deep = kid:AddComponent("Spinner")
        kid:SetActive(false)
        assert(#go:GetComponentsInChildren("Spinner") == 2 and #go:GetComponentsInChildren("Spinner", true) == 3)
        assert(go:GetComponentInChildren("Spinner") == spinner)
        go:GetComponent("Spinner").spins = 5
        spinner.enabled = false
        assert(not spinner.isActiveAndEnabled)
        spinner.enabled = true
    )lua");
    auto* host = World::Instance().objects().front().get();
    // Returns the first match, which is the plain Spinner the script changed, not the FastSpinner
    // added after it.
    auto* spinner = host->GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->spins, 5);
    // One enable comes from adding the component and one from switching it back on; the single
    // disable lies between them.
    EXPECT_EQ(spinner->enables, 2);
    EXPECT_EQ(spinner->disables, 1);
    // An ambiguous name is an error even for GetComponent, which answers nil for an unknown one.
    // Naming the module resolves it.
    EXPECT_THAT(ErrorOf("go:AddComponent('Twin')"),
                HasSubstr("'Twin' is ambiguous: name the module (A.Twin, B.Twin)"));
    EXPECT_THAT(ErrorOf("go:GetComponent('Twin')"),
                HasSubstr("GameObject.GetComponent: argument 1: 'Twin' is ambiguous"));
    Run("assert(go:AddComponent('B.Twin') == go:GetComponent('B.Twin'))");
}

TEST_F(CoreApiTest, MessagesCarryScriptValues) {
    // SendMessage returns whether a handler took the message, so "Nothing" gives false. Arguments
    // are converted to the handler's parameter type: the number 12.5 arrives in Say as the string
    // "12.5", and go arrives in Aim as a reference. Sending through the component reaches the
    // handlers just as sending through its object does.
    Run(R"lua(
        go = GameObject.New("Host")
        local s = go:AddComponent("Spinner")
        assert(go:SendMessage("Spin", 3) and go:SendMessage("Spin", 2.6))
        assert(s:SendMessage("Say", 12.5) and go:SendMessage("Aim", go))
        assert(go:SendMessage("Nothing") == false)
    )lua");
    auto* spinner = World::Instance().objects().front()->GetComponent<Spinner>();
    EXPECT_EQ(spinner->spins, 6);  // 2.6 rounds to 3
    EXPECT_EQ(spinner->said, "12.5");
    EXPECT_EQ(spinner->target.get(), World::Instance().objects().front().get());
    // The message name is argument 1, so the refused table is argument 2; self is not counted.
    EXPECT_THAT(
        ErrorOf("go:SendMessage('Say', {})"),
        HasSubstr("GameObject.SendMessage: argument 2: nil, boolean, number, string, engine object or value "
                  "type expected, got table"));
}

TEST_F(CoreApiTest, InstantiateClonesAndDontDestroyOnLoadKeeps) {
    // Instantiate copies the whole hierarchy, and an optional second argument sets the parent, or
    // position and rotation set the pose. Given a component, it clones the object that owns it and
    // returns the matching component of the clone. DontDestroyOnLoad is called on the inner object
    // but must move its root, the first object created.
    Run(R"lua(
        local function near(a, b) return (a - b).magnitude < 1e-4 end
        original = GameObject.New("Crate")
        original:AddComponent("Spinner").spins = 4
        local inner = GameObject.New("Inner")
        inner.transform.parent = original.transform
        local holder = GameObject.New("Holder").transform
        local copy = Object.Instantiate(original, holder)
        assert(copy ~= original and copy.name == "Crate" and copy.transform.parent == holder)
        assert(copy.transform:Find("Inner") ~= nil and copy:GetComponent("Spinner") ~= original:GetComponent("Spinner"))
        local placed = GameObject.Instantiate(original, Vector3.New(1, 2, 3), Quaternion.Euler(0, 90, 0))
        assert(near(placed.transform.position, Vector3.New(1, 2, 3)) and near(placed.transform.forward, Vector3.right))
        local part = Object.Instantiate(original:GetComponent("Spinner"))
        assert(getmetatable(part).__name == "EngineTest.Spinner" and part.gameObject ~= original)
        Object.DontDestroyOnLoad(inner)
    )lua");
    auto& world = World::Instance();
    EXPECT_EQ(world.objects().front()->scene(), world.scenes().DontDestroyOnLoadScene()) << "the root moves";
    // The original and its three clones are a Crate with an Inner each, making eight, and Holder
    // is the ninth.
    EXPECT_EQ(world.objects().size(), 9u);
}

TEST_F(CoreApiTest, WrongCallsNameClassMemberAndArgument) {
    Run("go = GameObject.New('Host')");
    // Each pair is a faulty script and a fragment its error must contain. The first fragment also
    // pins the "test:1:" prefix, which comes from the chunk name given in Run. Property errors say
    // "value" where calls give an argument number, and a failed overload lists the types it was
    // given.
    const std::pair<const char*, const char*> cases[] = {
        {"go:SetActive('yes')", "test:1: GameObject.SetActive: argument 1: boolean expected, got string"},
        {"go.transform:SetParent(5)", "Transform.SetParent: argument 1: Transform expected, got number"},
        {"go:AddComponent('Nope')",
         "GameObject.AddComponent: argument 1: no component type is registered as 'Nope'"},
        {"go:AddComponent('Transform')", "argument 1: Transform cannot be added"},
        {"go:AddComponent()", "GameObject.AddComponent: argument 1: string expected, got no value"},
        {"go.layer = 40", "GameObject.layer: value: a layer is 0 to 31, got 40"},
        {"go.activeSelf = true", "GameObject.activeSelf is read-only"},
        {"go.colour = 1", "GameObject has no member 'colour'"},
        {"Object.Destroy(go.transform)", "Object.Destroy: argument 1: a Transform goes with its GameObject"},
        {"go.transform:GetChild(0)",
         "Transform.GetChild: argument 1: child index 0 out of range (childCount 0)"},
        {"go.transform.position = 3", "Transform.position: value: Vector3 expected, got number"},
        {"Object.Instantiate(nil)", "Object.Instantiate: no overload takes (nil)"},
        {"GameObject.Find()", "GameObject.Find: argument 1: string expected, got no value"},
    };
    // Every case runs against the same go, so a rejected call must leave it usable for the next.
    // The streamed code tells which case failed.
    for (const auto& [code, message] : cases) EXPECT_THAT(ErrorOf(code), HasSubstr(message)) << code;
}

}  // namespace
}  // namespace engine::lua::testing
