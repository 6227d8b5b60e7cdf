/*
 * A separate ZebManager type for the registry, with no added members.
 */
#pragma once
#include "app/Base.h"

namespace ZebFramework {

class UpdateManager : public ZebManager {
};

}  // namespace ZebFramework
