/*
 * Declares the framework's component classes to the engine's type registry and puts the first
 * objects into a start scene. Each registration ties a C++ type to a name, a namespace where it
 * has one, and its base. The managers are only registered here; BuildStartScene itself adds just
 * an audio source and Main to the host object.
 */
#include "app/Boot.h"

#include "app/AppView.h"
#include "app/GameManager.h"
#include "app/Main.h"
#include "app/MultiThreadManager.h"
#include "app/PanelManager.h"
#include "app/SoundManager.h"
#include "app/ThreadManager.h"
#include "app/TimerManager.h"
#include "app/UpdateManager.h"
#include "content/ObjectPoolManager.h"
#include "content/ResourceManager.h"
#include "content/SceneManager.h"
#include "content/VersionUpdateManager.h"
#include "device/NativeManager.h"
#include "net/NetworkManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "path/PathTypes.h"
#include "platform/core/TypeRegistry.h"
#include "script/LuaBehaviour.h"
#include "script/LuaLooper.h"
#include "script/LuaManager.h"
#include "script/TriggerBehaviour.h"

namespace ScriptKit {

void RegisterFrameworkTypes() {
    Pathwright::RegisterPathTypes();
    auto& r = engine::TypeRegistry::Instance();
    r.Register<engine::AudioSource>("AudioSource").Base<engine::Behaviour>();
    // These classes live in the global namespace, so they are registered without one. Bases
    // registered in this function come before the types that name them: Base, then Manager and
    // View, then their subclasses.
    r.Register<::Base>("Base").Base<engine::Behaviour>();
    r.Register<::Manager>("Manager").Base<::Base>();
    r.Register<::View>("View").Base<::Base>();
    // In the registry ZebManager sits directly under Behaviour, not under Base or Manager. The
    // managers registered on top of it are therefore not Managers as far as the registry is told.
    r.Register<ZebFramework::ZebManager>("ZebManager", "ZebFramework").Base<engine::Behaviour>();
    r.Register<Main>("Main", "ScriptKit").Base<engine::Behaviour>();
    r.Register<AppView>("AppView", "ScriptKit").Base<::View>();
    r.Register<GameManager>("GameManager", "ScriptKit").Base<::Manager>();
    r.Register<LuaManager>("LuaManager", "ScriptKit").Base<::Manager>();
    r.Register<LuaLooper>("LuaLooper", "ScriptKit").Base<engine::Behaviour>();
    // The method is also registered under a string, which the compiler does not check against the
    // method's name; a rename has to keep both in step.
    r.Register<LuaBehaviour>("LuaBehaviour", "ScriptKit")
        .Base<::View>()
        .Message("OnEventListener", &LuaBehaviour::OnEventListener);
    r.Register<TriggerBehaviour>("TriggerBehaviour", "ScriptKit").Base<engine::Behaviour>();
    r.Register<PanelManager>("PanelManager", "ScriptKit").Base<::Manager>();
    r.Register<SoundManager>("SoundManager", "ScriptKit").Base<::Manager>();
    r.Register<TimerManager>("TimerManager", "ScriptKit").Base<::Manager>();
    r.Register<ThreadManager>("ThreadManager", "ScriptKit").Base<::Manager>();
    r.Register<NetworkManager>("NetworkManager", "ScriptKit").Base<::Manager>();
    r.Register<NativeManager>("NativeManager", "ScriptKit").Base<::Manager>();
    r.Register<ObjectPoolManager>("ObjectPoolManager", "ScriptKit").Base<::Manager>();
    r.Register<ZebFramework::MultiThreadManager>("MultiThreadManager", "ZebFramework").Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::SceneManager>("SceneManager", "ZebFramework").Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::ResourceManager>("ResourceManager", "ZebFramework").Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::UpdateManager>("UpdateManager", "ZebFramework").Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::VersionUpdateManager>("VersionUpdateManager", "ZebFramework")
        .Base<ZebFramework::ZebManager>();
}

void BuildStartScene(engine::Scene& scene) {
    engine::GameObject* host = engine::GameObject::Create("GameManager", &scene);
    // Added ahead of Main, so the audio source is already on the host when Main arrives.
    host->AddComponent<engine::AudioSource>();
    host->AddComponent<Main>();
}

}  // namespace ScriptKit
