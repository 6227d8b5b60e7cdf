#pragma once
// Fixtures shared by the log tests: an appender that keeps what it gets, and
// a frame loop with a MultiThreadManager to run queued main-thread actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/MultiThreadManager.h"
#include "log/ILogAppender.h"
#include "log/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "support/TestEnvironment.h"

namespace zeb::test {

// A fresh scratch folder named after the running test.
inline std::filesystem::path TestFolder() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return zebtest::TempDir(std::string("log/") + info->test_suite_name() + "." + info->name());
}

class CaptureAppender : public ZebFramework::ILogAppender {
  public:
    void Log(ZebFramework::LogData logData) override {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(logData));
    }
    std::vector<ZebFramework::LogData> Records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<ZebFramework::LogData> records_;
};

// Puts a CaptureAppender behind the facade and a dispatcher in a fixed-step
// world; restores the facade's settings afterwards.
class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::Instance().SetClock({60});
        engine::GameObject::Create("GameManager")->AddComponent<ZebFramework::MultiThreadManager>();
        engine::World::Instance().Frame();  // runs what earlier tests left queued
        capture = std::make_shared<CaptureAppender>();
        previous = log().SetLogAppender(capture);
    }
    void TearDown() override {
        log().SetLogAppender(previous);
        log().SetErrorLogCallFunc({});
        log().LogLevel = -1;
        log().LogToFile = true;
        log().LogToEditor = true;
        engine::World::Instance().Reset();
    }
    static ZebFramework::Log& log() { return ZebFramework::Log::Instance(); }
    static void Frame() { engine::World::Instance().Frame(); }

    std::shared_ptr<CaptureAppender> capture;
    std::shared_ptr<ZebFramework::ILogAppender> previous;
};

}  // namespace zeb::test
