#include "platform/system/PlayerPrefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/system/Application.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// Values keep their kind, so GetInt of a string key yields the default, as
// engines do. A row of a kind this code does not know is only seen by HasKey.
enum class Kind : int { String = 0, Int = 1, Float = 2 };
using Value = std::variant<std::monostate, std::string, int, float>;

std::atomic<std::int64_t> quietSpellMs{1000};
std::atomic<std::size_t> maxOpenDatabases{64};

// sqlite's text with the system's reason under it: "unable to open database
// file" alone does not tell a missing folder from a process out of files.
std::string Why(sqlite3* db) {
    std::string text = db ? sqlite3_errmsg(db) : "out of memory";
    if (int err = db ? sqlite3_system_errno(db) : 0; err != 0)
        text += std::string(" (") + std::strerror(err) + ")";
    return text;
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

class Database;

// One thread per process closes the databases whose quiet spell is over.
// It never waits for a database's lock (try_lock), so a writer that holds
// its database's lock may take the closer's.
class Closer {
  public:
    // A forked child gets its own (the parent's thread is not in it).
    static Closer& Get() {
        static std::mutex made;
        static Closer* closer = nullptr;
        std::lock_guard lock(made);
        if (!closer || closer->process_ != ::getpid()) closer = new Closer;
        return *closer;
    }
    // A database was opened for writing; false when no thread could be
    // started (the caller then closes at once).
    bool Watch(Database* db);
    // The spell changed: look again now.
    void Wake() {
        { std::lock_guard lock(lock_); }
        wake_.notify_all();
    }
    void Forget(Database* db) {
        if (process_ != ::getpid()) return;
        std::lock_guard lock(lock_);
        watched_.erase(db);
    }

  private:
    void Loop();

    const pid_t process_ = ::getpid();
    std::mutex lock_;
    std::condition_variable wake_;
    std::set<Database*> watched_;  // guarded by lock_
    bool started_ = false;         // guarded by lock_
};

// One file's copy in memory and, while it is written, its connection. Shared
// by the contexts that use the path; every member is guarded by `mutex`.
class Database {
  public:
    explicit Database(std::string path) : path_(std::move(path)) {}
    ~Database() {
        Closer::Get().Forget(this);
        CloseConnection();
    }

    std::mutex mutex;

    // Reads the file into memory on first use; false (reported) when it
    // cannot be read, and the next use tries again.
    bool Load() {
        if (loaded_) return true;
        if (!Connect()) return false;
        std::map<std::string, Value, std::less<>> values;
        if (!ReadAll(values)) {
            Debug::LogError("PlayerPrefs: cannot read " + path_ + ": " + Why(db_));
            CloseConnection();
            return false;
        }
        values_ = std::move(values);
        loaded_ = true;
        if (!writing_) CloseConnection();  // reads need no connection
        return true;
    }

    const Value* Find(std::string_view key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }

    // Runs one statement as its own durable transaction; the copy in memory
    // changes (`apply`) only once the file has it.
    template <class Bind, class Apply>
    void Write(const char* sql, Bind bind, Apply apply) {
        if (!Load()) return;  // a copy that misses what the file holds would hide it
        if (!Connect()) return;
        {
            Statement s(db_, sql);
            if (s.stmt) bind(s.stmt);
            if (s.stmt && sqlite3_step(s.stmt) == SQLITE_DONE)
                apply(values_);
            else
                Debug::LogError(std::string("PlayerPrefs: write failed: ") + Why(db_));
        }  // finalized: a connection with a statement left does not close
        lastWrite_ = Clock::now();
        if (!writing_) {
            writing_ = Closer::Get().Watch(this);
            if (!writing_) CloseConnection();
        }
    }

    bool IsOpen() const { return db_ != nullptr; }

    // The closer's test, under `mutex`: closes the connection once its spell
    // is over; else when to look again.
    std::optional<Clock::time_point> CloseIfQuiet(Clock::time_point now) {
        const auto due = lastWrite_ + std::chrono::milliseconds(quietSpellMs.load());
        if (db_ && now < due) return due;
        CloseNow();
        return std::nullopt;
    }
    void CloseNow() {
        CloseConnection();
        writing_ = false;
    }
    Clock::time_point LastWrite() const { return lastWrite_; }

  private:
    // Opens the file (and its folder) as every earlier version did. sqlite
    // opens the files themselves at the first statement, so a process out of
    // files fails there: either is reported as the file not opening.
    bool Connect() {
        if (db_) return true;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
        const bool ok =
            sqlite3_open(path_.c_str(), &db_) == SQLITE_OK && Exec("PRAGMA journal_mode=WAL") &&
            Exec("PRAGMA synchronous=FULL") &&
            Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)");
        if (!ok) {
            Debug::LogError("PlayerPrefs: cannot open " + path_ + ": " + Why(db_));
            CloseConnection();
        }
        return ok;
    }

    bool ReadAll(std::map<std::string, Value, std::less<>>& values) {
        Statement s(db_, "SELECT key, kind, value FROM prefs");
        if (!s.stmt) return false;
        int step;
        while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
            std::string name(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)));
            switch (static_cast<Kind>(sqlite3_column_int(s.stmt, 1))) {
                case Kind::String: {
                    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 2));
                    values[name] = std::string(text ? text : "",
                                               static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 2)));
                    break;
                }
                case Kind::Int:
                    values[name] = sqlite3_column_int(s.stmt, 2);
                    break;
                case Kind::Float:
                    values[name] = static_cast<float>(sqlite3_column_double(s.stmt, 2));
                    break;
                default:
                    values[name] = std::monostate{};
                    break;
            }
        }
        return step == SQLITE_DONE;
    }

    void CloseConnection() {
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    const std::string path_;
    sqlite3* db_ = nullptr;
    bool loaded_ = false;
    bool writing_ = false;  // watched by the closer
    Clock::time_point lastWrite_{};
    std::map<std::string, Value, std::less<>> values_;
};

