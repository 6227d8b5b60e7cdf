/*
 * Keeps scene object pools by name and forwards requests to them. CreatePool fills a new pool
 * under one shared root object, and Get and Release look the pool up by name before handing over
 * to it. An unknown name is reported on the console and otherwise has no effect.
 */
#include "content/ObjectPoolManager.h"

#include "core/Names.h"
#include "platform/core/Debug.h"

namespace ScriptKit {

using ZebFramework::GameObjectPool;

engine::Transform* ObjectPoolManager::PoolRootObject() {
    // The reference reads as null once the root is destroyed, so a new root is then made instead
    // of handing out a dead one.
    if (engine::Transform* root = m_PoolRootObject.get()) return root;
    engine::GameObject* go = engine::GameObject::Create("ObjectPool", gameObject()->scene());
    go->transform()->SetParent(transform(), false);
    go->transform()->set_localScale(engine::Vector3(1, 1, 1));
    go->transform()->set_localPosition(engine::Vector3(0, 0, 0));
    m_PoolRootObject = go->transform();
    return go->transform();
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::CreatePool(const std::string& poolName, int initSize,
                                                              int maxSize, engine::GameObject* prefab) {
    auto pool = std::make_shared<GameObjectPool>(poolName, prefab, initSize, maxSize, PoolRootObject());
    // A replaced pool lives on while someone still holds the shared pointer that CreatePool or
    // GetPool gave them.
    m_GameObjectPools[poolName] = pool;
    return pool;
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::GetPool(const std::string& poolName) const {
    auto it = m_GameObjectPools.find(poolName);
    return it == m_GameObjectPools.end() ? nullptr : it->second;
}

engine::GameObject* ObjectPoolManager::Get(const std::string& poolName) {
    std::shared_ptr<GameObjectPool> pool = GetPool(poolName);
    if (!pool) {
        engine::Debug::LogError("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    engine::GameObject* go = pool->NextAvailableObject();
    // An empty pool logs two warnings: the pool's own from NextAvailableObject, then this one.
    if (!go)
        engine::Debug::LogWarning("No object available in pool. Consider setting fixedSize to false.: " +
                                  poolName);
    return go;
}

// The name given here serves twice: to find the pool, and again in ReturnObjectToPool, which
// compares it with the pool's own name. A null object passes through and is ignored there.
void ObjectPoolManager::Release(const std::string& poolName, engine::GameObject* go) {
    if (auto pool = GetPool(poolName))
        pool->ReturnObjectToPool(poolName, go);
    else
        engine::Debug::LogWarning("No pool available with name: " + poolName);
}

}  // namespace ScriptKit

// The typed accessor of the manager bases (core/Base.h).
ScriptKit::ObjectPoolManager* ManagerAccess::ObjPoolManager() {
    return Cached(m_ObjectPoolMgr, ScriptKit::ManagerName::ObjectPool);
}
