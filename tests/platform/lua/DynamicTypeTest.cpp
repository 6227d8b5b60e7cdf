/*
 * Checks which Lua class a component gets when native code hands it to a script through a plain
 * Component pointer. The fixture registers a small family of types, binds only part of it, and
 * fills a static vector that scripts read by index through Parts. The index says what a test gets:
 * 0 Gear, 1 Sprocket, 2 Idler, 3 Stray, 4 the host's transform. Teardown empties the vector before
 * it resets the world, so no pointer in it outlives its component.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

// A base that puts the bound subobject of Sprocket away from its start, so
// typing it as Gear needs a real pointer adjustment.
struct Padding {
    // The virtual destructor gives Padding a vtable of its own. Without it, common ABIs would
    // place Gear, the base that has one, at offset 0 and no adjustment would be needed.
    virtual ~Padding() = default;
    double pad[3] = {1, 2, 3};
};
struct Gear : Behaviour {
    int teeth = 12;
};
struct Sprocket : Padding, Gear {};  // registered, not bound: scripts see a Gear
struct Idler : Behaviour {};         // registered, bound nowhere: scripts see a Behaviour
struct Stray : Gear {};              // not even registered: typed by its static type

struct Parts {
    static inline std::vector<Component*> parts;
    static Component* Part(int i) { return parts.at(static_cast<std::size_t>(i)); }
    // Same object as Part(i) but with static type Gear*; null where the component is no Gear, such
    // as index 2. An index out of range throws.
    static Gear* AsGear(int i) { return dynamic_cast<Gear*>(parts.at(static_cast<std::size_t>(i))); }
};

class DynamicTypeTest : public LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        auto& registry = TypeRegistry::Instance();
        registry.Register<Gear>("Gear", "DynamicTest").Base<Behaviour>();
        registry.Register<Sprocket>("Sprocket", "DynamicTest").Base<Gear>();
        registry.Register<Idler>("Idler", "DynamicTest").Base<Behaviour>();
        binder.Class<Component>("", "Component");
        binder.Class<Behaviour, Component>("", "Behaviour");
        binder.Class<Gear, Behaviour>("DynamicTest", "Gear")
            .Field("teeth", &Gear::teeth)
            .ToString([](const Gear& g) { return "gear of " + std::to_string(g.teeth); });
        binder.Class<Parts>("", "Parts").Static("Part", &Parts::Part).Static("AsGear", &Parts::AsGear);
        GameObject* host = GameObject::Create("host");
        Parts::parts = {host->AddComponent<Gear>(), host->AddComponent<Sprocket>(),
                        host->AddComponent<Idler>(), host->AddComponent<Stray>(), host->transform()};
    }
    void TearDown() override {
        Parts::parts.clear();
        World::Instance().Reset();
    }
};

TEST_F(DynamicTypeTest, ComponentsArePushedAsTheirNearestBoundClass) {
    // 40 differs from the default 12, so the script can only read it from the right Gear
    // subobject.
    static_cast<Gear*>(static_cast<Sprocket*>(Parts::parts[1]))->teeth = 40;
    Run(R"(
        local function class(x) return getmetatable(x).__name end
        assert(class(Parts.Part(0)) == "DynamicTest.Gear")
        local sprocket = Parts.Part(1)
        assert(class(sprocket) == "DynamicTest.Gear", class(sprocket))
        assert(sprocket.teeth == 40, "read through the adjusted pointer")
        sprocket.teeth = 41
        assert(rawequal(sprocket, Parts.AsGear(1)), "one userdata whichever static type pushed it")
        assert(class(Parts.Part(2)) == "Behaviour")
        assert(class(Parts.Part(3)) == "Component", "an unregistered type keeps its static type")
        assert(class(Parts.AsGear(3)) == "DynamicTest.Gear")
        assert(class(Parts.Part(4)) == "Component", "Transform is not bound here")
    )");
    // The script's write has to land in the same native field, so the adjustment holds for writes
    // too.
    EXPECT_EQ(static_cast<Gear*>(static_cast<Sprocket*>(Parts::parts[1]))->teeth, 41);
}

TEST_F(DynamicTypeTest, OwnToStringGivesWayToNullOnceDestroyed) {
    // gear is a global so that the same userdata is still there for the chunks run after the
    // destruction.
    Run("gear = Parts.Part(0); assert(tostring(gear) == 'gear of 12')");
    World::Instance().DestroyImmediate(Parts::parts[0]);
    Run("assert(tostring(gear) == 'null' and gear:IsNull())");
    EXPECT_THAT(ErrorOf("local n = gear.teeth"), HasSubstr("DynamicTest.Gear used after release/destroyed"));
}

}  // namespace
}  // namespace engine::lua::testing
