#pragma once
// A projected shadow or decal: the host keeps only whether it is on and its
// material.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"

namespace engine {

class Projector : public Component {
  public:
    bool enabled = true;
    Ref<Material> material;
};

}  // namespace engine
