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

// Registers the component bases. The second template argument names the native parent. The empty
// first string puts a class among the script globals, so Base, Manager and View are reached
// without a prefix, while ZebManager sits under ZebFramework.
void BindBases(Binder& b) {
    // Base goes in ahead of Manager and View because both name it as their parent, and a class has
    // to find its parent already registered. Keep that order when adding a class derived from one
    // of these.
    b.Class<::Base, engine::Behaviour>("", "Base", "Component base with cached managers");
    b.Class<::Manager, ::Base>("", "Manager", "Base of the ScriptKit managers");
    b.Class<::View, ::Base>("", "View", "A component that observes notifications");
    // ZebManager derives straight from engine::Behaviour, not from Base, so a script holding one
    // does not get Base's members through it.
    b.Class<ZebFramework::ZebManager, engine::Behaviour>("ZebFramework", "ZebManager",
                                                         "Base of the framework managers");
}

// Exposes AppConst in three ways that behave differently. Constant hands over the value as it
// stands at registration. StaticField hands over the address of the static, so scripts and native
// code share one variable. StaticProperty hands over a getter function that produces the value.
void BindAppConst(Binder& b) {
    using A = AppConst;
    // LuaByteMode here is a fixed constant, separate from the writable field of the same name on
    // ZebConst, so a script that wants to switch modes has to assign ZebConst.LuaByteMode.
    b.Class<A>("ScriptKit", "AppConst", "The script host's application settings")
        .New<>("An instance; every member is class-level, so scripts rarely need one")
        .Constant("DebugMode", A::DebugMode, "Fixed false")
        .Constant("ExampleMode", A::ExampleMode, "Fixed false")
        .Constant("UpdateMode", A::UpdateMode, "Fixed false")
        .Constant("LuaByteMode", A::LuaByteMode, "Fixed false: scripts are read as text")
        .Constant("LuaBundleMode", A::LuaBundleMode, "Fixed false")
        .Constant("TimerInterval", A::TimerInterval, "Fixed 1")
        .Constant("AppName", A::AppName, "The application's name, ScriptKit")
        .Constant("LuaTempDir", A::LuaTempDir, "Lua/")
        .Constant("AppPrefix", A::AppPrefix, "Prefix of the application's stored settings, ScriptKit_")
        .Constant("ExtName", A::ExtName, "File extension of content bundles")
        .Constant("AssetDir", A::AssetDir, "StreamingAssets")
        .Constant("WebUrl", A::WebUrl, "A web address of the local machine, port 6688")
        .StaticField("ResBundleMode", &A::ResBundleMode,
                     "Whether file names are hashed for resource bundles (default false)")
        .StaticField("UserId", &A::UserId, "The player's id, the game's own to set (default empty)")
        .StaticField("SocketPort", &A::SocketPort, "The game's server port, its own to set (default 0)")
        .StaticField("SocketAddress", &A::SocketAddress,
                     "The game's server address, its own to set (default empty)")
        .StaticProperty("FrameworkRoot", &A::FrameworkRoot, "The application data folder + /ScriptKit");
}

