#pragma once
// The framework's settings tables. Their fields are live statics: scripts
// may assign them, and native readers read the current value at the moment
// of use, never a copy. Path values are computed from the engine's folders
// when the tables are first used (Initialize), and not again when scripts
// change GameName afterwards.
#include <string>

namespace ZebFramework {

class ZebConst {
  public:
    static inline std::string Ext = ".vornel";
    static inline std::string GameName = "Lumenvale";
    static inline std::string LuaDir;
    static inline std::string VanduDir;
    static inline std::string ResPath;
    static inline std::string UpdatePath;
    static inline std::string CacheImgPath;
    static inline bool LuaByteMode = false;
    static inline bool GZipCompress = true;
    static inline bool SharedMaterialMode = true;
    static inline std::string ABOutputPath;
    static inline std::string LuaEncodeTempPath;
    static inline bool DataBundleMode = true;
    static inline int m_IsArtBranch = -1;

    static bool LogToEditor() { return true; }
    static bool LogToFile() { return true; }
    static bool EditorMode() { return false; }
    // Whether "<data>/ArtBranch.define" exists; tested once per process.
    static bool IsArtBranch();
    static const char* ShortResPath() { return "Assets/Res"; }
    static const char* ShortLuaPath() { return "Assets/Lua"; }
    static std::string GetWritePath();

    // Computes the path fields from the engine folders, once; later calls do
    // nothing. Reinitialize is for hosts and tests that change the folders.
    static void Initialize();
    static void Reinitialize();
};

class ZebLocalConst {
  public:
    static inline std::string Developer;
};

}  // namespace ZebFramework

namespace ScriptKit {

class AppConst {
  public:
    static constexpr bool DebugMode = false;
    static constexpr bool ExampleMode = false;
    static constexpr bool UpdateMode = false;
    static constexpr bool LuaByteMode = false;
    static constexpr bool LuaBundleMode = false;
    static constexpr int TimerInterval = 1;
    static constexpr const char* AppName = "ScriptKit";
    static constexpr const char* LuaTempDir = "Lua/";
    static constexpr const char* AppPrefix = "ScriptKit_";
    static constexpr const char* ExtName = ".bundle";
    static constexpr const char* AssetDir = "StreamingAssets";
    static constexpr const char* WebUrl = "http://localhost:6688/";

    static inline bool ResBundleMode = false;
    static inline std::string UserId;
    static inline int SocketPort = 0;
    static inline std::string SocketAddress;

    static std::string FrameworkRoot();
};

}  // namespace ScriptKit

class LuaConst {
  public:
    static inline std::string luaDir;
    static inline std::string vanduDir;
    static inline std::string osDir = "Android";
    static inline std::string luaResDir;
    static inline std::string zbsDir;
    static inline bool openLuaSocket = true;
    static inline bool openLuaDebugger = false;
};
