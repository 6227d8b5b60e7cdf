#include "ui/UiTypes.h"

namespace ZebFramework {

// Each widget family adds its registrations here as it lands.
void RegisterUiTypes() {}

}  // namespace ZebFramework
