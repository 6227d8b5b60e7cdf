/*
 * Gives the type registry a distinct ZebManager subclass without added members.
 */
#pragma once
#include "app/Base.h"

namespace ZebFramework {

class MultiThreadManager : public ZebManager {
};

}  // namespace ZebFramework
