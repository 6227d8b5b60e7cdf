/*
 * Turns two notifications into work: one brings the application up by registering its managers,
 * the other forwards a socket payload to the script function Network.OnSocket. Executing the first
 * also binds the second, so socket messages have a receiver before the managers exist. Manager
 * order matters, because the last one registered starts the scripts, and these rely on the others.
 */
#include "startup/Commands.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "content/ObjectPoolManager.h"
#include "content/ResourceManager.h"
#include "content/SceneManager.h"
#include "core/Facade.h"
#include "core/MultiThreadManager.h"
#include "core/Names.h"
#include "core/UpdateManager.h"
#include "device/NativeManager.h"
#include "log/Log.h"
#include "managers/PanelManager.h"
#include "managers/SoundManager.h"
#include "managers/ThreadManager.h"
#include "managers/TimerManager.h"
#include "managers/VersionUpdateManager.h"
#include "net/NetworkManager.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "script/ByteBuffer.h"
#include "script/LuaManager.h"
#include "script/LuaValue.h"
#include "script/Util.h"
#include "startup/AppView.h"
#include "startup/GameManager.h"

using namespace ScriptKit;
using namespace ZebFramework;

namespace {
// Registers one manager and says so, so a person can follow the start-up.
template <class T>
void Register(AppFacade& facade, const char* name) {
    facade.AddManager<T>(name);
    engine::Debug::Log(std::string("Manager registered: ") + name);
}
}  // namespace

void StartUpCommand::Execute(const IMessage&) {
    // When the check fails, nothing below runs: no manager is registered and no script starts.
    if (!Util::CheckEnvironment()) return;
    // The overlay is optional: it is added only where the scene holds an object of this name.
    if (engine::GameObject* generator = engine::GameObject::Find("GlobalGenerator"))
        generator->AddComponent<AppView>();

    AppFacade& facade = AppFacade::Instance();
    facade.RegisterCommand(NotiConst::DISPATCH_MESSAGE, CommandType<SocketCommand>());

    Register<MultiThreadManager>(facade, ManagerName::MultiThread);
    // The log file exists from here on, before any script runs: an error in
    // the first line of "Main" still reaches game.log.
    Log::Instance();
    Register<SceneManager>(facade, ManagerName::Scene);
    Register<ResourceManager>(facade, ManagerName::Resource);
    Register<UpdateManager>(facade, ManagerName::Update);
    Register<NativeManager>(facade, ManagerName::Native);
    Register<VersionUpdateManager>(facade, ManagerName::VersionUpdate);
    Register<LuaManager>(facade, ManagerName::Lua);
    Register<PanelManager>(facade, ManagerName::Panel);
    Register<SoundManager>(facade, ManagerName::Sound);
    Register<TimerManager>(facade, ManagerName::Timer);
    Register<NetworkManager>(facade, ManagerName::Network);
    Register<ThreadManager>(facade, ManagerName::Thread);
    Register<ObjectPoolManager>(facade, ManagerName::ObjectPool);
    // Stays last: its Awake initialises the resources and runs "Main", which need the resource and
    // Lua managers registered above.
    Register<GameManager>(facade, ManagerName::Game);
}

void SocketCommand::Execute(const IMessage& message) {
    const MessageBody& body = message.Body();
    if (!body.has_value()) return;
    // The buffer may come as a ByteBuffer already, or as its bytes.
    using BufferPayload = std::pair<std::int32_t, std::shared_ptr<ByteBuffer>>;
    using BytesPayload = std::pair<std::int32_t, std::vector<std::uint8_t>>;
    std::shared_ptr<ByteBuffer> buffer;
    std::int32_t key = 0;
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it needs the
    // exact type. A body (7, vector of 3 bytes) fails this test, matches the next one and gives
    // key 7 with a new ByteBuffer; a pair with another key type is dropped without a message.
    if (const auto* p = std::any_cast<BufferPayload>(&body.value)) {
        key = p->first;
        buffer = p->second;
    } else if (const auto* b = std::any_cast<BytesPayload>(&body.value)) {
        key = b->first;
        buffer = std::make_shared<ByteBuffer>(b->second);
    } else {
        return;
    }
    Util::CallMethod("Network", "OnSocket", {LuaValue::Of(key), LuaValue::Of(buffer)});
}
