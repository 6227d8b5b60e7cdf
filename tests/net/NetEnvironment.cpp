// The log facade writes its file below the scratch folder during these tests.
#include <gtest/gtest.h>

#include "log/Log.h"
#include "support/TestEnvironment.h"

namespace {

class NetEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        zebtest::ConfigureSampleApplication("net");
        ZebFramework::Log::Instance();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new NetEnvironment());

}  // namespace
