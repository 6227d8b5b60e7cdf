/*
 * Stands in for device features on the host: it notes vibrations, opened paths and file dialogs,
 * answers dialogs from a preset value and finds the system language. It also keeps timed debug
 * lines. Both classes share one static state for the process, so what one test leaves behind is
 * seen by the next until Reset.
 */
#include "platform/system/DeviceServices.h"

#include <cstdlib>

#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/system/Application.h"

namespace engine {

namespace {
struct State {
    std::optional<std::string> language;
    int vibrations = 0;
    std::vector<std::string> opened;
    std::optional<std::string> dialogAnswer;
    int dialogs = 0;
    std::vector<DebugLine> lines;
};
State& S() {
    static State state;
    return state;
}

// The dialog is counted before the platform check, so a request on a mobile platform raises the
// count although it gets no answer and no log line.
std::optional<std::string> Dialog(const char* kind) {
    ++S().dialogs;
    if (Application::isMobilePlatform()) return std::nullopt;
    Debug::Log(std::string("file dialog (") + kind + "): " + S().dialogAnswer.value_or("cancelled"));
    return S().dialogAnswer;
}
}  // namespace

// Takes the language up to the first separator, and a region only after a two-letter language:
// "zh_TW.UTF-8" splits into "zh" and "TW" and gives ChineseTraditional, while plain "zh" has no
// region and gives ChineseSimplified.
std::string DeviceServices::LanguageOfLocale(const std::string& locale) {
    std::string lang = locale.substr(0, locale.find_first_of("_.@-"));
    std::string region =
        locale.size() > 3 && (locale[2] == '_' || locale[2] == '-') ? locale.substr(3, 2) : "";
    if (lang == "zh") return region == "TW" || region == "HK" ? "ChineseTraditional" : "ChineseSimplified";
    static const std::pair<const char*, const char*> names[] = {
        {"en", "English"}, {"ja", "Japanese"}, {"ko", "Korean"},     {"fr", "French"},
        {"de", "German"},  {"es", "Spanish"},  {"ru", "Russian"},    {"pt", "Portuguese"},
        {"it", "Italian"}, {"nl", "Dutch"},    {"th", "Thai"},       {"vi", "Vietnamese"},
        {"ar", "Arabic"},  {"tr", "Turkish"},  {"id", "Indonesian"}, {"pl", "Polish"},
        {"sv", "Swedish"}, {"uk", "Ukrainian"}};
    for (auto& [code, name] : names)
        if (lang == code) return name;
    return "Unknown";
}

std::string DeviceServices::systemLanguage() {
    // A language that was set wins over the environment and is returned as it is, without a check
    // against the known names.
    if (S().language) return *S().language;
    const char* lang = std::getenv("LANG");
    if (!lang || !*lang || std::string(lang) == "C" || std::string(lang) == "POSIX") return "English";
    return LanguageOfLocale(lang);
}

void DeviceServices::SetSystemLanguage(std::optional<std::string> language) {
    S().language = std::move(language);
}

void DeviceServices::Vibrate() {
    ++S().vibrations;
    Debug::Log("device: vibrate");
}

int DeviceServices::vibrationCount() {
    return S().vibrations;
}

void DeviceServices::OpenPath(const std::string& path) {
    S().opened.push_back(path);
    Debug::Log("device: open " + path);
}

const std::vector<std::string>& DeviceServices::openedPaths() {
    return S().opened;
}

void DeviceServices::SetDialogAnswer(std::optional<std::string> path) {
    S().dialogAnswer = std::move(path);
}

std::optional<std::string> DeviceServices::OpenFileDialog() {
    return Dialog("open");
}

std::optional<std::string> DeviceServices::SaveFileDialog() {
    return Dialog("save");
}

int DeviceServices::dialogCount() {
    return S().dialogs;
}

// Replaces the whole state, so the debug lines, the language override and the preset dialog answer
// go too, not just the counters.
void DeviceServices::Reset() {
    S() = State{};
}

void DebugLines::Draw(Vector3 start, Vector3 end, Color color, float seconds) {
    // The end is stored as a point in game time, not as a countdown: a line drawn at 10 for 2
    // seconds holds until 12.
    S().lines.push_back({start, end, color, Time::timeAsDouble() + seconds});
}

std::vector<DebugLine> DebugLines::Visible() {
    double now = Time::timeAsDouble();
    // Expired lines are removed here, when the list is read. The strict comparison keeps a line
    // drawn for 0 seconds visible as long as the clock still shows the time of drawing.
    std::erase_if(S().lines, [now](const DebugLine& l) { return l.until < now; });
    return S().lines;
}

void DebugLines::Clear() {
    S().lines.clear();
}

}  // namespace engine