// Settings that scripts may change are bound as fields, and computed ones as properties with a
// getter alone. Turning a StaticField into a Constant would freeze the value scripts see and cut
// the link to the native readers.
void BindZebConst(Binder& b) {
    using Z = ZebConst;
    // The fields below are bound by address, so registration copies no path. What matters is that
    // this call comes before a script runs, not that it precedes a particular StaticField line.
    Z::Initialize();  // the path fields exist from the first script read on
    // The path fields are separate statics, and assigning one does not recompute the others. If a
    // script sets LuaDir to /x/Lua, VanduDir still holds the data folder + /Lua/Vandu until it is
    // assigned too.
    b.Class<Z>("ZebFramework", "ZebConst", "The framework's settings; the fields are writable and live")
        .New<>("An instance; every member is class-level, so scripts rarely need one")
        .Static("GetWritePath", &Z::GetWritePath, "The persistent data folder")
        .StaticField("Ext", &Z::Ext, "Extension of hashed content file names (default .vornel)")
        .StaticField("GameName", &Z::GameName, "The game's name in the update and image cache folders")
        .StaticField("LuaDir", &Z::LuaDir, "Script folder of development layouts (data folder + /Lua)")
        .StaticField("VanduDir", &Z::VanduDir,
                     "Runtime script folder of development layouts (data folder + /Lua/Vandu)")
        .StaticField("ResPath", &Z::ResPath, "Resource folder (data folder + /Res)")
        .StaticField("UpdatePath", &Z::UpdatePath,
                     "Folder of downloaded updates; the first script search path in bundle mode")
        .StaticField("CacheImgPath", &Z::CacheImgPath, "Folder of cached images")
        .StaticField("LuaByteMode", &Z::LuaByteMode, "Whether scripts are compiled bytecode (default false)")
        .StaticField("GZipCompress", &Z::GZipCompress,
                     "Whether replies of the TCP and KCP clients are gzip-compressed (default true)")
        .StaticField("SharedMaterialMode", &Z::SharedMaterialMode,
                     "Whether renderers share their materials (default true)")
        .StaticField("ABOutputPath", &Z::ABOutputPath,
                     "Folder of built bundles (data folder + /StreamingAssets)")
        .StaticField("LuaEncodeTempPath", &Z::LuaEncodeTempPath, "Scratch folder for compiled scripts")
        .StaticField("DataBundleMode", &Z::DataBundleMode,
                     "Whether scripts come from content bundles under hashed names (default true); read at "
                     "each lookup")
        .StaticProperty("LogToEditor", &Z::LogToEditor,
                        "Whether the log facade writes to the console by default: true")
        .StaticProperty("LogToFile", &Z::LogToFile, "Whether the log facade writes its file by default: true")
        .StaticProperty("EditorMode", &Z::EditorMode, "Always false")
        .StaticProperty("IsArtBranch", &Z::IsArtBranch,
                        "Whether the data folder holds ArtBranch.define (tested once)")
        .StaticProperty("ShortResPath", &Z::ShortResPath, "Key prefix of resource addresses, Assets/Res")
        .StaticProperty("ShortLuaPath", &Z::ShortLuaPath, "Key prefix of script addresses, Assets/Lua");
    // Bound by address like the fields of ZebConst, but in a class of its own, so the
    // per-developer label stays out of the shared settings.
    b.Class<ZebFramework::ZebLocalConst>("ZebFramework", "ZebLocalConst", "A per-developer value")
        .New<>("An instance; Developer is class-level, so scripts rarely need one")
        .StaticField("Developer", &ZebFramework::ZebLocalConst::Developer,
                     "A per-developer label, the scripts' own (default empty)");
}

// Exposes AsyncTask without a New entry, so unlike the settings tables this registration gives
// scripts no constructor.
void BindAsyncTask(Binder& b) {
    using T = ZebFramework::AsyncTask;
    // Execute does its work on the caller's thread, so a script calling it waits until the task is
    // done. Run is the work alone, without the removal from the manager's list. Close is a
    // request, so the task may still be running when it returns.
    b.Class<T>("ZebFramework", "AsyncTask", "Long work on a background thread of its own")
        .Method("Execute", &T::Execute,
                "Runs the task on the calling thread, then removes it from the multi-thread manager's list")
        .Method("Close", &T::Close, "Asks the task to stop")
        .Method("Run", &T::Run, "The task's work");
}

}  // namespace

void BindCore(Binder& b) {
    // The bases come first so that classes registered later can name them as parents. The three
    // calls after it do not depend on one another.
    BindBases(b);
    BindAppConst(b);
    BindZebConst(b);
    BindAsyncTask(b);
}

}  // namespace ScriptKit
