#pragma once
// Layer names and masks. Layers 0-7 are the engine's; 8-31 are the game's,
// named by the content (the sample names 8 "Terrian").
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
  public:
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    // A mask with the bits of the named layers.
    static int GetMask(std::initializer_list<std::string_view> names);
    static void SetLayerName(int layer, std::string name);

    static constexpr int Everything = ~0;
    static constexpr int DefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"
};

}  // namespace engine
