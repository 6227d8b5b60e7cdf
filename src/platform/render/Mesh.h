#pragma once
// Mesh data as the host keeps it: vertices, triangle indices and texture
// points, and the filter component that hands a mesh to a renderer.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

class Mesh {
  public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    std::vector<Vector2> uv;
    void Clear() {
        vertices.clear();
        triangles.clear();
        uv.clear();
    }
};

class MeshFilter : public Component {
  public:
    std::shared_ptr<Mesh> mesh;
};

}  // namespace engine
