#pragma once
// One named pool of scene objects made from a template. It is filled once,
// at creation, and never grows: an object is either idle (inactive, under
// the pool root, on the stack) or handed out (active, wherever its user put it).
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace ZebFramework {

class GameObjectPool {
  public:
    GameObjectPool(std::string poolName, engine::GameObject* poolObjectPrefab, int initCount, int maxSize,
                   engine::Transform* pool);

    std::string poolName;
    engine::Ref<engine::GameObject> poolObjectPrefab;
    engine::Ref<engine::Transform> poolRoot;
    int poolSize;
    int maxSize;  // kept; the pool never grows

    // A new object made from the template.
    engine::GameObject* NewObjectInstance() const;
    // Deactivates go, puts it on the stack and moves it under the pool root.
    void AddObjectToPool(engine::GameObject* go);
    // The last object taken back, activated; null with a console warning
    // when none is idle.
    engine::GameObject* NextAvailableObject();
    // Takes po back when pool names this pool; otherwise a console error.
    void ReturnObjectToPool(const std::string& pool, engine::GameObject* po);

    int availableCount() const { return static_cast<int>(availableObjStack.size()); }

  private:
    // Idle objects, the top at the back. Objects destroyed while idle read
    // as null and are skipped.
    std::vector<engine::Ref<engine::GameObject>> availableObjStack;
};

}  // namespace ZebFramework
