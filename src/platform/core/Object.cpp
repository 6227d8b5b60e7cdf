/*
 * Gives each object the next id from an atomic counter that starts at 1, plus its own life token.
 */
#include "platform/core/Object.h"

namespace engine {

namespace {
std::atomic<int> g_nextInstanceId{1};
}

Object::Object(std::string name)
    : name_(std::move(name)),
      instanceId_(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      life_(std::make_shared<detail::LifeToken>()) {}

Object::~Object() = default;

}  // namespace engine
