#include "ui/UiTypes.h"

#include "ui/TableViewTypes.h"
#include "ui/UiEventTypes.h"
#include "ui/bind_widgets.h"

namespace ZebFramework {

// Each widget family adds its registrations here as it lands.
void RegisterUiTypes() {
    RegisterTableViewTypes();
    RegisterUiEventTypes();
    RegisterWidgetTypes();
}

}  // namespace ZebFramework
