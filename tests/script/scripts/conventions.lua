-- The class conventions of the framework's script surface. Raises on the
-- first broken one; the native test runs it and reports the error.

local function class(path)
    local t = _G
    for part in path:gmatch("[^.]+") do
        t = t[part]
        if t == nil then return nil end
    end
    return t
end

local registered = {
    "View", "Base", "Manager",
    "ScriptKit.Util", "ScriptKit.AppConst", "ScriptKit.LuaHelper", "ScriptKit.ByteBuffer",
    "ScriptKit.LuaBehaviour", "ScriptKit.GameManager", "ScriptKit.LuaManager", "ScriptKit.PanelManager",
    "ScriptKit.SoundManager", "ScriptKit.TimerManager", "ScriptKit.ThreadManager", "ScriptKit.NetworkManager",
    "ScriptKit.NativeManager",
    "ZebFramework.ResourceManager", "ZebFramework.Log", "ZebFramework.ZebConst", "ZebFramework.ZebLocalConst",
    "ZebFramework.SceneManager", "ZebFramework.FileUtils", "ZebFramework.ZebLuaFileUtils",
    "ZebFramework.VersionUpdateManager", "ZebFramework.ZebManager", "ZebFramework.AsyncTask",
}
for _, name in ipairs(registered) do
    assert(class(name), name .. " is not registered")
end

local constructible = {
    "ScriptKit.Util", "ScriptKit.AppConst", "ScriptKit.ByteBuffer", "ZebFramework.ZebConst",
    "ZebFramework.ZebLocalConst", "ZebFramework.ZebLuaFileUtils",
}
for _, name in ipairs(constructible) do
    local object = class(name).New()
    assert(object, name .. ".New made nothing")
    assert(tostring(object):find(name, 1, true), name .. " has no text form: " .. tostring(object))
end

local components = {
    "View", "Base", "Manager", "ScriptKit.LuaBehaviour", "ScriptKit.GameManager", "ScriptKit.LuaManager",
    "ScriptKit.LuaHelper", "ZebFramework.Log", "ZebFramework.FileUtils", "ZebFramework.ZebManager",
    "ZebFramework.ResourceManager",
}
for _, name in ipairs(components) do
    assert(class(name).New == nil, name .. " must not have New")
end

-- Engine objects compare by identity and read as their object.
local host = GameObject.Find("GameManager")
local a, b = host:GetComponent("ScriptKit.LuaManager"), host:GetComponent("LuaManager")
assert(a ~= nil and a == b, "one LuaManager, equal to itself")
assert(tostring(a):find("ScriptKit.LuaManager", 1, true), "component text: " .. tostring(a))
assert(a:GetLuaState().IsStarted, "the host's state is started")

-- Bridges are components: added by their registered names, unbound until bound.
local added = GameObject.New("Added"):AddComponent("ScriptKit.LuaBehaviour")
assert(added.luaName == "Undefine" and added.LuaName == "Undefine", "a fresh bridge is unbound")
added.luaName = "Renamed"
assert(ScriptKit.LuaHelper.GetLuaBehaviour(added.gameObject, "Renamed") == added)

-- On-demand classes are absent until required by their dotted names.
for name in pairs(package.preload) do
    if name:find("^ZebFramework%.") then
        assert(class(name) == nil, name .. " is present before it is required")
        assert(require(name) == class(name), name .. " is not registered by its opener")
    end
end

-- Settings: constants read-only, fields live.
assert(ScriptKit.AppConst.AppName == "ScriptKit")
assert(not pcall(function() ZebFramework.ZebConst.LogToEditor = false end), "LogToEditor is read-only")
assert(ZebFramework.ZebConst.ShortLuaPath == "Assets/Lua")
assert(ZebFramework.Log.ERROR == 3 and ZebFramework.Log.Instance.LogLevel == -1)

-- Util.
local Util = ScriptKit.Util
assert(Util.Uid("hero_12_7") == "7" and Util.Uid("hero") == "hero" and Util.Uid("hero_") == "")
assert(Util.Int(2.5) == 2 and Util.Int(3.5) == 4 and Util.Int("7") == 7, "Int rounds halves to even")
assert(not pcall(Util.Int, 1e12), "Int out of range is an error")
-- The decimal itself, not the nearest float shown as a double.
assert(Util.Float(1.23456) == 1.23 and tostring(Util.Float(1.23456)) == "1.23", "Float gives the rounded decimal")
assert(Util.Float(2.345) == 2.35 and Util.Float(-0.004) == 0 and Util.Float(7) == 7, "Float rounds to 2 places")
assert(Util.md5("") == "d41d8cd98f00b204e9800998ecf8427e")
assert(Util.md5("Main.lua") .. ".vornel" == ZebFramework.FileUtils.Md5Path("Main.lua", ".vornel"))
for _ = 1, 20 do
    local i = Util.Random(0, 3)
    assert(i == 0 or i == 1 or i == 2, "integer Random is [min, max)")
    local f = Util.Random(0.5, 1.5)
    assert(f >= 0.5 and f <= 1.5, "float Random is [min, max]")
end
-- Bounds the integer or float form cannot hold are errors, not a pinned result.
for _, b in ipairs({{0, 2^53}, {0, 2^31 + 10}, {-2^31 - 1, 0}, {0, 1/0}, {0, 0/0}, {0.5, 1e39}}) do
    local ok, e = pcall(Util.Random, b[1], b[2])
    assert(not ok and tostring(e):find("Util.Random", 1, true), "Random(" .. tostring(b[2]) .. ") is an error")
end
assert(Util.Random(2^31 - 2, 2^31 - 1) == 2^31 - 2 and Util.Random(-2^31, -2^31 + 1) == -2^31)
-- A folder is no file.
for _, read in ipairs({Util.md5file, Util.GetFileText}) do
    local ok, e = pcall(read, ".")
    assert(not ok and tostring(e):find("Is a directory", 1, true), "reading a folder is an error")
end
assert(math.abs(Util.GetTime() / 1000 - os.time()) < 5, "GetTime is milliseconds since 1970")
assert(Util.CheckEnvironment() and Util.CheckRuntimeFile())
assert(Util.ExecuteCommand("true") == -1, "ExecuteCommand is off unless the host enables it")
local child = GameObject.New("Child")
child.transform:SetParent(host.transform)
assert(Util.Child(host, "Child") == child and Util.Child(host.transform, "Child") == child)
assert(Util.Peer(child, "Child") == child and Util.Child(host, "Nobody") == nil)

-- ByteBuffer: a writer, then a reader of what it wrote.
local w = ScriptKit.ByteBuffer.New()
w:WriteByte(200) w:WriteShort(65534) w:WriteInt(-5) w:WriteLong(1234567890123)
w:WriteFloat(0.5) w:WriteDouble(-2.25) w:WriteString("héllo") w:WriteBytes("a\0b")
assert(not pcall(w.ReadByte, w), "a writer cannot be read")
local r = ScriptKit.ByteBuffer.New(w:ToBytes())
assert(r:ReadByte() == 200 and r:ReadShort() == 65534 and r:ReadInt() == -5 and r:ReadLong() == 1234567890123)
assert(r:ReadFloat() == 0.5 and r:ReadDouble() == -2.25 and r:ReadString() == "héllo" and r:ReadBytes() == "a\0b")
assert(not pcall(r.ReadByte, r), "reading past the end is an error")
assert(not pcall(r.WriteByte, r, 1), "a reader cannot be written")

ConventionsChecked = true
