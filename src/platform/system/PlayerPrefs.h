#pragma once
// Persistent key-value settings (strings, ints, floats) in one SQLite file
// under the persistent data folder, one per client context
// (platform/core/Context.h). Every write is its own durable transaction, so
// a crash never loses a setting that was reported written.
//
// Reads are served from a copy in memory, loaded from the file on first use;
// the file is open only while it is being written: a write opens it, and it
// closes once no write came for QuietSpell() (or sooner when more than
// MaxOpenDatabases() are open), so an idle client holds no descriptor for
// it. Contexts that use one path share one copy and one connection; another
// process's writes are seen at the next Open.
#include <chrono>
#include <cstddef>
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

    // The database file; defaults to <persistent data>/prefs.sqlite. Open
    // reads it at once (so a file that cannot be opened is reported here);
    // Close forgets this context's copy, so the next use reads the file again
    // as a restarted process would.
    static void Open(const std::string& path);
    static void Close();
    static std::string DefaultPath();

    // Whether this context's database is open now (between a write and the
    // end of its quiet spell).
    static bool IsDatabaseOpen();
    // How long a database stays open after its last write (1 s; tests
    // shorten it). Process-wide.
    static std::chrono::milliseconds QuietSpell();
    static void SetQuietSpell(std::chrono::milliseconds spell);
    // Databases open at once in the process (64): past it the least recently
    // written closes before its spell is over.
    static std::size_t MaxOpenDatabases();
    static void SetMaxOpenDatabases(std::size_t count);
};

}  // namespace engine
