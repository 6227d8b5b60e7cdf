#pragma once
#include "app/Base.h"

namespace ZebFramework {

class ObjectPoolManager : public Manager {
};

}  // namespace ZebFramework
