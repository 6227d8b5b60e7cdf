/*
 * Gives scripts file reading, copying, deleting and lookup in which a failed disk operation is
 * logged and answered with an empty result. Bodies run inside Guarded, so the helpers beneath them
 * are free to throw. On Android, reads and file existence tests go through the activity, while
 * folder operations and deletions use the local file system. Lookups walk an ordered folder list
 * and remember their hits in a cache that must be cleared when the order changes.
 */
#include "script/FileUtils.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "core/BuildConstants.h"
#include "core/TextFormat.h"
#include "log/Log.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/system/Application.h"
#include "platform/system/FileRead.h"
#include "script/ZebLuaFileUtils.h"

namespace ZebFramework {

namespace fs = std::filesystem;

namespace {

// Runs a helper's body; a failure becomes an error record with its message
// and an empty result (false, nothing). Nothing is thrown to the caller.
template <class Result = void, class Body>
Result Guarded(Body&& body) {
    // Callers see only Result{}, so false or nothing can mean a failure as well as a plain "no";
    // the log tells them apart.
    try {
        return body();
    } catch (const std::exception& e) {
        Log::Instance().error(e.what());
    } catch (...) {
        Log::Instance().error("unknown failure");
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

template <class Container>
Container ReadWholeFile(const std::string& path) {
    std::string why;
    auto text = engine::ReadWholeFile(path, &why);
    // Throws the reader's reason so that Guarded logs it and the caller gets nothing.
    if (!text) throw std::runtime_error(why);
    if constexpr (std::is_same_v<Container, std::string>)
        return std::move(*text);
    else
        return Container(text->begin(), text->end());
}

// Whether the path has the given type; "not there" is an answer, any other
// failure is thrown.
bool IsOfType(const std::string& path, fs::file_type type) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    // Tested before ec, because the library may set ec for a missing path too. Links are followed,
    // so a link to a file counts as a file.
    if (status.type() == fs::file_type::not_found) return false;
    if (ec) throw fs::filesystem_error("cannot read file status", path, ec);
    return status.type() == type;
}

std::shared_ptr<engine::AndroidActivity> RequireActivity() {
    auto activity = FileUtils::GetAndroidJavaObject();
    // Turns a null activity into an exception, so callers can use the result without a test of
    // their own.
    if (!activity) throw std::runtime_error("no Android activity");
    return activity;
}

// Entries of one kind directly in a folder, sorted by name for a stable order.
std::vector<fs::path> EntriesOf(const std::string& folder, bool folders) {
    std::vector<fs::path> out;
    for (auto& entry : fs::directory_iterator(folder)) {
        bool isFolder = entry.is_directory();
        // Entries that are neither folder nor regular file are left out of both lists.
        if (isFolder == folders && (isFolder || entry.is_regular_file())) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

bool FileUtils::OnAndroid() {
    return engine::Application::platform() == engine::RuntimePlatform::Android;
}

std::shared_ptr<engine::AndroidActivity> FileUtils::GetAndroidJavaObject() {
    // Only an activity that was found is kept; after a null the next call asks again.
    if (!m_AndroidJavaObject) m_AndroidJavaObject = engine::AndroidActivity::currentActivity();
    return m_AndroidJavaObject;
}

std::optional<std::string> FileUtils::ReadAllText(const std::string& fileName, bool /*noMd5*/) {
    // Stopped before the read, so an empty name gets its own log entry on every platform.
    if (fileName.empty()) {
        Log::Instance().errorFormat("ReadAllText Fail({0})", {""});
        return std::nullopt;
    }
    return Guarded<std::optional<std::string>>([&]() -> std::optional<std::string> {
        if (OnAndroid()) return RequireActivity()->getFileText(fileName);
        return ReadWholeFile<std::string>(fileName);
    });
}

std::optional<std::vector<std::uint8_t>> FileUtils::getFileContent(const std::string& path) {
    using Bytes = std::vector<std::uint8_t>;
    return Guarded<std::optional<Bytes>>([&]() -> std::optional<Bytes> {
        if (OnAndroid()) return RequireActivity()->getFileContent(path);
        return ReadWholeFile<Bytes>(path);
    });
}

bool FileUtils::IsFileExists(const std::string& path) {
    return Guarded<bool>([&] {
        if (OnAndroid()) return RequireActivity()->isFileExists(path);
        return IsOfType(path, fs::file_type::regular);
    });
}

bool FileUtils::IsDirectoryExists(const std::string& path) {
    // Has no Android branch, unlike IsFileExists, so it sees only folders of the local file
    // system.
    return Guarded<bool>([&] { return IsOfType(path, fs::file_type::directory); });
}

void FileUtils::CreateDirectory(const std::string& path) {
    // Creates missing parents as well; a folder that already exists is not an error.
    Guarded([&] { fs::create_directories(path); });
}

void FileUtils::CopyDirectory(const std::string& src, const std::string& des, bool iscover) {
    // The source is tested once, here; CopyLevel takes it as given when it calls itself for
    // subfolders.
    if (!IsDirectoryExists(src)) {
        engine::Debug::Log(TextFormat::Format("CopyDirectory error:{0} is not exists", {src}));
        return;
    }
    CopyLevel(src, des, iscover);
}

// Each level guards itself: a failure ends this level only, and the level
// above goes on with its next subfolder.
void FileUtils::CopyLevel(const std::string& src, const std::string& des, bool iscover) {
    Guarded([&] {
        if (!fs::is_directory(des)) fs::create_directories(des);
        // Without iscover, copy_file throws on a target that already exists, which ends this level
        // at that file.
        auto option = iscover ? fs::copy_options::overwrite_existing : fs::copy_options::none;
        // Files go before subfolders, so a file failure here also leaves this level's subfolders
        // uncopied.
        for (auto& file : EntriesOf(src, false)) fs::copy_file(file, fs::path(des) / file.filename(), option);
        for (auto& folder : EntriesOf(src, true))
            CopyLevel(folder.string(), (fs::path(des) / folder.filename()).string(), iscover);
    });
}

// Deleting works on the local file system on every platform, so the
// existence tests do too.
void FileUtils::RemoveFile(const std::string& path) {
    Guarded([&] {
        if (!IsOfType(path, fs::file_type::regular))
            engine::Debug::Log(TextFormat::Format("RemoveFile error:{0} is not exists", {path}));
        else
            fs::remove(path);
    });
}

void FileUtils::RemoveDirectory(const std::string& path, bool recursive) {
    Guarded([&] {
        if (!IsOfType(path, fs::file_type::directory))
            engine::Debug::Log(TextFormat::Format("RemoveDirectory error:{0} is not exists", {path}));
        else if (recursive)
            fs::remove_all(path);
        else
            fs::remove(path);
    });
}

void FileUtils::SetDirectoryAttributesNormal(const std::string& directory) {
    // The single guard sits around the whole walk, so unlike in CopyLevel, one failure ends it for
    // all remaining folders.
    Guarded([&] { NormalizeAttributes(directory); });
}

void FileUtils::NormalizeAttributes(const std::string& directory) {
    // Subfolders are finished before the files of this folder. Only files are changed; the folders
    // keep their permissions.
    for (auto& folder : EntriesOf(directory, true)) NormalizeAttributes(folder.string());
    for (auto& file : EntriesOf(directory, false))
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

std::string FileUtils::Md5Path(std::string_view source, std::string_view ext) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::string out;
    // On failure the result is an empty string without the extension, so callers can tell it from
    // a hashed name.
    if (EVP_Digest(source.data(), source.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        Log::Instance().error("Md5Path: MD5 is not available");
        return out;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so byte 0x3F gives "3f". The 16 bytes of MD5 make 32 characters.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    // The extension is appended as given and is not part of this hash input.
    out += ext;
    return out;
}

// Search paths: lookups through ordered folder lists with hashed file
// names, and the script reader's list.

namespace {
// Holds the folder list and the hits found through it together, since the hits are valid only for
// that list's order.
struct SearchState {
    std::vector<std::string> paths;
    std::map<std::string, std::string> cache;
};
}  // namespace

std::vector<std::string>& FileUtils::SearchPaths() {
    // Returns a reference into the context's state, so callers edit the list in place.
    return engine::Context::Lasting<SearchState>().paths;
}

std::map<std::string, std::string>& FileUtils::PathCache() {
    return engine::Context::Lasting<SearchState>().cache;
}

std::optional<std::string> FileUtils::GetFilePath(const std::string& fileName, bool noMd5) {
    // The key is the name as asked for, before hashing, so a hit also saves the MD5 work.
    if (auto hit = PathCache().find(fileName); hit != PathCache().end()) return hit->second;
    std::string name = !noMd5 && ZebConst::DataBundleMode ? Md5Path(fileName, ZebConst::Ext) : fileName;
    for (const std::string& folder : SearchPaths()) {
        // Joining with an absolute name drops the folder, so such a name is tested as it stands.
        std::string candidate = (std::filesystem::path(folder) / name).string();
        if (IsFileExists(candidate)) {
            PathCache()[fileName] = candidate;
            return candidate;
        }
    }
    return std::nullopt;
}

std::string FileUtils::GetFileName(const std::string& fileName, bool keepExt) {
    if (!ScriptKit::AppConst::ResBundleMode) return fileName;
    // The extension is replaced by ZebConst::Ext unless keepExt asks for the file's own.
    return Md5Path(fileName, keepExt ? std::filesystem::path(fileName).extension().string() : ZebConst::Ext);
}

std::optional<std::string> FileUtils::GetLuaFilePath(const std::string& fileName) {
    // Script files are resolved by the script reader; this list and its cache are not consulted
    // here.
    return ZebLuaFileUtils::Instance()->GetLuaFilePath(fileName);
}

void FileUtils::AddSearchPath(const std::string& path, bool front) {
    Log::Instance().infoFormat("add search path:{0}, front:{1}", {path, front});
    auto old = std::find(SearchPaths().begin(), SearchPaths().end(), path);
    // Saved as a number because the erase below invalidates the iterator.
    std::ptrdiff_t oldIndex = old == SearchPaths().end() ? -1 : old - SearchPaths().begin();
    // Removing the old entry first keeps a path in the list once, so adding it again only moves
    // it.
    if (old != SearchPaths().end()) SearchPaths().erase(old);
    SearchPaths().insert(front ? SearchPaths().begin() : SearchPaths().end(), path);
    std::ptrdiff_t newIndex = front ? 0 : static_cast<std::ptrdiff_t>(SearchPaths().size()) - 1;
    // A new path has oldIndex -1 and so clears the cache. With {A, B}, adding B at the front moves
    // it from 1 to 0 and clears it too, since B may now win over A; adding A at the front changes
    // nothing.
    if (newIndex != oldIndex) PathCache().clear();
}

void FileUtils::AddLuaSearchPath(const std::string& path, bool front) {
    ZebLuaFileUtils::Instance()->AddSearchEntry(path, front);
}

void FileUtils::ClearPathCache() {
    // The script reader keeps a path cache of its own, so both must be cleared for new files to
    // take the place of remembered ones.
    ZebLuaFileUtils::Instance()->ClearPathCache();
    PathCache().clear();
}

}  // namespace ZebFramework
