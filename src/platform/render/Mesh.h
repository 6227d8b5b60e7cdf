#pragma once
// Mesh data as the host keeps it: vertices, triangle indices and texture
// points, the filter component that hands a mesh to a renderer, and the
// renderer that draws it with a material.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"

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

// Draws its object's mesh with the shared material. material() gives the
// renderer its own copy on first use, so a change then touches only this
// renderer; sharedMaterial changes every renderer that shares it.
class MeshRenderer : public Component {
  public:
    static const char* StaticTypeName() { return "MeshRenderer"; }
    static void RegisterType();

    bool enabled = true;
    Ref<Material> sharedMaterial;

    Material* material();

  private:
    std::unique_ptr<Material> instance_;  // the copy material() made, owned here
};

}  // namespace engine
