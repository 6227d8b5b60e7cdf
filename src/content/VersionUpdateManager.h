#pragma once
// Content version rules and catalog update. (Filled in with the content system.)
#include "app/Base.h"

namespace ZebFramework {

class VersionUpdateManager : public ZebManager {
public:
    static void PreInit() {}
};

}  // namespace ZebFramework
