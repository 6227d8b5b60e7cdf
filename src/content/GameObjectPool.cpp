/*
 * Keeps a fixed stock of instances of one template and lends them out. The constructor makes the
 * instances and passes each through AddObjectToPool, the same path a returned object takes.
 * NextAvailableObject pops from the back of that stack, so the object returned last is lent first.
 */
#include "content/GameObjectPool.h"

#include "core/TextFormat.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace ZebFramework {

GameObjectPool::GameObjectPool(std::string name, engine::GameObject* prefab, int initCount, int max,
                               engine::Transform* pool)
    : poolName(std::move(name)), poolObjectPrefab(prefab), poolRoot(pool), poolSize(initCount), maxSize(max) {
    for (int i = 0; i < initCount; ++i) AddObjectToPool(NewObjectInstance());
}

engine::GameObject* GameObjectPool::NewObjectInstance() const {
    return engine::Instantiate(poolObjectPrefab.get());
}

void GameObjectPool::AddObjectToPool(engine::GameObject* go) {
    // Null is ignored, so a failed instantiation or a null return never reaches the stack.
    if (!go) return;
    go->SetActive(false);
    availableObjStack.emplace_back(go);
    go->transform()->SetParent(poolRoot.get(), false);
}

engine::GameObject* GameObjectPool::NextAvailableObject() {
    while (!availableObjStack.empty()) {
        engine::GameObject* go = availableObjStack.back().get();
        availableObjStack.pop_back();
        // An entry destroyed while idle is dropped for good, so the loop may empty the stack and
        // end in the warning below.
        if (!go) continue;
        go->SetActive(true);
        return go;
    }
    engine::Debug::LogWarning("No object available & cannot grow pool: " + poolName);
    return nullptr;
}

void GameObjectPool::ReturnObjectToPool(const std::string& pool, engine::GameObject* po) {
    if (poolName == pool) {
        AddObjectToPool(po);
    } else {
        engine::Debug::LogError(
            TextFormat::Format("Trying to add object to incorrect pool {0} ", {poolName}));
    }
}

}  // namespace ZebFramework