bool Closer::Watch(Database* db) {
    std::lock_guard lock(lock_);
    if (!started_) {
        try {
            std::thread([this] { Loop(); }).detach();
        } catch (const std::system_error&) {
            return false;  // each write then opens and closes the file itself
        }
        started_ = true;
    }
    watched_.insert(db);
    wake_.notify_one();
    return true;
}

void Closer::Loop() {
    std::unique_lock lock(lock_);
    std::vector<std::pair<Clock::time_point, Database*>> open;
    for (;;) {
        wake_.wait(lock, [this] { return !watched_.empty(); });
        const auto now = Clock::now();
        auto next = now + std::chrono::milliseconds(quietSpellMs.load());
        const auto soon = now + std::chrono::milliseconds(10);  // for a database being written
        open.clear();
        for (auto it = watched_.begin(); it != watched_.end();) {
            Database* db = *it;
            std::unique_lock dbLock(db->mutex, std::try_to_lock);
            if (!dbLock.owns_lock()) {
                next = std::min(next, soon);
                ++it;
            } else if (auto due = db->CloseIfQuiet(now)) {
                next = std::min(next, *due);
                open.emplace_back(db->LastWrite(), db);
                ++it;
            } else {
                it = watched_.erase(it);
            }
        }
        // Past the bound the least recently written close before their spell ends.
        const std::size_t bound = std::max<std::size_t>(1, maxOpenDatabases.load());
        if (open.size() > bound) {
            std::sort(open.begin(), open.end());
            for (std::size_t i = 0; i + bound < open.size(); ++i) {
                Database* db = open[i].second;
                std::unique_lock dbLock(db->mutex, std::try_to_lock);
                if (!dbLock.owns_lock()) {
                    next = std::min(next, soon);
                    continue;
                }
                db->CloseNow();
                watched_.erase(db);
            }
        }
        wake_.wait_until(lock, next);
    }
}

// Databases by path: contexts that use one file share its copy.
class Registry {
  public:
    static Registry& Get() {
        static auto* registry = new Registry;  // detached threads may outlive statics
        return *registry;
    }
    std::shared_ptr<Database> Find(const std::string& path) {
        std::error_code ec;
        std::string key = std::filesystem::weakly_canonical(path, ec).string();
        if (ec || key.empty()) key = std::filesystem::absolute(path, ec).lexically_normal().string();
        std::lock_guard lock(lock_);
        std::weak_ptr<Database>& entry = open_[key];
        if (auto found = entry.lock()) return found;
        std::shared_ptr<Database> made(new Database(path), [key](Database* db) {
            delete db;
            Get().Forget(key);
        });
        entry = made;
        return made;
    }

  private:
    // A database is gone; a newer one made for its path meanwhile stays.
    void Forget(const std::string& key) {
        std::lock_guard lock(lock_);
        if (auto it = open_.find(key); it != open_.end() && it->second.expired()) open_.erase(it);
    }

