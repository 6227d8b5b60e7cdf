/*
 * Loads a chunk from cached bytecode when both name and text match; otherwise it parses the text,
 * dumps the resulting function and stores the dump for the next load. One cache serves the whole
 * process behind a reader-writer lock, and the hit counter is an atomic outside that lock.
 */
#include "platform/lua/ChunkCache.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace engine::lua {

namespace {

struct Compiled {
    std::string text;  // compared whole: a name alone does not tell an edited script
    std::string bytecode;
};

class Cache {
  public:
    // The shared pointer keeps the bytecode alive after the lock is released, even if a Store on
    // another thread replaces the entry meanwhile.
    std::shared_ptr<const Compiled> Find(const std::string& name, std::string_view text) {
        std::shared_lock lock(mutex_);
        auto it = byName_.find(name);
        if (it == byName_.end() || it->second->text != text) return nullptr;
        return it->second;
    }
    void Store(const std::string& name, std::shared_ptr<const Compiled> compiled) {
        std::unique_lock lock(mutex_);
        byName_[name] = std::move(compiled);  // an edited script replaces its older text
    }

  private:
    std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Compiled>> byName_;
};

std::atomic<std::size_t> g_hits{0};

Cache& TheCache() {
    static Cache* cache = new Cache;  // states may outlive static destruction at exit
    return *cache;
}

int Append(lua_State*, const void* data, std::size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

}  // namespace

int LoadSharedChunk(lua_State* L, std::string_view code, const std::string& chunkName) {
    // Precompiled chunks begin with the first character of LUA_SIGNATURE; the test for empty code
    // must come before front().
    const bool binary = !code.empty() && code.front() == LUA_SIGNATURE[0];
    if (!binary)
        if (auto compiled = TheCache().Find(chunkName, code)) {
            ++g_hits;
            return luaL_loadbuffer(L, compiled->bytecode.data(), compiled->bytecode.size(),
                                   chunkName.c_str());
        }
    const int rc = luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str());
    if (rc != 0 || binary) return rc;
    auto compiled = std::make_shared<Compiled>();
    // lua_dump leaves the function on the stack as the result. A failed dump only means that
    // nothing is cached: the load itself succeeded, hence 0.
    if (lua_dump(L, Append, &compiled->bytecode) != 0 || compiled->bytecode.empty()) return 0;
    compiled->text.assign(code);
    TheCache().Store(chunkName, std::move(compiled));
    return 0;
}

std::size_t SharedChunkHits() {
    return g_hits.load();
}

}  // namespace engine::lua
