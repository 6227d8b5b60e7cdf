/*
 * Registers the mesh renderer's fields and gives a renderer its private material copy on demand.
 */
#include "platform/render/Mesh.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void MeshRenderer::RegisterType() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find(typeid(MeshRenderer))) return;  // a second registration would list each field twice
    registry.Register<MeshRenderer>("MeshRenderer")
        .Base<Component>()
        .Field("enabled", &MeshRenderer::enabled)
        .Field("sharedMaterial", &MeshRenderer::sharedMaterial);
}

Material* MeshRenderer::material() {
    if (!sharedMaterial) return nullptr;
    // Once copied, both pointers match and later calls return the same copy. Assigning another
    // sharedMaterial makes the next call copy that one and free the earlier copy.
    if (sharedMaterial.get() != instance_.get()) {
        instance_ = std::make_unique<Material>(sharedMaterial.get());
        sharedMaterial = instance_.get();
    }
    return instance_.get();
}

}  // namespace engine
