#pragma once
// Where file operations that take a name or folder from a script may go:
// inside the persistent data folder, the content cache or the temporary
// folder. Names must be plain (no separator, not "." or ".."), folders and
// paths must lie inside one of those folders once resolved (links
// followed). A refusal throws GamePathError with the reason; nothing is
// touched.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ScriptKit {

class GamePathError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The folders scripts may use, resolved.
std::vector<std::filesystem::path> GameFolders();

// Throws unless name is one plain path component (empty only when allowed).
void CheckPlainName(const std::string& what, const std::string& name, bool allowEmpty);

// The path resolved: relative paths are taken from the persistent data
// folder. Throws unless it lies inside one of GameFolders(). With
// followLast false a link at the end stays the link (what deleting removes).
std::filesystem::path InsideGameFolders(const std::string& what, const std::string& path,
                                        bool followLast = true);

}  // namespace ScriptKit
