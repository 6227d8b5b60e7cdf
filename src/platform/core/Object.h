#pragma once
// Base of every engine object: a name, a process-unique instance id, and a
// life token that weak references watch so they read as null once the
// object is gone.
#include <atomic>
#include <memory>
#include <string>

namespace engine {

namespace detail {
// Shared with every Ref to the object; expires when the object dies.
struct LifeToken {};
}  // namespace detail

class Object {
  public:
    explicit Object(std::string name = {});
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    // True once Destroy has been asked for; the object itself is freed at the
    // end of the frame (or at once by DestroyImmediate).
    bool IsDestroyRequested() const { return destroyRequested_; }

    std::weak_ptr<detail::LifeToken> LifeWatch() const { return life_; }

    // The engine's type name of this object ("GameObject", "Transform", a
    // registered component's name).
    virtual const char* TypeName() const { return "Object"; }

  protected:
    void MarkDestroyRequested() { destroyRequested_ = true; }
    friend class World;
    friend class GameObject;

  private:
    std::string name_;
    int instanceId_;
    bool destroyRequested_ = false;
    std::shared_ptr<detail::LifeToken> life_;
};

}  // namespace engine
