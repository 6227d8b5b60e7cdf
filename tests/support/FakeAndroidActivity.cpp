/*
 * Answers platform calls from tables that a test fills in, and keeps a log of the calls. Each
 * answering method goes through Record first, then looks up its own table.
 */
#include "support/FakeAndroidActivity.h"

#include <stdexcept>

namespace zeb::test {

void FakeAndroidActivity::Record(const std::string& method, std::vector<Argument> args) {
    {
        // The lock covers only the call log and is released before the failure check. Logging
        // comes first, so a call that is made to fail still appears in Calls().
        std::lock_guard lock(mutex_);
        calls_.push_back({method, std::move(args)});
    }
    if (failingMethods.count(method)) throw std::runtime_error("android side failed in " + method);
}

bool FakeAndroidActivity::isFileExists(const std::string& path) {
    Record("isFileExists", {path});
    return existingFiles.count(path) > 0;
}

// A path without an entry gives nullopt, which differs from an entry holding an empty string.
std::optional<std::string> FakeAndroidActivity::getFileText(const std::string& path) {
    Record("getFileText", {path});
    auto it = fileTexts.find(path);
    if (it == fileTexts.end()) return std::nullopt;
    return it->second;
}

std::optional<engine::AndroidActivity::Bytes> FakeAndroidActivity::getFileContent(const std::string& path) {
    Record("getFileContent", {path});
    auto it = fileContents.find(path);
    if (it == fileContents.end()) return std::nullopt;
    return it->second;
}

// The answer depends on the method name alone; the arguments are recorded but do not select a
// result.
std::optional<std::string> FakeAndroidActivity::Call(const std::string& method,
                                                     const std::vector<Argument>& args) {
    Record(method, args);
    auto it = callResults.find(method);
    if (it == callResults.end()) return std::nullopt;
    return it->second;
}

std::vector<FakeAndroidActivity::Recorded> FakeAndroidActivity::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> FakeAndroidActivity::Methods() const {
    std::vector<std::string> out;
    // Calls() returns a copy, so the loop runs without holding the lock.
    for (auto& c : Calls()) out.push_back(c.method);
    return out;
}

void FakeAndroidActivity::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace zeb::test
