#include "ui/UiTypes.h"

#include "ui/bind_widgets.h"

namespace ZebFramework {

// Each widget family adds its registrations here as it lands.
void RegisterUiTypes() {
    RegisterWidgetTypes();
}

}  // namespace ZebFramework
