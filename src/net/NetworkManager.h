#pragma once
#include "app/Base.h"

namespace ScriptKit {

class NetworkManager : public Manager {
};

}  // namespace ScriptKit
