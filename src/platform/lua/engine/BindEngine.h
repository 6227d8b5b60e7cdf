#pragma once
// The host engine's script API: its classes registered with the binder as
// globals (GameObject, Transform, Time, Physics, ...). See
// docs/lua-engine-api.md. The script host calls BindEngine once, when it
// creates the Lua state, before any framework class is registered.
namespace engine::lua {

class Binder;

// Everything below, and the engine's component types in the type registry
// (so that AddComponent("BoxCollider") works by name).
void BindEngine(Binder& binder);

// The engine's component types in the type registry, once per process (the
// first BindEngine does it). The registry is shared by every client of the
// process and read without a lock, so a host running clients on several
// threads calls this before any of them starts.
void RegisterEngineTypes();
void RegisterServiceTypes();  // LODGroup, BillboardRenderer (part of the above)

// One registration function per class family.
void BindObjects(Binder& binder);    // Object, GameObject, Component, Behaviour
void BindTransform(Binder& binder);  // Transform, Space
void BindRuntime(Binder& binder);    // Time, Debug, Random
void BindSystem(Binder& binder);     // Application, RuntimePlatform, Screen, SleepTimeout, PlayerPrefs
void BindPhysics(Binder& binder);    // Physics, Ray, RaycastHit, LayerMask, colliders, rigid bodies, 2D
void BindAudio(Binder& binder);      // AudioClip, AudioSource
void BindAnimation(Binder& binder);  // Animator, AnimatorStateInfo, PlayableDirector, timeline assets
void BindRender(Binder& binder);     // Gradient, AnimationCurve, Light, RenderSettings, Material, Shader,
                                     // MeshRenderer, ParticleSystem
void BindInput(Binder& binder);      // Input, Touch, TouchPhase, InputSimulator
void BindToolkit(Binder& binder);    // RectTransform, Canvas, graphics, EventSystem, widgets, UI events
void BindServices(Binder& binder);   // Texture2D, Sprite, LODGroup, QualitySettings, Tween, Ease, NavMesh,
                                     // WebCam

}  // namespace engine::lua
