// Background task threads (the log writer among them) end before the run does.
#include "support/TaskThreadsEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new zeb::test::TaskThreadsEnvironment());

}  // namespace
