/*
 * Checks how vectors, quaternions, colors and rects cross between C++ and Lua, through static
 * fields and lambdas bound as a Geometry table. A test sets the C++ statics, runs a script that
 * reads and replaces them, then compares the statics again. The fixture binds Geometry but leaves
 * state.Start() to the tests, because the last one needs values as they look before the bootstrap
 * gives them metatables. The statics outlive each test's Lua state, so a test should assign the
 * ones it reads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "LuaTestSupport.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

struct Geometry {
    static inline Vector2 v2;
    static inline Vector3 v3;
    static inline Vector4 v4;
    static inline Quaternion q;
    static inline Color color;
    static inline Rect rect;
};

void BindGeometry(Binder& b) {
    b.Class<Geometry>("", "Geometry")
        .StaticField("v2", &Geometry::v2)
        .StaticField("v3", &Geometry::v3)
        .StaticField("v4", &Geometry::v4)
        .StaticField("q", &Geometry::q)
        .StaticField("color", &Geometry::color)
        .StaticField("rect", &Geometry::rect)
        .Static("Scale", [](const Vector3& v, float k) { return v * k; })
        // Engine Euler order: z, then x, then y.
        .Static("Euler",
                [](float x, float y, float z) {
                    // Scripts pass degrees, while glm::angleAxis takes radians.
                    auto axis = [](float deg, Vector3 a) { return glm::angleAxis(glm::radians(deg), a); };
                    // A quaternion product applies its rightmost factor first, so z turns the
                    // vector before x and y. Reordering the factors would change the result for
                    // mixed angles such as (30, 45, 60).
                    return axis(y, {0, 1, 0}) * axis(x, {1, 0, 0}) * axis(z, {0, 0, 1});
                })
        .Static("Rotate", [](const Quaternion& q, const Vector3& v) { return q * v; });
}

class ValueTypesTest : public LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        BindGeometry(binder);
    }
};

TEST_F(ValueTypesTest, BootstrapOperationsHold) {
    state.Start();
    state.DoFile("value_types");
}

TEST_F(ValueTypesTest, ValuesRoundTripAsTablesWithTheBootstrapMetatables) {
    state.Start();
    Geometry::v2 = {1, 2};
    Geometry::v3 = {1, 2, 3};
    Geometry::v4 = {1, 2, 3, 4};
    Geometry::q = MakeQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
    // These fractions are exact in binary, so widening a float to a Lua number loses nothing.
    Geometry::color = {0.25f, 0.5f, 0.75f, 1};
    Geometry::rect = {1, 2, 30, 40};
    Run(R"(
        local G = Geometry
        assert(getmetatable(G.v3) == Vector3 and getmetatable(G.q) == Quaternion and getmetatable(G.rect) == Rect)
        assert(G.v3 == Vector3.New(1, 2, 3) and G.v2 == Vector2.New(1, 2) and G.v4 == Vector4.New(1, 2, 3, 4))
        assert(G.q.w == 0.5 and G.color == Color.New(0.25, 0.5, 0.75) and G.rect.width == 30)
        assert(G.Scale(Vector3.one, 2) == Vector3.New(2, 2, 2))
        G.v2, G.v3, G.v4 = G.v2 * 2, G.v3 + Vector3.one, Vector4.zero
        G.q, G.color, G.rect = Quaternion.identity, Color.red, Rect.New(5, 6, 7, 8)
    )");
    EXPECT_EQ(Geometry::v2, Vector2(2, 4));
    EXPECT_EQ(Geometry::v3, Vector3(2, 3, 4));
    EXPECT_EQ(Geometry::v4, Vector4(0));
    // The constructor takes w first, so this is the identity rotation.
    EXPECT_EQ(Geometry::q, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(Geometry::color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(Geometry::rect, (Rect{5, 6, 7, 8}));
}

TEST_F(ValueTypesTest, ScriptAndEngineAgreeOnRotations) {
    state.Start();
    // Rotated vectors are compared instead of quaternions, since q and -q stand for the same turn.
    // Passing lq to Geometry.Rotate also checks the conversion from Lua to C++.
    Run(R"(
        for _, e in ipairs({ {30, 45, 60}, {-80, 10, 170}, {0, 0, 90} }) do
            local lq, nq = Quaternion.Euler(e[1], e[2], e[3]), Geometry.Euler(e[1], e[2], e[3])
            local v = Vector3.New(0.3, -1, 2)
            assert(lq * v == Geometry.Rotate(nq, v) and Geometry.Rotate(lq, v) == lq * v, tostring(lq))
        end
    )");
}

TEST_F(ValueTypesTest, ValuesWithoutBootstrapArePlainTablesAndBadFieldsAreNamed) {
    // With no Start() call the bootstrap has not run, so conversion has to work on bare x, y, z
    // fields alone.
    Geometry::v3 = {7, 8, 9};
    Run(R"(
        local v = Geometry.v3
        assert(getmetatable(v) == nil and v.x == 7 and v.z == 9)
        Geometry.v3 = { x = 1, y = 2 }   -- a missing component reads as 0
    )");
    EXPECT_EQ(Geometry::v3, Vector3(1, 2, 0));
    EXPECT_THAT(ErrorOf("Geometry.Scale({ x = 1, y = 'two' }, 1)"),
                HasSubstr("Geometry.Scale: argument 1: Vector3.y: number expected, got string"));
    EXPECT_THAT(ErrorOf("Geometry.color = 5"),
                HasSubstr("Geometry.color: value: Color expected, got number"));
}

}  // namespace
}  // namespace engine::lua::testing
