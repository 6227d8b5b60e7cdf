/*
 * Turns names and paths that come from scripts into resolved locations under the folders
 * GameFolders lists, or throws GamePathError. InsideGameFolders checks the text, anchors and
 * normalizes the path, resolves links, and only then compares it with the roots.
 */
#include "script/GamePaths.h"

#include "platform/catalog/ContentPaths.h"
#include "platform/system/Application.h"

namespace ScriptKit {

namespace fs = std::filesystem;

namespace {
// The part that exists has its links resolved and the rest is appended, so a file not yet created
// still gets a path; on an error the path is normalized as text only.
fs::path Resolved(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : r;
}

// Compares whole components, not characters: against root /a/b, /a/b/c gives "c" and passes, while
// /a/bc gives "../bc" and fails.
bool Inside(const fs::path& path, const fs::path& root) {
    auto rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

std::vector<fs::path> GameFolders() {
    std::vector<fs::path> roots;
    for (const std::string& folder :
         {engine::Application::persistentDataPath(), engine::content::CacheFolder(),
          engine::Application::temporaryCachePath()})
        if (!folder.empty()) roots.push_back(Resolved(fs::absolute(folder)));
    return roots;
}

void CheckPlainName(const std::string& what, const std::string& name, bool allowEmpty) {
    if (name.empty()) {
        if (allowEmpty) return;
        throw GamePathError(what + ": the name is empty");
    }
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw GamePathError(what + ": \"" + name + "\" is not a plain name (no folders, \"..\" or \".\")");
}

fs::path InsideGameFolders(const std::string& what, const std::string& path, bool followLast) {
    if (path.empty()) throw GamePathError(what + ": the path is empty");
    if (path.find('\0') != std::string::npos) throw GamePathError(what + ": the path holds a zero byte");
    // Must come before lexically_normal, which would fold "a/../b" into "b" and hide the climb. A
    // name such as "a..b" passes.
    for (const auto& part : fs::path(path))
        if (part == "..") throw GamePathError(what + ": \"" + path + "\" climbs with \"..\"");
    fs::path p(path);
    if (p.is_relative()) p = fs::path(engine::Application::persistentDataPath()) / p;
    p = fs::absolute(p).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();  // "folder/" names the folder
    // Without followLast only the parent is resolved.
    fs::path resolved = followLast ? Resolved(p) : Resolved(p.parent_path()) / p.filename();
    for (const fs::path& root : GameFolders())
        if (resolved == root || Inside(resolved, root)) return resolved;
    throw GamePathError(what + ": \"" + path +
                        "\" is outside the game's folders (persistent data, content cache, temporary)");
}

}  // namespace ScriptKit
