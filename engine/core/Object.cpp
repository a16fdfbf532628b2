/*
 * Numbers objects from 1 and marks their shared Life dead on destruction.
 */
#include "engine/core/Object.h"

namespace engine {
namespace {
uint64_t g_nextInstanceId = 1;
}
Object::Object() : life_(std::make_shared<Life>()), instanceId_(g_nextInstanceId++) {}
Object::~Object() { life_->alive = false; }
}  // namespace engine
