#pragma once
// The script host's utility class (ScriptKit.Util): paths, calls into
// scripts, conversions, lookups, files and a few device queries. Conversions
// and lookups report bad input as std::runtime_error (a script error); file
// helpers log.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace ScriptKit {

class LuaValue;

class Util {
  public:
    // The folder the script host treats as its data folder (with "/").
    static std::string DataPath();
    // Where the content shipped with the application is, as a path or URL.
    static std::string AppContentPath();
    // A URL prefix for loading shipped content.
    static std::string GetRelativePath();
    // module.func(args...) in the script host's state; its results, or
    // nothing when there is no "LuaManager" or no such function. A script
    // error throws engine::lua::ScriptError.
    static std::optional<std::vector<LuaValue>> CallMethod(const std::string& module, const std::string& func,
                                                           const std::vector<LuaValue>& args);
    static std::optional<std::vector<LuaValue>> CallMethodWithoutModule(const std::string& func,
                                                                        const std::vector<LuaValue>& args);
    // Always a usable environment.
    static bool CheckEnvironment() { return true; }

    // Standard numeric conversion: to the nearest integer, halves to even;
    // a value outside the type throws.
    static std::int32_t Int(double o);
    static std::int64_t Long(double o);
    // To a 32-bit float, rounded to 2 decimal places.
    static double Float(double o);

    // [min, max) for integers, [min, max] for floats; the engine's random source.
    static int Random(int min, int max);
    static float Random(float min, float max);

    // The text after the last "_" (all of it without one).
    static std::string Uid(const std::string& uid);
    // Milliseconds since 1970-01-01 00:00 UTC.
    static std::int64_t GetTime();

    // The object at the relative path under go (Child) or under its parent
    // (Peer); nothing when absent.
    static engine::GameObject* Child(engine::Transform& go, const std::string& subnode);
    static engine::GameObject* Peer(engine::Transform& go, const std::string& subnode);

    // MD5 as 32 lowercase hexadecimal digits; md5file throws when the file
    // cannot be read.
    static std::string md5(const std::string& source);
    static std::string md5file(const std::string& file);

    // Destroys every child object of the transform.
    static void ClearChild(engine::Transform* go);
    // The file's whole text; throws when it cannot be read.
    static std::string GetFileText(const std::string& path);

    // The engine console at information, warning and error severity.
    static void Log(const std::string& str);
    static void LogWarning(const std::string& str);
    static void LogError(const std::string& str);

    // Scripts are bound at run time, so there are no generated files to check.
    static bool CheckRuntimeFile() { return true; }

    // A development aid, off unless the host enables it (zeb run
    // --allow-execute-command). The text is split into words (quotes group
    // words) and run as a program with those arguments, without a shell.
    // Answers the exit code, or -1 when disabled or the program cannot run.
    static int ExecuteCommand(const std::string& command);
    static inline bool executeCommandEnabled = false;

    // Recursive copy (overwriting) and recursive delete; failures are logged
    // to the engine console.
    static void CopyDirectory(const std::string& sourcePath, const std::string& destPath);
    static void DeleteDirectory(const std::string& path);

    // Any network interface besides loopback is up with an address.
    static bool NetAvailable();
    // Reachable through a local area network: on these machines, the same.
    static bool IsWifi() { return NetAvailable(); }
};

}  // namespace ScriptKit
