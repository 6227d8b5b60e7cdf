// Script exposure of the interface widgets: one registration function per
// widget family, called from BindUi.
#include "ui/bind_ui.h"

#include "platform/lua/Binder.h"
#include "ui/bind_tableview.h"
#include "ui/bind_ui_events.h"
#include "ui/bind_widgets.h"

namespace ZebFramework {

void BindUi(engine::lua::Binder& binder) {
    BindTableView(binder);
    BindUiEvents(binder);
    BindWidgets(binder);
}

}  // namespace ZebFramework
