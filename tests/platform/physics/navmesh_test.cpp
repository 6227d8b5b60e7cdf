/*
 * Checks navigation lookup at two levels: the closest point on a single triangle, then the nearest
 * point on a whole mesh, limited by area mask and distance. The mesh is kept in static state, so
 * the second test clears it before it starts and again at the end.
 */
#include "platform/physics/NavMesh.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using engine::NavMesh;
using engine::NavMeshHit;
using engine::Vector3;

TEST(NavMesh, ClosestPointOnATriangleInEachRegion) {
    const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    struct Case {
        Vector3 p, expected;
    };
    // A closest point lies on the face, at a vertex or on an edge, which makes 1 + 3 + 3 = 7
    // cases. For the last, (3, 0, 3) drops at a right angle onto the edge x + z = 4 and gives (2,
    // 0, 2).
    const Case cases[] = {
        {{1, 5, 1}, {1, 0, 1}},    // over the face
        {{-2, 0, -2}, {0, 0, 0}},  // beyond vertex a
        {{6, 1, -1}, {4, 0, 0}},   // beyond vertex b
        {{-1, 0, 7}, {0, 0, 4}},   // beyond vertex c
        {{2, 0, -3}, {2, 0, 0}},   // beyond edge ab
        {{-3, 0, 2}, {0, 0, 2}},   // beyond edge ac
        {{3, 0, 3}, {2, 0, 2}},    // beyond edge bc
    };
    for (const Case& k : cases) {
        Vector3 q = engine::ClosestPointOnTriangle(k.p, a, b, c);
        EXPECT_NEAR(glm::length(q - k.expected), 0, 1e-5) << k.p.x << "," << k.p.y << "," << k.p.z;
    }
}

TEST(NavMesh, SamplePositionFindsTheNearestTriangleOfTheMaskWithinTheDistance) {
    NavMesh::Clear();
    EXPECT_EQ(NavMesh::AddTriangles({{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, 3, 0}, {4, 3, 0}, {0, 3, 4}},
                                    {0, 1, 2, 3, 4, 5}, 0),
              1 + 1);
    NavMesh::AddTriangles({{0, 1, 0}, {4, 1, 0}, {0, 1, 4}}, {0, 1, 2}, 5);
    NavMeshHit hit;
    // From y = 1.2 the layers at 1, 0 and 3 are 0.2, 1.2 and 1.8 away, so area 5 wins until the
    // mask leaves it out.
    ASSERT_TRUE(NavMesh::SamplePosition({1, 1.2f, 1}, hit, 5, NavMesh::AllAreas));
    EXPECT_NEAR(hit.position.y, 1, 1e-5);
    EXPECT_EQ(hit.mask, 1 << 5);
    ASSERT_TRUE(NavMesh::SamplePosition({1, 1.2f, 1}, hit, 5, 1));  // area 0 only
    EXPECT_NEAR(hit.position.y, 0, 1e-5);
    EXPECT_NEAR(hit.distance, 1.2f, 1e-5);
    // The nearest layer is 20 - 3 = 17 away, beyond the limit of 5. A miss also clears the hit
    // flag left by the earlier success.
    EXPECT_FALSE(NavMesh::SamplePosition({1, 20, 1}, hit, 5, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    EXPECT_THROW(NavMesh::AddTriangles({{0, 0, 0}}, {0, 0, 1}), std::out_of_range);
    EXPECT_THROW(NavMesh::AddTriangles({}, {}, 32), std::out_of_range);
    EXPECT_EQ(NavMesh::triangleCount(), 3u) << "a refused call adds nothing";
    NavMesh::Clear();
}

}  // namespace
