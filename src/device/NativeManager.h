#pragma once
#include "core/Base.h"

namespace ScriptKit {

class NativeManager : public Manager {};

}  // namespace ScriptKit
