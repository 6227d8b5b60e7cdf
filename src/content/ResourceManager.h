#pragma once
// Asset loading and reference tracking. (Filled in with the content system.)
#include "app/Base.h"

namespace ZebFramework {

class ResourceManager : public ZebManager {
public:
    void Initialize() {}
};

}  // namespace ZebFramework
