-- Reached by require("sub.mod"): content key "Assets/Lua/sub/mod.lua".
return { name = "sub.mod" }
