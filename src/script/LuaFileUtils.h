#pragma once
// The script reader's base: the ordered search entries in package form (a
// folder followed by "?.lua") and the read operation the Lua state uses for
// every script it runs or requires. The default reader holds no scripts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ScriptKit {

class LuaFileUtils {
  public:
    virtual ~LuaFileUtils() = default;

    // The bytes of a script by name ("Main", "net/Client"); nothing when the
    // reader has no such script. May throw: the error becomes the error of
    // the run or of the require.
    virtual std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& fileName);

    // Appends (or, with front, inserts) a folder in package form: "\\"
    // becomes "/", "/" is added when missing, then "?.lua". An entry already
    // listed is not added again; false then.
    bool AddSearchPath(std::string_view path, bool front = false);
    // Adds an entry exactly as given, unless already listed.
    bool AddSearchEntry(const std::string& entry, bool front = false);

    std::vector<std::string> searchPaths;
};

}  // namespace ScriptKit
