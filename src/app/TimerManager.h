/*
 * Adds no members to Manager; it exists as a separate type.
 */
#pragma once
#include "app/Base.h"

namespace ScriptKit {

class TimerManager : public Manager {
};

}  // namespace ScriptKit
