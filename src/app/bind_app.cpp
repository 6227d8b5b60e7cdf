// Script exposure of the application core: the component bases (globals
// Base, Manager, View; ZebFramework.ZebManager), the start-up managers of
// ScriptKit, the settings tables, FileUtils and AsyncTask. The settings'
// fields are bound to the live statics: a script's assignment is what the
// next native reader sees.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/AsyncTask.h"
#include "app/Base.h"
#include "app/BuildConstants.h"
#include "app/FileUtils.h"
#include "app/GameManager.h"
#include "app/PanelManager.h"
#include "app/SoundManager.h"
#include "app/ThreadManager.h"
#include "app/TimerManager.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "script/Bindings.h"

namespace ScriptKit {

using engine::lua::Binder;
using ZebFramework::FileUtils;
using ZebFramework::ZebConst;

namespace {

// Registers each parent ahead of the classes that name it: Base first, then Manager and View.
// Every ScriptKit manager bound further down gives ::Manager as its parent, so a new shared base
// belongs here, not beside the class that uses it.
void BindBases(Binder& b) {
    b.Class<::Base, engine::Behaviour>("", "Base", "Component base with cached managers");
    b.Class<::Manager, ::Base>("", "Manager", "Base of the ScriptKit managers");
    b.Class<::View, ::Base>("", "View", "A component that observes notifications");
    // This one hangs directly off engine::Behaviour, so nothing bound on Base or Manager is
    // inherited by it through this chain.
    b.Class<ZebFramework::ZebManager, engine::Behaviour>("ZebFramework", "ZebManager", "Base of the framework managers");
}

// Binds the entry type before the manager that works on such entries.
void BindTimers(Binder& b) {
    // The script passes a class name and a target object to the constructor, but only the class
    // name is bound as a field, so the target cannot be read back through this binding. The member
    // is called deleted because delete is a C++ keyword; Lua has no such restriction, so scripts
    // see the field as "delete".
    b.Class<TimerInfo>("ScriptKit", "TimerInfo", "One timer entry")
        .New<std::string, engine::Object*>("TimerInfo(className, target)")
        .Field("tick", &TimerInfo::tick)
        .Field("stop", &TimerInfo::stop)
        .Field("delete", &TimerInfo::deleted)
        .Field("className", &TimerInfo::className);
    using T = TimerManager;
    // Interval goes through a getter and a setter instead of a plain field, so an assignment from
    // a script runs SetInterval and does not just overwrite a number.
    b.Class<T, ::Manager>("ScriptKit", "TimerManager", "Timer entries at a fixed interval")
        .Method("StartTimer", &T::StartTimer, "Runs the pass now, then every value seconds")
        .Method("StopTimer", &T::StopTimer)
        .Method("AddTimerEvent", &T::AddTimerEvent)
        .Method("RemoveTimerEvent", &T::RemoveTimerEvent, "Marks the entry; the next pass drops it")
        .Method("StopTimerEvent", &T::StopTimerEvent)
        .Method("ResumeTimerEvent", &T::ResumeTimerEvent, "Clears the removal mark; a paused entry stays paused")
        .Property("Interval", &T::Interval, &T::SetInterval);
}

// The callback gets one table {evName = ..., evParam = ...} (evParam nil
// when the notification has no text body), on the main thread.
void BindThreadManager(Binder& b) {
    // AddEvent is bound through a lambda because the native call takes a ThreadEvent and a C++
    // callback, while a script has a key, a list of strings and a function. The lambda converts in
    // both directions: arguments on the way in, the notification on the way back.
    b.Class<ThreadManager, ::Manager>("ScriptKit", "ThreadManager", "Worker events off the main thread")
        .Method(
            "AddEvent",
            [](ThreadManager& m, const std::string& key, std::optional<std::vector<std::string>> params,
               engine::lua::LuaFunction func) {
                ThreadEvent ev;
                ev.Key = key;
                // A missing list counts as an empty one, so the event is still queued, just
                // without parameters. value_or on the named optional returns a copy, which the
                // loop keeps alive and may move the strings out of. For example, {"a", "b"} adds
                // two entries in that order.
                for (auto& p : params.value_or(std::vector<std::string>{})) ev.evParams.emplace_back(std::move(p));
                // The function is captured by value: the callback can run after this lambda has
                // returned, when a reference to the parameter would dangle.
                m.AddEvent(std::move(ev), [func](const NotiData& data) {
                    std::map<std::string, std::string> table{{"evName", data.evName}};
                    // The pointer form of any_cast yields null on a type mismatch instead of
                    // throwing. Only an exact std::string matches; a body of another type, even a
                    // const char*, leaves the key out.
                    if (auto* text = std::any_cast<std::string>(&data.evParam)) table.emplace("evParam", *text);
                    func.Call(table);
                });
            },
            "AddEvent(key, {evParams...}, function(data)): queues a worker event; data.evName, data.evParam");
}

// Also binds the timer and thread managers, which BindApp therefore does not call itself. Run it
// after BindBases.
void BindStartUpManagers(Binder& b) {
    b.Class<GameManager, ::Manager>("ScriptKit", "GameManager", "Starts the resources and the script \"Main\"")
        .Method("CheckExtractResource", &GameManager::CheckExtractResource)
        .Method("OnResourceInited", &GameManager::OnResourceInited);
    b.Class<PanelManager, ::Manager>("ScriptKit", "PanelManager", "Panels under the \"GuiCamera\" object")
        .Method("CreatePanel", &PanelManager::CreatePanel, "Creates nothing: there is no panel template")
        .Method("ClosePanel", &PanelManager::ClosePanel, "Destroys the child <name>Panel");
    b.Class<SoundManager, ::Manager>("ScriptKit", "SoundManager", "Clips by key; back sound and effects")
        .Method("LoadAudioClip", &SoundManager::LoadAudioClip)
        .Method("CanPlayBackSound", &SoundManager::CanPlayBackSound)
        .Method("PlayBacksound", &SoundManager::PlayBacksound)
        .Method("CanPlaySoundEffect", &SoundManager::CanPlaySoundEffect)
        .Method("Play", &SoundManager::Play)
        .Method("GetGameObject", &SoundManager::GetGameObject);
    BindTimers(b);
    BindThreadManager(b);
}

// Constant is handed a value and StaticField an address. A setting that native code changes at run
// time therefore belongs under StaticField. FrameworkRoot has an accessor and no setter.
void BindAppConst(Binder& b) {
    using A = AppConst;
    // Scripts may construct an AppConst, but everything bound here is static, so an instance
    // carries no settings of its own.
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

// ZebConst.LuaByteMode is a writable field, separate from the constant of the same name in
// AppConst; assigning one does not change the other.
void BindZebConst(Binder& b) {
    using Z = ZebConst;
    Z::Initialize();  // the path fields exist from the first script read on
    // An assignment to one of these fields goes straight to the static, with no setter in between
    // to check it. The StaticProperty entries have one accessor each and no setter.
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

// A function pointer carries no default arguments, so the calls with a trailing flag are wrapped
// in lambdas that take it as optional. ReadAllText("a.txt") thus becomes F::ReadAllText("a.txt",
// false), the same as passing false explicitly. A new helper with an optional argument needs the
// same wrapper.
void BindFileUtils(Binder& b) {
    using F = FileUtils;
    b.Class<F>("ZebFramework", "FileUtils", "File and folder helpers; failures are logged, never raised")
        .Static("ReadAllText",
                [](const std::string& name, std::optional<bool> noMd5) { return F::ReadAllText(name, noMd5.value_or(false)); })
        .Static("getFileContent", &F::getFileContent)
        .Static("IsFileExists", &F::IsFileExists)
        .Static("IsDirectoryExists", &F::IsDirectoryExists)
        .Static("CreateDirectory", &F::CreateDirectory)
        .Static("CopyDirectory", &F::CopyDirectory)
        .Static("RemoveFile", &F::RemoveFile)
        .Static("RemoveDirectory", &F::RemoveDirectory)
        .Static("SetDirectoryAttributesNormal", &F::SetDirectoryAttributesNormal)
        .Static("GetAndroidJavaObject", &F::GetAndroidJavaObject)
        .Static("Md5Path", &F::Md5Path)
        .Static("GetFilePath",
                [](const std::string& name, std::optional<bool> noMd5) { return F::GetFilePath(name, noMd5.value_or(false)); })
        .Static("GetFileName", &F::GetFileName)
        .Static("GetLuaFilePath", &F::GetLuaFilePath)
        .Static("AddSearchPath",
                [](const std::string& path, std::optional<bool> front) { F::AddSearchPath(path, front.value_or(false)); })
        .Static("AddLuaSearchPath", [](const std::string& path,
                                       std::optional<bool> front) { F::AddLuaSearchPath(path, front.value_or(false)); })
        .Static("ClearPathCache", &F::ClearPathCache)
        .StaticField("m_isUseLuaJit32", &F::m_isUseLuaJit32);
}

// Binds methods but no constructor, unlike TimerInfo, so this binding alone does not let a script
// create a task.
void BindAsyncTask(Binder& b) {
    using T = ZebFramework::AsyncTask;
    b.Class<T>("ZebFramework", "AsyncTask", "Long work on a background thread of its own")
        .Method("Execute", &T::Execute)
        .Method("Close", &T::Close)
        .Method("Run", &T::Run);
}

}  // namespace

// The one entry point outside the unnamed namespace. Besides registering classes it has a side
// effect: BindZebConst initializes the framework's settings, so call this before any script runs.
void BindApp(Binder& b) {
    BindBases(b);
    BindStartUpManagers(b);
    BindAppConst(b);
    BindZebConst(b);
    BindFileUtils(b);
    BindAsyncTask(b);
}

}  // namespace ScriptKit
