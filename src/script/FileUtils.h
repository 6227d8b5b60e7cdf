#pragma once
// The framework's file and folder helpers. On Android, existence checks and
// reads go through the application's Android activity (files packed inside
// the application are readable only there); elsewhere they use the file
// system. The helpers never throw: failures become error records of the log
// facade (or the console lines named below) and a false or empty result.
// Main thread. The script search-path operations join this class as well.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/AndroidActivity.h"

namespace ZebFramework {

class FileUtils {
  public:
    static inline bool m_isUseLuaJit32 = false;

    // The file's whole text; nothing for an empty name or a failed read.
    static std::optional<std::string> ReadAllText(const std::string& fileName, bool noMd5 = false);
    static std::optional<std::vector<std::uint8_t>> getFileContent(const std::string& path);
    static bool IsFileExists(const std::string& path);
    static bool IsDirectoryExists(const std::string& path);
    // Creates the folder and its missing parents.
    static void CreateDirectory(const std::string& path);
    // Copies src into des, files first, then each subfolder. Existing files
    // are overwritten only when iscover; a failure ends its own folder level
    // only, and the level above goes on with its next subfolder.
    static void CopyDirectory(const std::string& src, const std::string& des, bool iscover);
    static void RemoveFile(const std::string& path);
    static void RemoveDirectory(const std::string& path, bool recursive);
    // Depth first, makes every file below the folder plainly readable and
    // writable for its owner (the "normal" attribute); folders keep theirs.
    static void SetDirectoryAttributesNormal(const std::string& directory);
    // The current activity, taken on first use and kept.
    static std::shared_ptr<engine::AndroidActivity> GetAndroidJavaObject();
    // MD5 of the UTF-8 bytes of source as 32 lowercase hex digits, then ext.
    static std::string Md5Path(std::string_view source, std::string_view ext);

    // Search-path lookups. Plain folders,
    // in order; hits are cached by the name asked for. Both are the current
    // client context's (platform/core/Context.h).
    static std::vector<std::string>& SearchPaths();
    static std::map<std::string, std::string>& PathCache();
    // The first folder holding the file (its hashed name when
    // ZebConst.DataBundleMode, unless noMd5); nothing when none does.
    static std::optional<std::string> GetFilePath(const std::string& fileName, bool noMd5 = false);
    // With AppConst.ResBundleMode: the hashed name, followed by the name's
    // own extension (keepExt) or ZebConst.Ext. Otherwise the name.
    static std::string GetFileName(const std::string& fileName, bool keepExt);
    // The script reader's lookup (ZebLuaFileUtils.GetLuaFilePath).
    static std::optional<std::string> GetLuaFilePath(const std::string& fileName);
    // Moves or adds a folder to the front or the end; the cache is emptied
    // unless the folder ends up where it was.
    static void AddSearchPath(const std::string& path, bool front = false);
    // Adds an entry to the script reader's list exactly as given, once.
    static void AddLuaSearchPath(const std::string& path, bool front = false);
    // Empties both lookup caches.
    static void ClearPathCache();

  private:
    static bool OnAndroid();
    static void CopyLevel(const std::string& src, const std::string& des, bool iscover);
    static void NormalizeAttributes(const std::string& directory);

    static inline std::shared_ptr<engine::AndroidActivity> m_AndroidJavaObject;
};

}  // namespace ZebFramework
