#pragma once
// Component bases of the framework. Base (and Manager, View) and ZebManager
// cache the managers they reach through the facade; a cached manager that
// was destroyed is looked up again.
#include <string>
#include <vector>

#include "core/Facade.h"
#include "core/Message.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class AppFacade;
namespace ScriptKit {
class LuaManager;
class NetworkManager;
class SoundManager;
class TimerManager;
class ThreadManager;
class ObjectPoolManager;
}  // namespace ScriptKit
namespace ZebFramework {
class ResourceManager;
class MultiThreadManager;
}  // namespace ZebFramework

// The accessors shared by Base and ZebManager. Each typed accessor is
// defined beside its manager, so this layer knows none of them.
class ManagerAccess {
  public:
    AppFacade* facade();
    ScriptKit::LuaManager* LuaManager();
    ZebFramework::ResourceManager* ResManager();
    ScriptKit::NetworkManager* NetManager();
    ScriptKit::SoundManager* SoundManager();
    ScriptKit::TimerManager* TimerManager();
    ScriptKit::ThreadManager* ThreadManager();
    ScriptKit::ObjectPoolManager* ObjPoolManager();

    // Passes a non-empty list to the controller's observer registration.
    void RegisterMessage(IView* view, const std::vector<std::string>& messages);
    void RemoveMessage(IView* view, const std::vector<std::string>& messages);

  protected:
    template <class T>
    T* Cached(engine::Ref<T>& cache, const char* name);

    AppFacade* m_Facade = nullptr;
    engine::Ref<ScriptKit::LuaManager> m_LuaMgr;
    engine::Ref<ZebFramework::ResourceManager> m_ResMgr;
    engine::Ref<ScriptKit::NetworkManager> m_NetMgr;
    engine::Ref<ScriptKit::SoundManager> m_SoundMgr;
    engine::Ref<ScriptKit::TimerManager> m_TimerMgr;
    engine::Ref<ScriptKit::ThreadManager> m_ThreadMgr;
    engine::Ref<ScriptKit::ObjectPoolManager> m_ObjectPoolMgr;
};

template <class T>
T* ManagerAccess::Cached(engine::Ref<T>& cache, const char* name) {
    if (!cache) cache = facade()->GetManager<T>(name);
    return cache.get();
}

class Base : public engine::Behaviour, public ManagerAccess {};

class Manager : public Base {};

class View : public Base, public IView {
  public:
    ~View() override;
    void OnMessage(const IMessage&) override {}
};

namespace ZebFramework {

class ZebManager : public engine::Behaviour, public ManagerAccess {
  public:
    ZebFramework::MultiThreadManager* MultiThreadManager();

  protected:
    engine::Ref<ZebFramework::MultiThreadManager> m_MultiThreadMgr;
};

}  // namespace ZebFramework
