#pragma once
// The toolkit's test world with the widgets' types registered, and a
// capture of the engine's error log.
#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/toolkit/ToolkitFixture.h"
#include "ui/UiTypes.h"

namespace ui_test {

using namespace engine;

class UiTest : public toolkit_test::ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ZebFramework::RegisterUiTypes();
        logId = LogStream::Instance().Subscribe(
            [this](const std::string& text, const std::string&, LogType type) {
                if (type == LogType::Error) errors.push_back(text);
            });
    }
    void TearDown() override {
        LogStream::Instance().Unsubscribe(logId);
        ToolkitTest::TearDown();
    }
    bool Logged(const std::string& text) const {
        for (auto& e : errors)
            if (e.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> errors;
    LogStream::HandlerId logId = 0;
};

}  // namespace ui_test
