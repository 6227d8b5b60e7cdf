#include "script/Bindings.h"

#include "content/ContentBindings.h"
#include "net/KcpBindings.h"
#include "net/NetBindings.h"
#include "net/http/Bindings.h"
#include "path/PathBindings.h"

namespace ScriptKit {

// The component bases first, so every class after them finds its base.
void RegisterFrameworkBindings(engine::lua::Binder& binder) {
    BindApp(binder);
    ZebFramework::BindLog(binder);
    BindScript(binder);
    BindManagerClasses(binder);
    ZebFramework::BindContent(binder);
    ZebFramework::BindNet(binder);
    ZebFramework::BindKcp(binder);  // after BindNet: it extends RPCRequest's manager
    ZebFramework::http::BindHttp(binder);
    Pathwright::BindPath(binder);
}

}  // namespace ScriptKit
