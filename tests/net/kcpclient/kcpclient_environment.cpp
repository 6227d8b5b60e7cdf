// The log facade writes its file below the scratch folder during these
// tests; background task threads end before the run does.
#include "log/Log.h"
#include "support/TaskThreadsEnvironment.h"
#include "support/TestEnvironment.h"

namespace {

class KcpClientEnvironment : public zeb::test::TaskThreadsEnvironment {
  public:
    void SetUp() override {
        zebtest::ConfigureSampleApplication("kcpclient");
        ZebFramework::Log::Instance();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new KcpClientEnvironment());

}  // namespace
