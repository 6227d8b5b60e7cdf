#pragma once
// Named pools of scene objects made from templates, handed out and taken
// back instead of being created and destroyed, and generic pools of plain
// elements by element type.
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "content/GameObjectPool.h"
#include "content/ObjectPool.h"
#include "core/Base.h"

namespace ScriptKit {

class ObjectPoolManager : public Manager {
  public:
    // Makes a pool under the pool root and stores it under poolName,
    // replacing a pool of that name (its objects stay where they are).
    std::shared_ptr<ZebFramework::GameObjectPool> CreatePool(const std::string& poolName, int initSize,
                                                             int maxSize, engine::GameObject* prefab);
    std::shared_ptr<ZebFramework::GameObjectPool> GetPool(const std::string& poolName) const;
    // The pool's next idle object, or null (with a console message).
    engine::GameObject* Get(const std::string& poolName);
    void Release(const std::string& poolName, engine::GameObject* go);

    // The generic pool of T, made with these actions on first use.
    template <class T>
    ZebFramework::ObjectPool<T>& GetObjectPool(typename ZebFramework::ObjectPool<T>::Action onGet = {},
                                               typename ZebFramework::ObjectPool<T>::Action onRelease = {}) {
        auto& slot = m_ObjectPools[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<ZebFramework::ObjectPool<T>>(std::move(onGet), std::move(onRelease));
        return *std::static_pointer_cast<ZebFramework::ObjectPool<T>>(slot);
    }

    // The "ObjectPool" object under the manager's object, made on first use.
    engine::Transform* PoolRootObject();

  private:
    engine::Ref<engine::Transform> m_PoolRootObject;
    std::map<std::string, std::shared_ptr<ZebFramework::GameObjectPool>> m_GameObjectPools;
    std::map<std::type_index, std::shared_ptr<void>> m_ObjectPools;
};

}  // namespace ScriptKit
