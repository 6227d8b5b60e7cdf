#pragma once
// The script host's utility class. This file holds the path helpers and the
// calls into scripts; the rest of the utility API sits beside the script host.
#include <string>

namespace ScriptKit {

class Util {
public:
    // The folder the script host treats as its data folder (with "/").
    static std::string DataPath();
    // Where the content shipped with the application is, as a path or URL.
    static std::string AppContentPath();
    // A URL prefix for loading shipped content.
    static std::string GetRelativePath();
    // Always a usable environment.
    static bool CheckEnvironment() { return true; }
};

}  // namespace ScriptKit
