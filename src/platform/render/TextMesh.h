#pragma once
// Text placed in the 3D scene: the host keeps what it shows and how.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/TextAnchor.h"

namespace engine {

class TextMesh : public Component {
  public:
    std::string text;
    Color color{1, 1, 1, 1};
    float characterSize = 1;
    int fontSize = 0;
    TextAnchor anchor = TextAnchor::UpperLeft;
};

}  // namespace engine
