#pragma once
// A global test environment that closes every background task at the end of
// the run and waits for their threads: one still logging at exit would race
// with the engine's statics being destroyed. Header only: the suites that
// register it link the framework, zeb_test_support does not.
#include <gtest/gtest.h>

#include <chrono>

#include "core/MultiThreadManager.h"

namespace zeb::test {

class TaskThreadsEnvironment : public ::testing::Environment {
  public:
    void TearDown() override {
        ZebFramework::MultiThreadManager::CloseTasks();
        EXPECT_TRUE(ZebFramework::MultiThreadManager::WaitForTasks(std::chrono::seconds(20)));
    }
};

}  // namespace zeb::test
