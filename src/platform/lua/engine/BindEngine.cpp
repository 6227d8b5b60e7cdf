/*
 * Sets up what scripts can reach of the engine. Native types go into the TypeRegistry once per
 * process, while the Lua bindings are made anew for each Binder passed to BindEngine.
 * RegisterEngineTypes can also be called alone, when the types are needed without a Lua state.
 */
#include "platform/lua/engine/BindEngine.h"

#include <mutex>

#include "platform/anim/Animator.h"
#include "platform/anim/PlayableDirector.h"
#include "platform/audio/Audio.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/toolkit/Toolkit.h"

namespace engine::lua {

namespace {
// The engine's own component types, so scripts (and prefabs) can name them.
void RegisterEngineComponentTypes() {
    // The Base links matter to Lua too: ResolveBoundAncestor climbs them when a component's own
    // type has no class in the state. A BoxCollider could then be pushed as a Collider, if that
    // one is bound.
    auto& r = TypeRegistry::Instance();
    r.Register<AudioSource>("AudioSource").Base<Behaviour>();
    Light::RegisterType();
    Camera::RegisterType();
    MeshRenderer::RegisterType();
    ParticleSystem::RegisterType();
    ParticleSystemRenderer::RegisterType();
    r.Register<Collider>("Collider").Base<Component>();
    r.Register<BoxCollider>("BoxCollider").Base<Collider>();
    r.Register<SphereCollider>("SphereCollider").Base<Collider>();
    r.Register<Rigidbody>("Rigidbody").Base<Component>();
    r.Register<Collider2D>("Collider2D").Base<Component>();
    r.Register<BoxCollider2D>("BoxCollider2D").Base<Collider2D>();
    r.Register<CircleCollider2D>("CircleCollider2D").Base<Collider2D>();
    r.Register<Rigidbody2D>("Rigidbody2D").Base<Component>();
    r.Register<Animator>("Animator").Base<Behaviour>();
    r.Register<PlayableDirector>("PlayableDirector").Base<Behaviour>();
}
}  // namespace

void RegisterEngineTypes() {
    static std::once_flag registered;
    // Concurrent callers wait here until the first has finished. If registration throws, the flag
    // stays unset and the next call runs the whole list again.
    std::call_once(registered, [] {
        RegisterEngineComponentTypes();
        RegisterServiceTypes();
        RegisterToolkitTypes();
    });
}

void BindEngine(Binder& binder) {
    // Comes first so that the types are registered before any binding runs; for a second Binder it
    // does nothing.
    RegisterEngineTypes();
    BindObjects(binder);
    BindTransform(binder);
    BindRuntime(binder);
    BindSystem(binder);
    BindPhysics(binder);
    BindAudio(binder);
    BindAnimation(binder);
    BindRender(binder);
    BindInput(binder);
    BindToolkit(binder);
    BindServices(binder);
}

}  // namespace engine::lua
