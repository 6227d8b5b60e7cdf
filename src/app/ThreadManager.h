/*
 * A Manager subclass without added members, registered under its own name.
 */
#pragma once
#include "app/Base.h"

namespace ScriptKit {

class ThreadManager : public Manager {
};

}  // namespace ScriptKit
