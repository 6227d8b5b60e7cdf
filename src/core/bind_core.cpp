// Script exposure of the framework's core: the component bases (globals
// Base, Manager, View; ZebFramework.ZebManager), the settings tables and
// AsyncTask. The settings' fields are bound to the live statics: a script's
// assignment is what the next native reader sees.
#include "core/bind_core.h"

#include "core/AsyncTask.h"
#include "core/Base.h"
#include "core/BuildConstants.h"
#include "platform/core/Component.h"
#include "platform/lua/Binder.h"

namespace ScriptKit {

using engine::lua::Binder;
using ZebFramework::ZebConst;

namespace {

void BindBases(Binder& b) {
    b.Class<::Base, engine::Behaviour>("", "Base", "Component base with cached managers");
    b.Class<::Manager, ::Base>("", "Manager", "Base of the ScriptKit managers");
    b.Class<::View, ::Base>("", "View", "A component that observes notifications");
    b.Class<ZebFramework::ZebManager, engine::Behaviour>("ZebFramework", "ZebManager",
                                                         "Base of the framework managers");
}

void BindAppConst(Binder& b) {
    using A = AppConst;
    b.Class<A>("ScriptKit", "AppConst", "The script host's application settings")
        .New<>()
        .Constant("DebugMode", A::DebugMode)
        .Constant("ExampleMode", A::ExampleMode)
        .Constant("UpdateMode", A::UpdateMode)
        .Constant("LuaByteMode", A::LuaByteMode)
        .Constant("LuaBundleMode", A::LuaBundleMode)
        .Constant("TimerInterval", A::TimerInterval)
        .Constant("AppName", A::AppName)
        .Constant("LuaTempDir", A::LuaTempDir)
        .Constant("AppPrefix", A::AppPrefix)
        .Constant("ExtName", A::ExtName)
        .Constant("AssetDir", A::AssetDir)
        .Constant("WebUrl", A::WebUrl)
        .StaticField("ResBundleMode", &A::ResBundleMode)
        .StaticField("UserId", &A::UserId)
        .StaticField("SocketPort", &A::SocketPort)
        .StaticField("SocketAddress", &A::SocketAddress)
        .StaticProperty("FrameworkRoot", &A::FrameworkRoot);
}

void BindZebConst(Binder& b) {
    using Z = ZebConst;
    Z::Initialize();  // the path fields exist from the first script read on
    b.Class<Z>("ZebFramework", "ZebConst", "The framework's settings; the fields are writable and live")
        .New<>()
        .Static("GetWritePath", &Z::GetWritePath, "The persistent data folder")
        .StaticField("Ext", &Z::Ext)
        .StaticField("GameName", &Z::GameName)
        .StaticField("LuaDir", &Z::LuaDir)
        .StaticField("VanduDir", &Z::VanduDir)
        .StaticField("ResPath", &Z::ResPath)
        .StaticField("UpdatePath", &Z::UpdatePath)
        .StaticField("CacheImgPath", &Z::CacheImgPath)
        .StaticField("LuaByteMode", &Z::LuaByteMode)
        .StaticField("GZipCompress", &Z::GZipCompress)
        .StaticField("SharedMaterialMode", &Z::SharedMaterialMode)
        .StaticField("ABOutputPath", &Z::ABOutputPath)
        .StaticField("LuaEncodeTempPath", &Z::LuaEncodeTempPath)
        .StaticField("DataBundleMode", &Z::DataBundleMode)
        .StaticProperty("LogToEditor", &Z::LogToEditor)
        .StaticProperty("LogToFile", &Z::LogToFile)
        .StaticProperty("EditorMode", &Z::EditorMode)
        .StaticProperty("IsArtBranch", &Z::IsArtBranch)
        .StaticProperty("ShortResPath", &Z::ShortResPath)
        .StaticProperty("ShortLuaPath", &Z::ShortLuaPath);
    b.Class<ZebFramework::ZebLocalConst>("ZebFramework", "ZebLocalConst", "A per-developer value")
        .New<>()
        .StaticField("Developer", &ZebFramework::ZebLocalConst::Developer);
}

void BindAsyncTask(Binder& b) {
    using T = ZebFramework::AsyncTask;
    b.Class<T>("ZebFramework", "AsyncTask", "Long work on a background thread of its own")
        .Method("Execute", &T::Execute)
        .Method("Close", &T::Close)
        .Method("Run", &T::Run);
}

}  // namespace

void BindCore(Binder& b) {
    BindBases(b);
    BindAppConst(b);
    BindZebConst(b);
    BindAsyncTask(b);
}

}  // namespace ScriptKit
