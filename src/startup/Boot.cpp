/*
 * Prepares the process and the first scene for the framework. Installation fills the shared type
 * registry with the component types and their base classes, then hands lower layers what they
 * would otherwise have to reach up for: the start-up command, the script class registrations and
 * the UI event hooks. The scene builder afterwards creates one host object with the entry
 * component, so installation has to come before the first scene is built or loaded. No manager is
 * created here; that happens when the start-up command executes.
 */
#include "startup/Boot.h"

#include "content/ObjectPoolManager.h"
#include "content/ResourceManager.h"
#include "content/SceneManager.h"
#include "core/Facade.h"
#include "core/MultiThreadManager.h"
#include "core/UpdateManager.h"
#include "device/NativeManager.h"
#include "device/QRScanHelper.h"
#include "managers/PanelManager.h"
#include "managers/SoundManager.h"
#include "managers/ThreadManager.h"
#include "managers/TimerManager.h"
#include "managers/VersionUpdateManager.h"
#include "net/NetworkManager.h"
#include "path/PathTypes.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/lua/engine/BindEngine.h"
#include "script/AnimatorEventComponent.h"
#include "script/AnimatorManager.h"
#include "script/CallLuaPlayable.h"
#include "script/LuaBehaviour.h"
#include "script/LuaLooper.h"
#include "script/LuaManager.h"
#include "script/TriggerBehaviour.h"
#include "startup/AppView.h"
#include "startup/Bindings.h"
#include "startup/Commands.h"
#include "startup/GameManager.h"
#include "startup/Main.h"
#include "ui/UiEventHelpers.h"
#include "ui/UiTypes.h"
#include "world/WorldTypes.h"

namespace ScriptKit {

void RegisterFrameworkTypes() {
    // The engine's first: framework types name them as bases. All types are
    // in before any client runs, as clients on several threads only read them.
    engine::lua::RegisterEngineTypes();
    Pathwright::RegisterPathTypes();
    ZebFramework::RegisterWorldTypes();
    ZebFramework::RegisterUiTypes();
    auto& r = engine::TypeRegistry::Instance();
    r.Register<engine::AudioSource>("AudioSource").Base<engine::Behaviour>();
    // Base classes are registered ahead of the classes that name them. LuaBehaviour, for example,
    // leads through ::View and ::Base to engine::Behaviour, so a new type belongs below its own
    // base. The leading :: picks the global class, since these three live outside ScriptKit.
    r.Register<::Base>("Base").Base<engine::Behaviour>();
    r.Register<::Manager>("Manager").Base<::Base>();
    r.Register<::View>("View").Base<::Base>();
    r.Register<ZebFramework::ZebManager>("ZebManager", "ZebFramework").Base<engine::Behaviour>();
    r.Register<Main>("Main", "ScriptKit").Base<engine::Behaviour>();
    r.Register<AppView>("AppView", "ScriptKit").Base<::View>();
    r.Register<GameManager>("GameManager", "ScriptKit").Base<::Manager>();
    r.Register<LuaManager>("LuaManager", "ScriptKit").Base<::Manager>();
    r.Register<LuaLooper>("LuaLooper", "ScriptKit").Base<engine::Behaviour>();
    // Message ties a text name to a member function, so the string must stay equal to the name the
    // sender uses, whatever the C++ method is called.
    r.Register<LuaBehaviour>("LuaBehaviour", "ScriptKit")
        .Base<::View>()
        .Message("OnEventListener", &LuaBehaviour::OnEventListener);
    r.Register<TriggerBehaviour>("TriggerBehaviour", "ScriptKit").Base<engine::Behaviour>();
    r.Register<ZebFramework::AnimatorManager>("AnimatorManager", "ZebFramework").Base<engine::Behaviour>();
    r.Register<ZebFramework::AnimatorEventComponent>("AnimatorEventComponent", "ZebFramework")
        .Base<engine::Behaviour>()
        .Message("ReceiveEvent", &ZebFramework::AnimatorEventComponent::ReceiveEvent);
    // A playable asset is not added to the component registry; it is registered under its full
    // dotted name, with a factory that builds a new asset on each call.
    engine::PlayableAsset::RegisterType("ZebFramework.CallLuaPlayableAsset", [] {
        return std::make_unique<ZebFramework::CallLuaPlayableAsset>();
    });
    r.Register<PanelManager>("PanelManager", "ScriptKit").Base<::Manager>();
    r.Register<SoundManager>("SoundManager", "ScriptKit").Base<::Manager>();
    r.Register<TimerManager>("TimerManager", "ScriptKit").Base<::Manager>();
    r.Register<ThreadManager>("ThreadManager", "ScriptKit").Base<::Manager>();
    r.Register<NetworkManager>("NetworkManager", "ScriptKit").Base<::Manager>();
    r.Register<NativeManager>("NativeManager", "ScriptKit")
        .Base<::Manager>()
        .Message("HandleNativeMessage", &NativeManager::HandleNativeMessage);
    r.Register<ZebFramework::QRScanHelper>("QRScanHelper", "ZebFramework").Base<engine::Behaviour>();
    r.Register<ObjectPoolManager>("ObjectPoolManager", "ScriptKit").Base<::Manager>();
    r.Register<ZebFramework::MultiThreadManager>("MultiThreadManager", "ZebFramework")
        .Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::SceneManager>("SceneManager", "ZebFramework").Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::ResourceManager>("ResourceManager", "ZebFramework")
        .Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::UpdateManager>("UpdateManager", "ZebFramework").Base<ZebFramework::ZebManager>();
    r.Register<ZebFramework::VersionUpdateManager>("VersionUpdateManager", "ZebFramework")
        .Base<ZebFramework::ZebManager>();
}

void InstallFramework() {
    RegisterFrameworkTypes();
    // Must be in place before Main calls AppFacade::StartUp, which leads to this command.
    AppFacade::SetStartUpCommand(CommandType<StartUpCommand>());
    // Stores the function itself, not its result: the script host calls it later, when it creates
    // a state.
    LuaManager::frameworkBindings = RegisterFrameworkBindings;
    ZebFramework::InstallUiEventHooks();
}

void BuildStartScene(engine::Scene& scene) {
    // The component GameManager is not added here, despite the object's name; StartUpCommand
    // registers it later, as the last manager.
    engine::GameObject* host = engine::GameObject::Create("GameManager", &scene);
    host->AddComponent<engine::AudioSource>();
    host->AddComponent<Main>();
}

}  // namespace ScriptKit
