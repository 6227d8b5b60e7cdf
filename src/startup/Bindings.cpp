/*
 * Fills a script binder with what scripts can reach, one Bind call per subsystem in a fixed order.
 * One function binds the framework alone; the other puts the engine's classes before it and the
 * bootstrap's tables after it, changing the binder's section name between the parts.
 */
#include "startup/Bindings.h"

#include "content/bind_content.h"
#include "core/bind_core.h"
#include "device/bind_device.h"
#include "log/bind_log.h"
#include "managers/bind_managers.h"
#include "net/bind_http.h"
#include "net/bind_kcp.h"
#include "net/bind_net.h"
#include "path/bind_path.h"
#include "platform/lua/Binder.h"
#include "platform/lua/BootstrapDocs.h"
#include "platform/lua/engine/BindEngine.h"
#include "script/bind_animation.h"
#include "script/bind_script.h"
#include "startup/bind_startup.h"
#include "ui/bind_ui.h"
#include "world/bind_world.h"

namespace ScriptKit {

// The component bases first, so every class after them finds its base.
void RegisterFrameworkBindings(engine::lua::Binder& binder) {
    BindCore(binder);
    ZebFramework::BindLog(binder);
    BindScript(binder);
    ZebFramework::BindAnimation(binder);
    BindDevice(binder);
    ZebFramework::BindContent(binder);
    BindManagers(binder);
    BindStartUp(binder);
    ZebFramework::BindNet(binder);
    ZebFramework::BindKcp(binder);  // after BindNet: it extends RPCRequest's manager
    ZebFramework::http::BindHttp(binder);
    Pathwright::BindPath(binder);
    ZebFramework::BindWorld(binder);
    ZebFramework::BindUi(binder);
}

void RegisterScriptSurface(engine::lua::Binder& binder) {
    // The section is set before each group is bound, because it labels what follows it.
    binder.SetSection("engine");
    engine::lua::BindEngine(binder);
    binder.SetSection("framework");
    RegisterFrameworkBindings(binder);
    // Opened after both groups are bound; the section is then cleared, so the bootstrap's tables
    // are not filed under "framework".
    binder.OpenAllOnDemand();
    binder.SetSection({});
    engine::lua::DescribeBootstrapTables(binder);
}

}  // namespace ScriptKit
