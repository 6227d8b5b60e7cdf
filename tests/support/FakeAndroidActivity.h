#pragma once
// Tests use the engine's recording activity: calls recorded in order,
// answers from tables, failing methods.
#include "platform/system/AndroidActivity.h"

namespace zeb::test {

using FakeAndroidActivity = engine::RecordingActivity;

}  // namespace zeb::test