    std::mutex lock_;
    std::map<std::string, std::weak_ptr<Database>> open_;
};

// One per client context: which database it uses, chosen on first use.
class Store {
  public:
    std::shared_ptr<Database> Current() {
        std::lock_guard lock(mutex_);
        if (!db_) db_ = Registry::Get().Find(PlayerPrefs::DefaultPath());
        return db_;
    }
    std::shared_ptr<Database> Use(const std::string& path) {
        std::lock_guard lock(mutex_);
        db_ = Registry::Get().Find(path);
        return db_;
    }
    std::shared_ptr<Database> Drop() {
        std::lock_guard lock(mutex_);
        return std::exchange(db_, nullptr);
    }
    std::shared_ptr<Database> Peek() {
        std::lock_guard lock(mutex_);
        return db_;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<Database> db_;
};

Store& TheStore() {
    return Context::Current().Get<Store>();
}

// The value of a key of the given kind, from the copy in memory.
template <class T>
std::optional<T> ReadValue(std::string_view key) {
    auto db = TheStore().Current();
    std::lock_guard lock(db->mutex);
    if (!db->Load()) return std::nullopt;
    const Value* value = db->Find(key);
    if (!value || !std::holds_alternative<T>(*value)) return std::nullopt;
    return std::get<T>(*value);
}

template <class T>
void WriteValue(std::string_view key, Kind kind, T value) {
    auto db = TheStore().Current();
    std::lock_guard lock(db->mutex);
    db->Write(
        "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)",
        [&](sqlite3_stmt* st) {
            sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, static_cast<int>(kind));
            if constexpr (std::is_same_v<T, std::string_view>)
                sqlite3_bind_text(st, 3, value.data(), int(value.size()), SQLITE_TRANSIENT);
            else if constexpr (std::is_same_v<T, int>)
                sqlite3_bind_int(st, 3, value);
            else
                sqlite3_bind_double(st, 3, value);
        },
        [&](auto& values) {
            Value stored;
            if constexpr (std::is_same_v<T, std::string_view>)
                stored = std::string(value);
            else
                stored = value;
            if (auto it = values.find(key); it != values.end())
                it->second = std::move(stored);
            else
                values.emplace(std::string(key), std::move(stored));
        });
}

}  // namespace

std::string PlayerPrefs::DefaultPath() {
    return Application::persistentDataPath() + "/prefs.sqlite";
}

void PlayerPrefs::Open(const std::string& path) {
    auto db = TheStore().Use(path);
    std::lock_guard lock(db->mutex);
    db->Load();
}

void PlayerPrefs::Close() {
    TheStore().Drop();  // the last context's Close closes the file
}

bool PlayerPrefs::IsDatabaseOpen() {
    auto db = TheStore().Peek();
    if (!db) return false;
    std::lock_guard lock(db->mutex);
    return db->IsOpen();
}

std::chrono::milliseconds PlayerPrefs::QuietSpell() {
    return std::chrono::milliseconds(quietSpellMs.load());
}

void PlayerPrefs::SetQuietSpell(std::chrono::milliseconds spell) {
    quietSpellMs = spell.count();
    Closer::Get().Wake();
}

std::size_t PlayerPrefs::MaxOpenDatabases() {
    return maxOpenDatabases.load();
}

void PlayerPrefs::SetMaxOpenDatabases(std::size_t count) {
    maxOpenDatabases = count;
    Closer::Get().Wake();
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    WriteValue(key, Kind::String, value);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = ReadValue<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    WriteValue(key, Kind::Int, value);
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return ReadValue<int>(key).value_or(defaultValue);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    WriteValue(key, Kind::Float, value);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return ReadValue<float>(key).value_or(defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    auto db = TheStore().Current();
    std::lock_guard lock(db->mutex);
    return db->Load() && db->Find(key) != nullptr;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    auto db = TheStore().Current();
    std::lock_guard lock(db->mutex);
    db->Write(
        "DELETE FROM prefs WHERE key = ?1",
        [&](sqlite3_stmt* st) { sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT); },
        [&](auto& values) {
            if (auto it = values.find(key); it != values.end()) values.erase(it);
        });
}

void PlayerPrefs::DeleteAll() {
    auto db = TheStore().Current();
    std::lock_guard lock(db->mutex);
    db->Write(
        "DELETE FROM prefs", [](sqlite3_stmt*) {}, [](auto& values) { values.clear(); });
}

}  // namespace engine
