/*
 * Stores walkable triangles in one shared list and answers nearest-point queries by going through
 * the whole list. AddTriangles turns indexed vertices into self-contained triangles, and
 * SamplePosition measures each one in a wanted area with ClosestPointOnTriangle. Triangles add up
 * over calls until Clear.
 */
#include "platform/physics/NavMesh.h"

#include <stdexcept>

namespace engine {

namespace {
struct Triangle {
    Vector3 a, b, c;
    int area;
};
std::vector<Triangle>& Triangles() {
    static std::vector<Triangle> triangles;
    return triangles;
}
}  // namespace

// Region tests over the triangle's Voronoi areas (vertices, edges, face).
Vector3 ClosestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    Vector3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // The nearest point is on edge ab, at the fraction d1 / (d1 - d3). With a at the origin, b (4,
    // 0, 0), c (0, 0, 4) and p (1, 5, 0), d1 is 4 and d3 is -12, so the fraction is 0.25 and the
    // point (1, 0, 0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Reached only once corners and edges are ruled out; va, vb and vc are then the unscaled
    // weights of a, b and c.
    float denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

int NavMesh::AddTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices, int area) {
    if (area < 0 || area > 31)
        throw std::out_of_range("navigation area " + std::to_string(area) + " is not 0..31");
    int added = 0;
    // One or two indices left over at the end are ignored: seven indices make two triangles.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        for (std::size_t k = i; k < i + 3; ++k)
            if (indices[k] < 0 || static_cast<std::size_t>(indices[k]) >= vertices.size())
                throw std::out_of_range("triangle index " + std::to_string(indices[k]) + " has no vertex");
        Triangles().push_back(
            {vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], area});
        ++added;
    }
    return added;
}

void NavMesh::Clear() {
    Triangles().clear();
}

std::size_t NavMesh::triangleCount() {
    return Triangles().size();
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    float best = maxDistance;
    for (const Triangle& t : Triangles()) {
        if (!(areaMask & (1 << t.area))) continue;
        Vector3 q = ClosestPointOnTriangle(source, t.a, t.b, t.c);
        float d = glm::length(q - source);
        // The limit shrinks with each find. A distance equal to it is accepted, so maxDistance
        // itself counts and a later triangle wins a tie.
        if (d > best) continue;
        best = d;
        Vector3 n = glm::cross(t.b - t.a, t.c - t.a);
        float len = glm::length(n);
        // The normal's side follows the vertex order; a triangle without area gets up instead.
        hit = NavMeshHit{q, len > 0 ? n / len : Vector3(0, 1, 0), d, 1 << t.area, true};
    }
    return hit.hit;
}

}  // namespace engine
