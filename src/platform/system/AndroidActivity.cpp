/*
 * Provides the current Android activity and two implementations that need no device. The desktop
 * one reads local files and has no bridge answers. The recording one builds on it: its bridge
 * calls, and its file calls when local reading is off, pass through Record, which notes the call
 * and may throw, before an answer is taken from the tables.
 */
#include "platform/system/AndroidActivity.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "platform/core/Debug.h"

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

// The error_code overload turns a file system error into false instead of an exception. A folder
// is not a regular file, so it gives false as well.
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

// Because local reading is on, file calls of this activity go to the disk and leave no record;
// only bridge calls are recorded.
std::shared_ptr<RecordingActivity> RecordingActivity::ForHostRun() {
    auto activity = std::make_shared<RecordingActivity>();
    activity->readLocalFiles = true;
    activity->logCalls = true;
    activity->callResults = {{"getDeviceId", "host-device-0001"},
                             {"getDeviceInfo", "host device (no Android side)"},
                             {"getDeviceSSID", "host-lan"},
                             {"getNetworkName", "WIFI"},
                             {"callNativeMethodWithReturn", "{}"}};
    return activity;
}

// The call is stored before the failure is thrown, so a failing method still shows up in Calls().
// The lock covers only the list of calls: fill the public tables and flags before other threads
// use the activity.
void RecordingActivity::Record(const std::string& method, std::vector<Argument> args) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({method, std::move(args)});
    }
    if (failingMethods.count(method)) throw std::runtime_error("android side failed in " + method);
}

// With local reading on, the call skips Record, so an entry in failingMethods has no effect on it.
// The two other file methods work the same way.
bool RecordingActivity::isFileExists(const std::string& path) {
    if (readLocalFiles) return DesktopActivity::isFileExists(path);
    Record("isFileExists", {path});
    return existingFiles.count(path) > 0;
}

std::optional<std::string> RecordingActivity::getFileText(const std::string& path) {
    if (readLocalFiles) return DesktopActivity::getFileText(path);
    Record("getFileText", {path});
    auto it = fileTexts.find(path);
    if (it == fileTexts.end()) return std::nullopt;
    return it->second;
}

std::optional<AndroidActivity::Bytes> RecordingActivity::getFileContent(const std::string& path) {
    if (readLocalFiles) return DesktopActivity::getFileContent(path);
    Record("getFileContent", {path});
    auto it = fileContents.find(path);
    if (it == fileContents.end()) return std::nullopt;
    return it->second;
}

// Logs, records, then answers. A failing method is therefore logged and recorded before it throws,
// and its entry in callResults is not reached. A method without an entry gives an empty result,
// just like a void one.
std::optional<std::string> RecordingActivity::Call(const std::string& method,
                                                   const std::vector<Argument>& args) {
    if (logCalls) {
        std::string line = "android activity: " + method + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i) line += ", ";
            // Texts are logged in full, byte arrays only by size: the text "a" and 3 bytes give
            // "(a, byte[3])".
            if (auto* text = std::get_if<std::string>(&args[i]))
                line += *text;
            else
                line += "byte[" + std::to_string(std::get<Bytes>(args[i]).size()) + "]";
        }
        Debug::Log(line + ")");
    }
    Record(method, args);
    auto it = callResults.find(method);
    if (it == callResults.end()) return std::nullopt;
    return it->second;
}

std::vector<RecordingActivity::Recorded> RecordingActivity::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> RecordingActivity::Methods() const {
    std::vector<std::string> out;
    // Calls() locks and returns a copy, so this loop needs no lock. Taking mutex_ here as well
    // would lock it twice on one thread.
    for (auto& c : Calls()) out.push_back(c.method);
    return out;
}

void RecordingActivity::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace engine
