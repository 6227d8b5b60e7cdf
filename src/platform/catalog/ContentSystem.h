#pragma once
// The content catalog and bundle system, as the framework reaches it.
#include "platform/core/Routine.h"

namespace engine::content {

// Starts the content system's initialisation: settings and catalogs of the
// content root. The operation completes across frames (or at once).
AsyncOperationPtr Initialize();

}  // namespace engine::content
