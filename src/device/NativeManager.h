#pragma once
#include "app/Base.h"

namespace ScriptKit {

class NativeManager : public Manager {
};

}  // namespace ScriptKit
