#pragma once
#include "app/Base.h"

namespace ZebFramework {

class SceneManager : public ZebManager {
};

}  // namespace ZebFramework
