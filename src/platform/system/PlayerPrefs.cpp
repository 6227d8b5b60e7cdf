#include "platform/system/PlayerPrefs.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/system/Application.h"

namespace engine {

namespace {

// Values keep their kind, so GetInt of a string key yields the default, as
// engines do.
enum class Kind : int { String = 0, Int = 1, Float = 2 };

// sqlite's text with the system's reason under it: "unable to open database
// file" alone does not tell a missing folder from a process out of files.
std::string Why(sqlite3* db) {
    std::string text = db ? sqlite3_errmsg(db) : "out of memory";
    if (int err = db ? sqlite3_system_errno(db) : 0; err != 0)
        text += std::string(" (") + std::strerror(err) + ")";
    return text;
}

class Store {
  public:
    ~Store() { Close(); }

    void Open(const std::string& path) {
        Close();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            Debug::LogError("PlayerPrefs: cannot open " + path + ": " + Why(db_));
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)");
    }

    void Close() {
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    sqlite3* Db() {
        if (!db_) Open(PlayerPrefs::DefaultPath());
        return db_;
    }

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Debug::LogError("PlayerPrefs: " + Why(db_));
    }

    std::mutex mutex;

  private:
    sqlite3* db_ = nullptr;
};

// One per client context, opened at that client's data path on first use.
Store& TheStore() {
    return Context::Current().Get<Store>();
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    void Text(int i, std::string_view v) {
        sqlite3_bind_text(stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
};

template <class Bind>
void Write(std::string_view key, Kind kind, Bind bind) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Statement s(store.Db(), "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
    if (!s.stmt) return;
    s.Text(1, key);
    sqlite3_bind_int(s.stmt, 2, static_cast<int>(kind));
    bind(s.stmt);
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        Debug::LogError(std::string("PlayerPrefs: write failed: ") + Why(store.Db()));
}

// Reads the value of a key of the given kind, via `read` on the row.
template <class T, class Read>
std::optional<T> ReadValue(std::string_view key, Kind kind, Read read) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Statement s(store.Db(), "SELECT value FROM prefs WHERE key = ?1 AND kind = ?2");
    if (!s.stmt) return std::nullopt;
    s.Text(1, key);
    sqlite3_bind_int(s.stmt, 2, static_cast<int>(kind));
    if (sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
    return read(s.stmt);
}

}  // namespace

std::string PlayerPrefs::DefaultPath() {
    return Application::persistentDataPath() + "/prefs.sqlite";
}

void PlayerPrefs::Open(const std::string& path) {
    std::lock_guard lock(TheStore().mutex);
    TheStore().Open(path);
}

void PlayerPrefs::Close() {
    std::lock_guard lock(TheStore().mutex);
    TheStore().Close();
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Write(key, Kind::String, [&](sqlite3_stmt* st) {
        sqlite3_bind_text(st, 3, value.data(), int(value.size()), SQLITE_TRANSIENT);
    });
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = ReadValue<std::string>(key, Kind::String, [](sqlite3_stmt* st) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    });
    return v ? *v : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Write(key, Kind::Int, [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 3, value); });
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    auto v = ReadValue<int>(key, Kind::Int, [](sqlite3_stmt* st) { return sqlite3_column_int(st, 0); });
    return v.value_or(defaultValue);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Write(key, Kind::Float, [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, value); });
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    auto v = ReadValue<float>(
        key, Kind::Float, [](sqlite3_stmt* st) { return static_cast<float>(sqlite3_column_double(st, 0)); });
    return v.value_or(defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Statement s(store.Db(), "SELECT 1 FROM prefs WHERE key = ?1");
    if (!s.stmt) return false;
    s.Text(1, key);
    return sqlite3_step(s.stmt) == SQLITE_ROW;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Statement s(store.Db(), "DELETE FROM prefs WHERE key = ?1");
    if (!s.stmt) return;
    s.Text(1, key);
    sqlite3_step(s.stmt);
}

void PlayerPrefs::DeleteAll() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Statement s(store.Db(), "DELETE FROM prefs");
    if (s.stmt) sqlite3_step(s.stmt);
}

}  // namespace engine
