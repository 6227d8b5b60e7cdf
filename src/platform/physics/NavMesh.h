#pragma once
// The navigation mesh: walkable triangles, each of one area (0..31), and the
// nearest-point query agents and scripts use to find a walkable spot.
#include <vector>

#include "platform/core/Math.h"

namespace engine {

struct NavMeshHit {
    Vector3 position{0};
    Vector3 normal{0};
    float distance = 0;
    int mask = 0;  // the area bit of the triangle found
    bool hit = false;
};

class NavMesh {
  public:
    static constexpr int AllAreas = -1;

    // Adds the triangles (three indices each) of one area; returns the
    // number added. Indices out of range throw std::out_of_range.
    static int AddTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                            int area = 0);
    static void Clear();
    static std::size_t triangleCount();

    // The nearest point of a triangle whose area is in areaMask, within
    // maxDistance of sourcePosition; false (hit empty) when there is none.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
};

// The point of triangle abc nearest to p.
Vector3 ClosestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c);

}  // namespace engine
