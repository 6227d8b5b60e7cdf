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
#include <memory>
#include <optional>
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

}  // namespace engine
