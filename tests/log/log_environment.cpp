// Every log test writes below the scratch folder: the facade's own file
// appender is created once per process, under the persistent data folder.
// Background task threads end before the run does.
#include "log/Log.h"
#include "support/TaskThreadsEnvironment.h"
#include "support/TestEnvironment.h"

namespace {

class LogEnvironment : public zeb::test::TaskThreadsEnvironment {
  public:
    void SetUp() override {
        zebtest::ConfigureSampleApplication("log");
        ZebFramework::Log::Instance();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LogEnvironment());

}  // namespace
