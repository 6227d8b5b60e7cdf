#pragma once
// A recording stand-in for the application's Android activity: every call is
// recorded in order, answers come from tables the test fills, and a method
// can be made to fail with an exception.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/system/AndroidActivity.h"

namespace zeb::test {

class FakeAndroidActivity : public engine::AndroidActivity {
  public:
    struct Recorded {
        std::string method;
        std::vector<Argument> args;
    };

    // Answers.
    std::set<std::string> existingFiles;
    std::map<std::string, std::string> fileTexts;
    std::map<std::string, Bytes> fileContents;
    std::map<std::string, std::string> callResults;  // by method name
    std::set<std::string> failingMethods;            // these throw std::runtime_error

    bool isFileExists(const std::string& path) override;
    std::optional<std::string> getFileText(const std::string& path) override;
    std::optional<Bytes> getFileContent(const std::string& path) override;
    std::optional<std::string> Call(const std::string& method, const std::vector<Argument>& args) override;

    std::vector<Recorded> Calls() const;
    // The method names called, in order.
    std::vector<std::string> Methods() const;
    void Clear();

  private:
    void Record(const std::string& method, std::vector<Argument> args);
    mutable std::mutex mutex_;
    std::vector<Recorded> calls_;
};

}  // namespace zeb::test
