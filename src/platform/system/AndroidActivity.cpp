#include "platform/system/AndroidActivity.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {

namespace {

struct CurrentActivity {
    std::mutex mutex;
    std::shared_ptr<AndroidActivity> activity;
};

CurrentActivity& Current() {
    static CurrentActivity* current = new CurrentActivity();  // read by threads until the process ends
    return *current;
}

// A missing or unreadable file is a null result, as the Android side gives.
template <class Container>
std::optional<Container> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Container out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return out;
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
    return ReadWhole<std::string>(path);
}

std::optional<AndroidActivity::Bytes> DesktopActivity::getFileContent(const std::string& path) {
    return ReadWhole<Bytes>(path);
}

std::optional<std::string> DesktopActivity::Call(const std::string&, const std::vector<Argument>&) {
    return std::nullopt;
}

}  // namespace engine
