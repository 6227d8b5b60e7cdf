#include "ui/UiTypes.h"

#include "ui/TableViewTypes.h"

namespace ZebFramework {

// Each widget family adds its registrations here as it lands.
void RegisterUiTypes() {
    RegisterTableViewTypes();
}

}  // namespace ZebFramework
