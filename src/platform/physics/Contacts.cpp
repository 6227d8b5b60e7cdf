// The fixed-step system: moves bodies, then finds touching pairs and sends
// enter, stay and exit events to the behaviours of both objects.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace engine {

// Waking a collider is what gets the step running in a world; later calls in the same world return
// early.
void Collider::Awake() {
    Physics::EnsureInstalled();
}
void Collider2D::Awake() {
    Physics::EnsureInstalled();
}

namespace {

// StepPairs picks the phase by comparing this step's pairs with those of the last one.
enum class Phase { Enter, Stay, Exit };

// Calls f on the object's active behaviours. They are collected first because a callback may add
// or remove components, which would upset a loop running over components() itself.
template <class F>
void ForBehaviours(GameObject* go, F&& f) {
    std::vector<Ref<Behaviour>> targets;
    for (auto& c : go->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) targets.emplace_back(b);
    for (auto& ref : targets) {
        // Tested at delivery, not at collection: an earlier callback in this loop may have
        // destroyed or disabled this behaviour.
        Behaviour* b = ref.get();
        if (!b || !b->isActiveAndEnabled()) continue;
        try {
            f(*b);
        } catch (...) {
            World::ReportCallbackFailure("contact event", b);
        }
    }
}

// Picks the test by shape: two spheres by centre distance, a sphere and another shape by the
// nearest point of that shape's bounds, and otherwise bounds against bounds.
bool Touching(const Collider& a, const Collider& b) {
    auto* sa = dynamic_cast<const SphereCollider*>(&a);
    auto* sb = dynamic_cast<const SphereCollider*>(&b);
    if (sa && sb) {
        float r = sa->worldRadius() + sb->worldRadius();
        Vector3 d = sa->worldCenter() - sb->worldCenter();
        // Squared lengths spare the square root. Touching exactly counts: radii 1 and 2 with
        // centres 3 apart give 9 <= 9.
        return glm::dot(d, d) <= r * r;
    }
    if (sa || sb) {
        const SphereCollider* s = sa ? sa : sb;
        const Collider& other = sa ? b : a;
        Vector3 c = s->worldCenter();
        // A centre inside the bounds is its own nearest point, so d is zero and the pair touches.
        Vector3 d = other.ClosestPointOnBounds(c) - c;
        return glm::dot(d, d) <= s->worldRadius() * s->worldRadius();
    }
    return a.bounds().Intersects(b.bounds());
}

// Only two circles are compared by distance. A circle paired with another shape is compared by its
// enclosing rectangle, and shared edges count as touching.
bool Touching2D(const Collider2D& a, const Collider2D& b) {
    auto* ca = dynamic_cast<const CircleCollider2D*>(&a);
    auto* cb = dynamic_cast<const CircleCollider2D*>(&b);
    if (ca && cb) {
        float r = ca->worldRadius() + cb->worldRadius();
        Vector2 d = ca->worldCenter() - cb->worldCenter();
        return glm::dot(d, d) <= r * r;
    }
    Rect ra = a.worldRect(), rb = b.worldRect();
    return ra.x <= rb.xMax() && ra.xMax() >= rb.x && ra.y <= rb.yMax() && ra.yMax() >= rb.y;
}

// The pairs found touching in the last step, keyed by the two instance IDs with the lower first.
// Refs are held, not raw pointers, because a collider may be gone by the time its exit is due.
template <class C>
struct PairState {
    std::map<std::pair<int, int>, std::pair<Ref<C>, Ref<C>>> touching;
};

// Both objects get the event, each with the other's collider. One trigger in the pair is enough to
// turn it into a trigger event, which carries no contact data.
void Send3D(Collider* a, Collider* b, Phase phase) {
    bool trigger = a->isTrigger || b->isTrigger;
    auto deliver = [&](Collider* self, Collider* other) {
        if (trigger) {
            ForBehaviours(self->gameObject(), [&](Behaviour& bh) {
                if (phase == Phase::Enter)
                    bh.OnTriggerEnter(*other);
                else if (phase == Phase::Stay)
                    bh.OnTriggerStay(*other);
                else
                    bh.OnTriggerExit(*other);
            });
            return;
        }
        Collision col;
        col.collider = other;
        Rigidbody* ra = self->attachedRigidbody();
        Rigidbody* rb = other->attachedRigidbody();
        // The other's velocity as seen from self, a missing body counting as at rest. If self
        // moves at (2, 0, 0) toward a wall without a body, self gets (-2, 0, 0) and the wall gets
        // (2, 0, 0).
        col.relativeVelocity = (rb ? rb->velocity : Vector3(0)) - (ra ? ra->velocity : Vector3(0));
        // One contact is estimated from the bounds: the point of the other's bounds nearest to
        // self's centre, with a normal pointing back at self. A centre at (0, 3, 0) above bounds
        // whose top is at y = 1 gives the point (0, 1, 0) and the normal (0, 1, 0).
        Vector3 p = other->ClosestPointOnBounds(self->bounds().center());
        Vector3 n = self->bounds().center() - p;
        // When self's centre lies inside the other's bounds there is no direction to normalize, so
        // the normal falls back to up.
        col.contacts.push_back({p, glm::length(n) > 1e-6f ? glm::normalize(n) : Vector3(0, 1, 0)});
        ForBehaviours(self->gameObject(), [&](Behaviour& bh) {
            if (phase == Phase::Enter)
                bh.OnCollisionEnter(col);
            else if (phase == Phase::Stay)
                bh.OnCollisionStay(col);
            else
                bh.OnCollisionExit(col);
        });
    };
    deliver(a, b);
    deliver(b, a);
}

// Works as Send3D does, but fills in only the other collider for a collision.
void Send2D(Collider2D* a, Collider2D* b, Phase phase) {
    bool trigger = a->isTrigger || b->isTrigger;
    auto deliver = [&](Collider2D* self, Collider2D* other) {
        if (trigger) {
            ForBehaviours(self->gameObject(), [&](Behaviour& bh) {
                if (phase == Phase::Enter)
                    bh.OnTriggerEnter2D(*other);
                else if (phase == Phase::Stay)
                    bh.OnTriggerStay2D(*other);
                else
                    bh.OnTriggerExit2D(*other);
            });
            return;
        }
        Collision2D col;
        col.collider = other;
        ForBehaviours(self->gameObject(), [&](Behaviour& bh) {
            if (phase == Phase::Enter)
                bh.OnCollisionEnter2D(col);
            else if (phase == Phase::Stay)
                bh.OnCollisionStay2D(col);
            else
                bh.OnCollisionExit2D(col);
        });
    };
    deliver(a, b);
    deliver(b, a);
}

// Finds all touching pairs first and sends events afterwards, so callbacks that move or disable
// things can't affect which pairs this step finds.
template <class C, class Body, class TouchFn, class SendFn>
void StepPairs(PairState<C>& state, TouchFn touching, SendFn send) {
    std::vector<C*> colliders;
    for (auto& go : World::Instance().objects()) {
        if (go->IsDestroyRequested() || !go->activeInHierarchy()) continue;
        for (C* c : go->GetComponents<C>())
            if (c->enabled) colliders.push_back(c);
    }
    std::map<std::pair<int, int>, std::pair<Ref<C>, Ref<C>>> now;
    for (std::size_t i = 0; i < colliders.size(); ++i)
        for (std::size_t j = i + 1; j < colliders.size(); ++j) {
            C* a = colliders[i];
            C* b = colliders[j];
            if (a->gameObject() == b->gameObject()) continue;
            // A pair needs a body on at least one side, on the object or on an ancestor; two
            // pieces of static scenery never send events.
            if (!a->attachedRigidbody() && !b->attachedRigidbody()) continue;
            if (!touching(*a, *b)) continue;
            const int ia = a->GetInstanceID(), ib = b->GetInstanceID();
            // The order of the IDs is fixed so that a pair keeps its key even if the objects are
            // visited in another order next step: 7 with 3 and 3 with 7 both give (3, 7).
            const std::pair<int, int> key{std::min(ia, ib), std::max(ia, ib)};
            now[key] = {Ref<C>(a), Ref<C>(b)};
        }
    for (auto& [key, pair] : now) {
        bool was = state.touching.count(key) > 0;
        if (pair.first && pair.second)
            send(pair.first.get(), pair.second.get(), was ? Phase::Stay : Phase::Enter);
    }
    // A collider that was disabled or deactivated isn't in the new set either, so its pairs end
    // here. If one of the two is gone, the pair is dropped without an exit.
    for (auto& [key, pair] : state.touching)
        if (!now.count(key) && pair.first && pair.second)
            send(pair.first.get(), pair.second.get(), Phase::Exit);
    // Replaced last, since both loops above compare against the previous step.
    state.touching = std::move(now);
}

PairState<Collider> g_pairs3d;
PairState<Collider2D> g_pairs2d;

void Integrate() {
    float dt = Time::fixedDeltaTime();
    for (auto& go : World::Instance().objects()) {
        if (go->IsDestroyRequested() || !go->activeInHierarchy()) continue;
        if (auto* rb = go->GetComponent<Rigidbody>(); rb && !rb->isKinematic) {
            // Velocity changes before position, so the new speed already counts in this step. With
            // gravity -10 and a step of 0.02, a body at rest reaches -0.2 and falls 0.004.
            if (rb->useGravity) rb->velocity += Physics::gravity * dt;
            go->transform()->set_position(go->transform()->position() + rb->velocity * dt);
        }
        if (auto* rb = go->GetComponent<Rigidbody2D>(); rb && !rb->isKinematic) {
            rb->velocity += Physics2D::gravity * rb->gravityScale * dt;
            Vector3 p = go->transform()->position();
            // Adding a zero z keeps the object's depth, which 2D motion must not change.
            go->transform()->set_position(p + Vector3(rb->velocity * dt, 0));
        }
    }
}

// Moving comes first so that contacts are judged at the new positions. The 3D events are all sent
// before the 2D pairs are looked for.
void Step() {
    Integrate();
    StepPairs<Collider, Rigidbody>(g_pairs3d, Touching, Send3D);
    StepPairs<Collider2D, Rigidbody2D>(g_pairs2d, Touching2D, Send2D);
}

}  // namespace

void Physics::EnsureInstalled() {
    // Only the address matters, as the identity of this installation; the value is not used.
    static const char key = 0;  // once per world
    if (!World::Instance().FirstInstall(&key)) return;
    World::Instance().AddSystemHook(FramePhase::Physics, Step);
}

}  // namespace engine
