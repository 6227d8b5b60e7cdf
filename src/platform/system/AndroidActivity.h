#pragma once
// The application's Android activity, as the framework reaches it: three file
// methods (files packed inside the application are only readable through
// the Android side) and the bridge methods called by name. Failures on the
// Android side are exceptions; a Java null result is an empty optional.
//
// The current activity is process-wide. Until a host sets one, it is a
// desktop stand-in that reads the local file system and answers every
// bridge call with nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class AndroidActivity {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // One argument of a bridge method: a text or a byte array.
    using Argument = std::variant<std::string, Bytes>;

    virtual ~AndroidActivity() = default;

    virtual bool isFileExists(const std::string& path) = 0;
    virtual std::optional<std::string> getFileText(const std::string& path) = 0;
    virtual std::optional<Bytes> getFileContent(const std::string& path) = 0;

    // The bridge methods by name: "callNativeMethod", "callNativeMethodWithReturn",
    // "getDeviceId", "getDeviceInfo", "getDeviceSSID", "getNetworkName",
    // "shareImgWithBytes". Returns the method's text result, nothing for void.
    virtual std::optional<std::string> Call(const std::string& method, const std::vector<Argument>& args) = 0;

    // The engine's player class's "currentActivity". Any thread.
    static std::shared_ptr<AndroidActivity> currentActivity();
    // Null restores the desktop stand-in.
    static void SetCurrentActivity(std::shared_ptr<AndroidActivity> activity);
};

// Reads the local file system; bridge calls do nothing.
class DesktopActivity : public AndroidActivity {
  public:
    bool isFileExists(const std::string& path) override;
    std::optional<std::string> getFileText(const std::string& path) override;
    std::optional<Bytes> getFileContent(const std::string& path) override;
    std::optional<std::string> Call(const std::string& method, const std::vector<Argument>& args) override;
};

// An activity with no device behind it, for a run as Android on the host
// (`zeb run --platform android`) and for tests: every call is recorded in
// order, bridge answers come from a table, a method can be made to fail with
// an exception. Files are read from the local file system when
// readLocalFiles is set, else answered from the tables.
class RecordingActivity : public DesktopActivity {
  public:
    struct Recorded {
        std::string method;
        std::vector<Argument> args;
    };

    // The answers a run on the host gets: a fixed device and a Wi-Fi network.
    static std::shared_ptr<RecordingActivity> ForHostRun();

    std::set<std::string> existingFiles;
    std::map<std::string, std::string> fileTexts;
    std::map<std::string, Bytes> fileContents;
    std::map<std::string, std::string> callResults;  // by method name
    std::set<std::string> failingMethods;            // these throw std::runtime_error
    bool readLocalFiles = false;
    bool logCalls = false;  // each bridge call as a line on the engine log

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

}  // namespace engine
