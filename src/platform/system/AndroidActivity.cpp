#include "platform/system/AndroidActivity.h"

#include <filesystem>
#include <mutex>

#include "platform/core/Context.h"
#include "platform/system/FileRead.h"

namespace engine {

namespace {

struct CurrentActivity {
    std::mutex mutex;
    std::shared_ptr<AndroidActivity> activity;
};

// One per context (platform/core/Context.h).
CurrentActivity& Current() {
    return Context::Lasting<CurrentActivity>();
}

}  // namespace

std::shared_ptr<AndroidActivity> AndroidActivity::currentActivity() {
    auto& c = Current();
    std::lock_guard lock(c.mutex);
    if (!c.activity) c.activity = std::make_shared<DesktopActivity>();
    return c.activity;
}

void AndroidActivity::SetCurrentActivity(std::shared_ptr<AndroidActivity> activity) {
    auto& c = Current();
    std::lock_guard lock(c.mutex);
    c.activity = std::move(activity);
}

bool DesktopActivity::isFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> DesktopActivity::getFileText(const std::string& path) {
    return ReadWholeFile(path);  // a missing file is a null result, as the Android side gives
}

std::optional<AndroidActivity::Bytes> DesktopActivity::getFileContent(const std::string& path) {
    auto text = ReadWholeFile(path);
    if (!text) return std::nullopt;
    return Bytes(text->begin(), text->end());
}

std::optional<std::string> DesktopActivity::Call(const std::string&, const std::vector<Argument>&) {
    return std::nullopt;
}

}  // namespace engine
