#pragma once
// Persistent key-value settings (strings, ints, floats) in one SQLite file
// under the persistent data folder, one per client context
// (platform/core/Context.h). Every write is its own durable transaction, so
// a crash never loses a setting that was reported written.
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
  public:
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes are durable already; kept for callers that ask for it.
    static void Save() {}

    // The database file; defaults to <persistent data>/prefs.sqlite. Closing
    // lets a test reopen the file as a restarted process would.
    static void Open(const std::string& path);
    static void Close();
    static std::string DefaultPath();
};

}  // namespace engine
