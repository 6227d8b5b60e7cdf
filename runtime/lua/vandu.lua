-- vandu.lua: the bootstrap of the Lua runtime, run once when the state
-- starts. It defines what native code relies on (see docs/lua-runtime.md):
--   * the value types Vector2, Vector3, Vector4, Quaternion, Color, Rect: each
--     global is the metatable of its values, plain tables with the fields
--     x,y[,z[,w]] / x,y,z,w / r,g,b,a / x,y,width,height;
--   * Beat.Update, Beat.LateUpdate, Beat.FixedUpdate: events the looper calls;
--   * Routine: script routines resumed from Beat.Update.

local sqrt, abs, sin, cos, acos, atan2, min, max = math.sqrt, math.abs, math.sin, math.cos, math.acos, math.atan2,
    math.min, math.max
local setmetatable, rawget, type, format = setmetatable, rawget, type, string.format
local rad2deg, deg2rad = 180 / math.pi, math.pi / 180
local kEpsilon = 1e-5

local function clamp01(t)
    if t < 0 then return 0 elseif t > 1 then return 1 end
    return t
end

-- Makes a value type: `fields` in order, instance methods in the global
-- itself, read-only properties in `getters`, class-wide values (fresh tables
-- each read) in `statics`.
local function ValueType(name, getters, statics)
    local T = {}
    T.__name = name
    T.__index = function(v, k)
        local m = rawget(T, k)
        if m ~= nil then return m end
        local g = getters[k]
        if g ~= nil then return g(v) end
        return nil
    end
    setmetatable(T, {
        __index = function(_, k)
            local s = statics[k]
            if s ~= nil then return s() end
            return nil
        end,
        __call = function(_, ...) return T.New(...) end,
    })
    _G[name] = T
    return T
end

---------------------------------------------------------------- Vector3
local V3getters, V3statics = {}, {}
local Vector3 = ValueType("Vector3", V3getters, V3statics)

local function v3(x, y, z) return setmetatable({ x = x, y = y, z = z }, Vector3) end

function Vector3.New(x, y, z) return v3(x or 0, y or 0, z or 0) end
function Vector3:Set(x, y, z)
    self.x, self.y, self.z = x or 0, y or 0, z or 0
    return self
end
function Vector3:Get() return self.x, self.y, self.z end
function Vector3:Clone() return v3(self.x, self.y, self.z) end
function Vector3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function Vector3.Cross(a, b) return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function Vector3.SqrMagnitude(v) return v.x * v.x + v.y * v.y + v.z * v.z end
function Vector3.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
-- A normalised copy (the zero vector for tiny vectors).
function Vector3.Normalize(v)
    local m = Vector3.Magnitude(v)
    if m > kEpsilon then return v3(v.x / m, v.y / m, v.z / m) end
    return v3(0, 0, 0)
end
-- Normalises in place.
function Vector3:SetNormalize()
    local n = Vector3.Normalize(self)
    self.x, self.y, self.z = n.x, n.y, n.z
    return self
end
function Vector3.Distance(a, b)
    local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
    return sqrt(dx * dx + dy * dy + dz * dz)
end
function Vector3.Lerp(a, b, t)
    t = clamp01(t)
    return v3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end
function Vector3.LerpUnclamped(a, b, t) return v3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t) end
function Vector3.Scale(a, b) return v3(a.x * b.x, a.y * b.y, a.z * b.z) end
function Vector3.Min(a, b) return v3(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function Vector3.Max(a, b) return v3(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function Vector3.Angle(a, b)
    local d = Vector3.Magnitude(a) * Vector3.Magnitude(b)
    if d < 1e-15 then return 0 end
    return acos(max(-1, min(1, Vector3.Dot(a, b) / d))) * rad2deg
end
function Vector3.Project(v, onNormal)
    local sq = Vector3.SqrMagnitude(onNormal)
    if sq < 1e-15 then return v3(0, 0, 0) end
    local d = Vector3.Dot(v, onNormal) / sq
    return v3(onNormal.x * d, onNormal.y * d, onNormal.z * d)
end
function Vector3.MoveTowards(a, b, maxDelta)
    local dx, dy, dz = b.x - a.x, b.y - a.y, b.z - a.z
    local d = sqrt(dx * dx + dy * dy + dz * dz)
    if d <= maxDelta or d < 1e-15 then return v3(b.x, b.y, b.z) end
    return v3(a.x + dx / d * maxDelta, a.y + dy / d * maxDelta, a.z + dz / d * maxDelta)
end
-- A copy no longer than maxLength.
function Vector3.ClampMagnitude(v, maxLength)
    local sq = Vector3.SqrMagnitude(v)
    if sq <= maxLength * maxLength then return v3(v.x, v.y, v.z) end
    local k = maxLength / sqrt(sq)
    return v3(v.x * k, v.y * k, v.z * k)
end
-- Degrees from `from` to `to`, negative when turning clockwise about `axis`.
function Vector3.SignedAngle(from, to, axis)
    local a = Vector3.Angle(from, to)
    if Vector3.Dot(axis, Vector3.Cross(from, to)) < 0 then return -a end
    return a
end
function Vector3.ProjectOnPlane(v, planeNormal)
    local p = Vector3.Project(v, planeNormal)
    return v3(v.x - p.x, v.y - p.y, v.z - p.z)
end
function Vector3.Reflect(inDirection, inNormal)
    local k = -2 * Vector3.Dot(inNormal, inDirection)
    return v3(inDirection.x + k * inNormal.x, inDirection.y + k * inNormal.y, inDirection.z + k * inNormal.z)
end
-- Eases toward target like a critically damped spring. currentVelocity is
-- updated in place (and returned second); deltaTime defaults to
-- Time.deltaTime.
function Vector3.SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime)
    deltaTime = deltaTime or (Time and Time.deltaTime)
    assert(type(deltaTime) == "number", "Vector3.SmoothDamp needs a deltaTime")
    if deltaTime <= 0 then return v3(current.x, current.y, current.z), currentVelocity end
    smoothTime = max(1e-4, smoothTime)
    local omega = 2 / smoothTime
    local x = omega * deltaTime
    local decay = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x)
    local change = Vector3.ClampMagnitude(current - target, (maxSpeed or math.huge) * smoothTime)
    local goal = current - change
    local temp = (currentVelocity + change * omega) * deltaTime
    local vel = (currentVelocity - temp * omega) * decay
    local out = goal + (change + temp) * decay
    if Vector3.Dot(target - current, out - target) > 0 then
        out, vel = v3(target.x, target.y, target.z), v3(0, 0, 0)
    end
    currentVelocity.x, currentVelocity.y, currentVelocity.z = vel.x, vel.y, vel.z
    return out, currentVelocity
end

V3getters.magnitude = Vector3.Magnitude
V3getters.sqrMagnitude = Vector3.SqrMagnitude
V3getters.normalized = Vector3.Normalize
V3statics.zero = function() return v3(0, 0, 0) end
V3statics.one = function() return v3(1, 1, 1) end
V3statics.up = function() return v3(0, 1, 0) end
V3statics.down = function() return v3(0, -1, 0) end
V3statics.left = function() return v3(-1, 0, 0) end
V3statics.right = function() return v3(1, 0, 0) end
V3statics.forward = function() return v3(0, 0, 1) end
V3statics.back = function() return v3(0, 0, -1) end

Vector3.__add = function(a, b) return v3(a.x + b.x, a.y + b.y, a.z + b.z) end
Vector3.__sub = function(a, b) return v3(a.x - b.x, a.y - b.y, a.z - b.z) end
Vector3.__mul = function(a, b)
    if type(a) == "number" then return v3(b.x * a, b.y * a, b.z * a) end
    if type(b) == "number" then return v3(a.x * b, a.y * b, a.z * b) end
    return v3(a.x * b.x, a.y * b.y, a.z * b.z)
end
Vector3.__div = function(a, d) return v3(a.x / d, a.y / d, a.z / d) end
Vector3.__unm = function(a) return v3(-a.x, -a.y, -a.z) end
-- Approximate, as engines compare vectors.
Vector3.__eq = function(a, b)
    local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
    return dx * dx + dy * dy + dz * dz < kEpsilon * kEpsilon
end
Vector3.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

---------------------------------------------------------------- Vector2
local V2getters, V2statics = {}, {}
local Vector2 = ValueType("Vector2", V2getters, V2statics)

local function v2(x, y) return setmetatable({ x = x, y = y }, Vector2) end

function Vector2.New(x, y) return v2(x or 0, y or 0) end
function Vector2:Set(x, y)
    self.x, self.y = x or 0, y or 0
    return self
end
function Vector2:Get() return self.x, self.y end
function Vector2:Clone() return v2(self.x, self.y) end
function Vector2.Dot(a, b) return a.x * b.x + a.y * b.y end
function Vector2.SqrMagnitude(v) return v.x * v.x + v.y * v.y end
function Vector2.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y) end
function Vector2.Normalize(v)
    local m = Vector2.Magnitude(v)
    if m > kEpsilon then return v2(v.x / m, v.y / m) end
    return v2(0, 0)
end
function Vector2:SetNormalize()
    local n = Vector2.Normalize(self)
    self.x, self.y = n.x, n.y
    return self
end
function Vector2.Distance(a, b)
    local dx, dy = a.x - b.x, a.y - b.y
    return sqrt(dx * dx + dy * dy)
end
function Vector2.Lerp(a, b, t)
    t = clamp01(t)
    return v2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)
end
function Vector2.Scale(a, b) return v2(a.x * b.x, a.y * b.y) end
function Vector2.Angle(a, b)
    local d = Vector2.Magnitude(a) * Vector2.Magnitude(b)
    if d < 1e-15 then return 0 end
    return acos(max(-1, min(1, Vector2.Dot(a, b) / d))) * rad2deg
end
-- Degrees, positive counter-clockwise.
function Vector2.SignedAngle(from, to)
    local a = Vector2.Angle(from, to)
    if from.x * to.y - from.y * to.x < 0 then return -a end
    return a
end
function Vector2.LerpUnclamped(a, b, t) return v2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function Vector2.Min(a, b) return v2(min(a.x, b.x), min(a.y, b.y)) end
function Vector2.Max(a, b) return v2(max(a.x, b.x), max(a.y, b.y)) end
function Vector2.MoveTowards(a, b, maxDelta)
    local dx, dy = b.x - a.x, b.y - a.y
    local d = sqrt(dx * dx + dy * dy)
    if d <= maxDelta or d < 1e-15 then return v2(b.x, b.y) end
    return v2(a.x + dx / d * maxDelta, a.y + dy / d * maxDelta)
end
function Vector2.ClampMagnitude(v, maxLength)
    local sq = Vector2.SqrMagnitude(v)
    if sq <= maxLength * maxLength then return v2(v.x, v.y) end
    local k = maxLength / sqrt(sq)
    return v2(v.x * k, v.y * k)
end
function Vector2.Reflect(inDirection, inNormal)
    local k = -2 * Vector2.Dot(inNormal, inDirection)
    return v2(inDirection.x + k * inNormal.x, inDirection.y + k * inNormal.y)
end
-- Turned 90 degrees counter-clockwise.
function Vector2.Perpendicular(v) return v2(-v.y, v.x) end

V2getters.magnitude = Vector2.Magnitude
V2getters.sqrMagnitude = Vector2.SqrMagnitude
V2getters.normalized = Vector2.Normalize
V2statics.zero = function() return v2(0, 0) end
V2statics.one = function() return v2(1, 1) end
V2statics.up = function() return v2(0, 1) end
V2statics.down = function() return v2(0, -1) end
V2statics.left = function() return v2(-1, 0) end
V2statics.right = function() return v2(1, 0) end

Vector2.__add = function(a, b) return v2(a.x + b.x, a.y + b.y) end
Vector2.__sub = function(a, b) return v2(a.x - b.x, a.y - b.y) end
Vector2.__mul = function(a, b)
    if type(a) == "number" then return v2(b.x * a, b.y * a) end
    if type(b) == "number" then return v2(a.x * b, a.y * b) end
    return v2(a.x * b.x, a.y * b.y)
end
Vector2.__div = function(a, d) return v2(a.x / d, a.y / d) end
Vector2.__unm = function(a) return v2(-a.x, -a.y) end
Vector2.__eq = function(a, b)
    local dx, dy = a.x - b.x, a.y - b.y
    return dx * dx + dy * dy < kEpsilon * kEpsilon
end
Vector2.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

---------------------------------------------------------------- Vector4
local V4getters, V4statics = {}, {}
local Vector4 = ValueType("Vector4", V4getters, V4statics)

local function v4(x, y, z, w) return setmetatable({ x = x, y = y, z = z, w = w }, Vector4) end

function Vector4.New(x, y, z, w) return v4(x or 0, y or 0, z or 0, w or 0) end
function Vector4:Set(x, y, z, w)
    self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 0
    return self
end
function Vector4:Get() return self.x, self.y, self.z, self.w end
function Vector4:Clone() return v4(self.x, self.y, self.z, self.w) end
function Vector4.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Vector4.SqrMagnitude(v) return Vector4.Dot(v, v) end
function Vector4.Magnitude(v) return sqrt(Vector4.Dot(v, v)) end
function Vector4.Normalize(v)
    local m = Vector4.Magnitude(v)
    if m > kEpsilon then return v4(v.x / m, v.y / m, v.z / m, v.w / m) end
    return v4(0, 0, 0, 0)
end
function Vector4.Distance(a, b) return Vector4.Magnitude(a - b) end
function Vector4.LerpUnclamped(a, b, t)
    return v4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
end
function Vector4.Lerp(a, b, t) return Vector4.LerpUnclamped(a, b, clamp01(t)) end
function Vector4:SetNormalize()
    local n = Vector4.Normalize(self)
    self.x, self.y, self.z, self.w = n.x, n.y, n.z, n.w
    return self
end
function Vector4.Scale(a, b) return v4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w) end
function Vector4.Min(a, b) return v4(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z), min(a.w, b.w)) end
function Vector4.Max(a, b) return v4(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z), max(a.w, b.w)) end
function Vector4.Project(a, b)
    local sq = Vector4.Dot(b, b)
    if sq < 1e-15 then return v4(0, 0, 0, 0) end
    return b * (Vector4.Dot(a, b) / sq)
end
function Vector4.MoveTowards(a, b, maxDelta)
    local d = b - a
    local m = Vector4.Magnitude(d)
    if m <= maxDelta or m < 1e-15 then return v4(b.x, b.y, b.z, b.w) end
    return a + d * (maxDelta / m)
end

V4getters.magnitude = Vector4.Magnitude
V4getters.sqrMagnitude = Vector4.SqrMagnitude
V4getters.normalized = Vector4.Normalize
V4statics.zero = function() return v4(0, 0, 0, 0) end
V4statics.one = function() return v4(1, 1, 1, 1) end

Vector4.__add = function(a, b) return v4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
Vector4.__sub = function(a, b) return v4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
Vector4.__mul = function(a, b)
    if type(a) == "number" then a, b = b, a end
    return v4(a.x * b, a.y * b, a.z * b, a.w * b)
end
Vector4.__div = function(a, d) return v4(a.x / d, a.y / d, a.z / d, a.w / d) end
Vector4.__unm = function(a) return v4(-a.x, -a.y, -a.z, -a.w) end
Vector4.__eq = function(a, b) return Vector4.SqrMagnitude(a - b) < kEpsilon * kEpsilon end
Vector4.__tostring = function(v) return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w) end

---------------------------------------------------------------- Quaternion
local Qgetters, Qstatics = {}, {}
local Quaternion = ValueType("Quaternion", Qgetters, Qstatics)

local function quat(x, y, z, w) return setmetatable({ x = x, y = y, z = z, w = w }, Quaternion) end

function Quaternion.New(x, y, z, w) return quat(x or 0, y or 0, z or 0, w or 1) end
function Quaternion:Set(x, y, z, w)
    self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1
    return self
end
function Quaternion:Clone() return quat(self.x, self.y, self.z, self.w) end
function Quaternion.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
-- Degrees about z, then x, then y, as engines apply Euler angles.
function Quaternion.Euler(x, y, z)
    if type(x) == "table" then x, y, z = x.x, x.y, x.z end
    x, y, z = x * deg2rad * 0.5, y * deg2rad * 0.5, z * deg2rad * 0.5
    local sx, cx, sy, cy, sz, cz = sin(x), cos(x), sin(y), cos(y), sin(z), cos(z)
    return quat(cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
        cy * cx * cz + sy * sx * sz)
end
function Quaternion.AngleAxis(angle, axis)
    local n = Vector3.Normalize(axis)
    local h = angle * deg2rad * 0.5
    local s = sin(h)
    return quat(n.x * s, n.y * s, n.z * s, cos(h))
end
function Quaternion.Inverse(q)
    local d = Quaternion.Dot(q, q)
    if d < 1e-15 then return quat(0, 0, 0, 1) end
    return quat(-q.x / d, -q.y / d, -q.z / d, q.w / d)
end
function Quaternion.Normalize(q)
    local m = sqrt(Quaternion.Dot(q, q))
    if m < 1e-15 then return quat(0, 0, 0, 1) end
    return quat(q.x / m, q.y / m, q.z / m, q.w / m)
end
function Quaternion.Angle(a, b)
    local d = min(abs(Quaternion.Dot(a, b)), 1)
    if d > 1 - 1e-6 then return 0 end
    return acos(d) * 2 * rad2deg
end
function Quaternion.SlerpUnclamped(a, b, t)
    local d = Quaternion.Dot(a, b)
    local bx, by, bz, bw = b.x, b.y, b.z, b.w
    if d < 0 then d, bx, by, bz, bw = -d, -bx, -by, -bz, -bw end
    local ka, kb
    if d > 0.9995 then
        ka, kb = 1 - t, t
    else
        local theta = acos(d)
        local s = sin(theta)
        ka, kb = sin((1 - t) * theta) / s, sin(t * theta) / s
    end
    return Quaternion.Normalize(quat(a.x * ka + bx * kb, a.y * ka + by * kb, a.z * ka + bz * kb, a.w * ka + bw * kb))
end
function Quaternion.Slerp(a, b, t) return Quaternion.SlerpUnclamped(a, b, clamp01(t)) end
-- Component-wise along the shorter way, normalised.
function Quaternion.LerpUnclamped(a, b, t)
    local k = Quaternion.Dot(a, b) < 0 and -1 or 1
    return Quaternion.Normalize(quat(a.x + (k * b.x - a.x) * t, a.y + (k * b.y - a.y) * t, a.z + (k * b.z - a.z) * t,
        a.w + (k * b.w - a.w) * t))
end
function Quaternion.Lerp(a, b, t) return Quaternion.LerpUnclamped(a, b, clamp01(t)) end
-- From `from` toward `to` by at most maxDegrees.
function Quaternion.RotateTowards(from, to, maxDegrees)
    local angle = Quaternion.Angle(from, to)
    if angle == 0 then return quat(to.x, to.y, to.z, to.w) end
    return Quaternion.SlerpUnclamped(from, to, min(1, maxDegrees / angle))
end
-- The angle in degrees and the unit axis.
function Quaternion.ToAngleAxis(q)
    q = Quaternion.Normalize(q)
    local w = max(-1, min(1, q.w))
    local s = sqrt(1 - w * w)
    if s < 1e-6 then return 0, v3(1, 0, 0) end
    return 2 * acos(w) * rad2deg, v3(q.x / s, q.y / s, q.z / s)
end
-- The rotation whose columns are the unit axes r, u, f (images of x, y, z).
local function fromAxes(r, u, f)
    local m00, m01, m02, m10, m11, m12, m20, m21, m22 = r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z
    local trace = m00 + m11 + m22
    if trace > 0 then
        local s = 0.5 / sqrt(trace + 1)
        return quat((m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25 / s)
    elseif m00 > m11 and m00 > m22 then
        local s = 2 * sqrt(1 + m00 - m11 - m22)
        return quat(0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s)
    elseif m11 > m22 then
        local s = 2 * sqrt(1 + m11 - m00 - m22)
        return quat((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s)
    end
    local s = 2 * sqrt(1 + m22 - m00 - m11)
    return quat((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s)
end
-- The shortest rotation that turns `from` into the direction of `to`.
function Quaternion.FromToRotation(from, to)
    local a, b = Vector3.Normalize(from), Vector3.Normalize(to)
    local d = Vector3.Dot(a, b)
    if d >= 1 - 1e-6 then return quat(0, 0, 0, 1) end
    if d <= -1 + 1e-6 then
        local axis = Vector3.Cross(v3(1, 0, 0), a)
        if Vector3.SqrMagnitude(axis) < 1e-6 then axis = Vector3.Cross(v3(0, 1, 0), a) end
        return Quaternion.AngleAxis(180, axis)
    end
    local c = Vector3.Cross(a, b)
    local s = sqrt((1 + d) * 2)
    return quat(c.x / s, c.y / s, c.z / s, s / 2)
end
-- The rotation that points +z along forward with +y as close to up as it
-- can (up defaults to Vector3.up), as Transform.LookAt turns.
function Quaternion.LookRotation(forward, up)
    local f = Vector3.Normalize(forward)
    if Vector3.SqrMagnitude(f) == 0 then return quat(0, 0, 0, 1) end
    local r = Vector3.Cross(up or v3(0, 1, 0), f)
    if Vector3.SqrMagnitude(r) < 1e-12 then return Quaternion.FromToRotation(v3(0, 0, 1), f) end
    r = Vector3.Normalize(r)
    return fromAxes(r, Vector3.Cross(f, r), f)
end
-- Euler angles in degrees (0..360), z then x then y.
function Quaternion.ToEulerAngles(q)
    local x, y, z, w = q.x, q.y, q.z, q.w
    local sinx = 2 * (w * x - y * z)
    local ex
    if abs(sinx) >= 1 then ex = (sinx > 0 and 1 or -1) * math.pi / 2 else ex = math.asin(sinx) end
    local ey = atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y))
    local ez = atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z))
    local function wrap(a)
        a = a * rad2deg % 360
        if a > 360 - 1e-4 then a = 0 end
        return a
    end
    return v3(wrap(ex), wrap(ey), wrap(ez))
end
-- Rotates a vector.
function Quaternion.MulVec3(q, v)
    local x2, y2, z2 = q.x * 2, q.y * 2, q.z * 2
    local xx, yy, zz = q.x * x2, q.y * y2, q.z * z2
    local xy, xz, yz = q.x * y2, q.x * z2, q.y * z2
    local wx, wy, wz = q.w * x2, q.w * y2, q.w * z2
    return v3((1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
        (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
        (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z)
end

Qgetters.eulerAngles = Quaternion.ToEulerAngles
Qgetters.normalized = Quaternion.Normalize
Qstatics.identity = function() return quat(0, 0, 0, 1) end

Quaternion.__mul = function(a, b)
    if getmetatable(b) == Vector3 then return Quaternion.MulVec3(a, b) end
    return quat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end
Quaternion.__unm = function(q) return quat(-q.x, -q.y, -q.z, -q.w) end
Quaternion.__eq = function(a, b) return Quaternion.Dot(a, b) > 1 - 1e-6 end
Quaternion.__tostring = function(q) return format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end

---------------------------------------------------------------- Color
local Cgetters, Cstatics = {}, {}
local Color = ValueType("Color", Cgetters, Cstatics)

local function color(r, g, b, a) return setmetatable({ r = r, g = g, b = b, a = a }, Color) end

function Color.New(r, g, b, a) return color(r or 0, g or 0, b or 0, a or 1) end
function Color:Set(r, g, b, a)
    self.r, self.g, self.b, self.a = r or 0, g or 0, b or 0, a or 1
    return self
end
function Color:Get() return self.r, self.g, self.b, self.a end
function Color:Clone() return color(self.r, self.g, self.b, self.a) end
function Color.LerpUnclamped(a, b, t)
    return color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
end
function Color.Lerp(a, b, t) return Color.LerpUnclamped(a, b, clamp01(t)) end
-- Hue, saturation and value in 0..1 (alpha 1).
function Color.HSVToRGB(h, s, v)
    h = (h % 1) * 6
    local i = math.floor(h)
    local f = h - i
    local p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    if i == 0 then return color(v, t, p, 1) elseif i == 1 then return color(q, v, p, 1)
    elseif i == 2 then return color(p, v, t, 1) elseif i == 3 then return color(p, q, v, 1)
    elseif i == 4 then return color(t, p, v, 1) end
    return color(v, p, q, 1)
end
-- Answers h, s, v in 0..1.
function Color.RGBToHSV(c)
    local hi, lo = max(c.r, c.g, c.b), min(c.r, c.g, c.b)
    local d = hi - lo
    local h = 0
    if d > 0 then
        if hi == c.r then h = ((c.g - c.b) / d) % 6
        elseif hi == c.g then h = (c.b - c.r) / d + 2
        else h = (c.r - c.g) / d + 4 end
        h = h / 6
    end
    return h, hi > 0 and d / hi or 0, hi
end

Cgetters.grayscale = function(c) return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b end
Cgetters.maxColorComponent = function(c) return max(c.r, c.g, c.b) end
local named = {
    white = { 1, 1, 1, 1 }, black = { 0, 0, 0, 1 }, red = { 1, 0, 0, 1 }, green = { 0, 1, 0, 1 },
    blue = { 0, 0, 1, 1 }, yellow = { 1, 0.92156863, 0.015686275, 1 }, cyan = { 0, 1, 1, 1 },
    magenta = { 1, 0, 1, 1 }, gray = { 0.5, 0.5, 0.5, 1 }, grey = { 0.5, 0.5, 0.5, 1 }, clear = { 0, 0, 0, 0 },
}
for name, c in pairs(named) do
    Cstatics[name] = function() return color(c[1], c[2], c[3], c[4]) end
end

Color.__add = function(a, b) return color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a) end
Color.__sub = function(a, b) return color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a) end
Color.__mul = function(a, b)
    if type(a) == "number" then return color(b.r * a, b.g * a, b.b * a, b.a * a) end
    if type(b) == "number" then return color(a.r * b, a.g * b, a.b * b, a.a * b) end
    return color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a)
end
Color.__div = function(a, d) return color(a.r / d, a.g / d, a.b / d, a.a / d) end
Color.__eq = function(a, b)
    return abs(a.r - b.r) < kEpsilon and abs(a.g - b.g) < kEpsilon and abs(a.b - b.b) < kEpsilon and
        abs(a.a - b.a) < kEpsilon
end
Color.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

---------------------------------------------------------------- Rect
local Rgetters, Rstatics = {}, {}
local Rect = ValueType("Rect", Rgetters, Rstatics)

local function rect(x, y, w, h) return setmetatable({ x = x, y = y, width = w, height = h }, Rect) end

function Rect.New(x, y, width, height) return rect(x or 0, y or 0, width or 0, height or 0) end
function Rect:Clone() return rect(self.x, self.y, self.width, self.height) end
function Rect:Set(x, y, width, height)
    self.x, self.y, self.width, self.height = x or 0, y or 0, width or 0, height or 0
    return self
end
function Rect.MinMaxRect(xmin, ymin, xmax, ymax) return rect(xmin, ymin, xmax - xmin, ymax - ymin) end
-- Half-open: the right and top edges are outside.
function Rect:Contains(p) return p.x >= self.x and p.x < self.x + self.width and p.y >= self.y and p.y < self.y + self.height end
function Rect:Overlaps(o)
    return o.x < self.x + self.width and o.x + o.width > self.x and o.y < self.y + self.height and
        o.y + o.height > self.y
end

Rgetters.xMin = function(r) return r.x end
Rgetters.yMin = function(r) return r.y end
Rgetters.xMax = function(r) return r.x + r.width end
Rgetters.yMax = function(r) return r.y + r.height end
Rgetters.center = function(r) return v2(r.x + r.width / 2, r.y + r.height / 2) end
Rgetters.size = function(r) return v2(r.width, r.height) end
Rgetters.position = function(r) return v2(r.x, r.y) end
Rgetters.min = function(r) return v2(r.x, r.y) end
Rgetters.max = function(r) return v2(r.x + r.width, r.y + r.height) end
Rstatics.zero = function() return rect(0, 0, 0, 0) end

Rect.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.width == b.width and a.height == b.height end
Rect.__tostring = function(r) return format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height) end

---------------------------------------------------------------- events
local report = Runtime and Runtime.ReportError or function(message) print(message) end

local function onError(e) return { message = tostring(e), traceback = debug.traceback("", 2) } end

-- A list of handlers called in order. Handlers removed during a dispatch are
-- not called; handlers added during a dispatch wait for the next one. An
-- error in one handler is reported and the others still run.
local Event = {}
Event.__index = Event

function Event.New(name) return setmetatable({ name = name, list = {}, count = 0, depth = 0, dirty = false }, Event) end

-- fn(...) or fn(obj, ...) when obj is given.
function Event:Add(fn, obj)
    assert(type(fn) == "function", "Beat: Add needs a function")
    self.count = self.count + 1
    self.list[self.count] = { fn = fn, obj = obj }
end

function Event:Remove(fn, obj)
    local list = self.list
    for i = 1, self.count do
        local h = list[i]
        if h and not h.removed and h.fn == fn and h.obj == obj then
            h.removed = true
            self.dirty = true
            break
        end
    end
    if self.depth == 0 then self:Compact() end
end

function Event:Clear()
    for i = 1, self.count do self.list[i].removed = true end
    self.dirty = true
    if self.depth == 0 then self:Compact() end
end

function Event:Compact()
    if not self.dirty then return end
    local list, n = self.list, 0
    for i = 1, self.count do
        local h = list[i]
        list[i] = nil
        if not h.removed then
            n = n + 1
            list[n] = h
        end
    end
    self.count, self.dirty = n, false
end

function Event:__call(...)
    local list, last = self.list, self.count
    if last == 0 then return end -- most frames of most events
    self.depth = self.depth + 1
    for i = 1, last do
        local h = list[i]
        if not h.removed then
            local ok, err
            if h.obj ~= nil then ok, err = xpcall(h.fn, onError, h.obj, ...) else ok, err = xpcall(h.fn, onError, ...) end
            if not ok then report(self.name .. ": " .. err.message, err.traceback) end
        end
    end
    self.depth = self.depth - 1
    if self.depth == 0 then self:Compact() end
end

Event.__tostring = function(e) return "Event " .. e.name end

Beat = {
    Update = Event.New("Beat.Update"),
    LateUpdate = Event.New("Beat.LateUpdate"),
    FixedUpdate = Event.New("Beat.FixedUpdate"),
    Event = Event,
}

---------------------------------------------------------------- routines
-- Routine.Start(fn, ...) runs fn as a coroutine at once, up to its first
-- wait, and answers a handle. Inside it, Routine.Wait(seconds) resumes after
-- that much game time, Routine.Frames(n) after n frames (plain
-- coroutine.yield() is one frame). Routine.Stop(handle) ends it. Routines are
-- resumed from Beat.Update; an error in one is reported and ends only it.
local running = {}  -- handles in start order
local byThread = setmetatable({}, { __mode = "k" })

Routine = {}

-- Frame waits end at a frame number: counted from the frame the wait began
-- in, whether that frame's Beat.Update has run yet or not (so "Main" waits
-- alike when it runs before the frame's update or after it). Without the
-- engine's Time, each Beat.Update counts one frame.
local function frameNow()
    local time = rawget(_G, "Time")
    return time and time.frameCount
end

local function waitFrames(r, n)
    local now = frameNow()
    r.frames, r.wakeFrame, r.seconds = n, now and now + n, nil
end

local function finish(r)
    r.done = true
    byThread[r.co] = nil
end

local function resume(r, ...)
    waitFrames(r, 1)  -- a plain coroutine.yield() is one frame
    local ok, err = coroutine.resume(r.co, ...)
    if not ok then
        report("Routine: " .. tostring(err), debug.traceback(r.co))
        finish(r)
    elseif coroutine.status(r.co) == "dead" then
        finish(r)
    end
end

function Routine.Start(fn, ...)
    assert(type(fn) == "function", "Routine.Start needs a function")
    local r = { co = coroutine.create(fn), done = false }
    byThread[r.co] = r
    resume(r, ...)
    if not r.done then running[#running + 1] = r end
    return r
end

local function current(what)
    local r = byThread[coroutine.running() or false]
    if not r then error("Routine." .. what .. " must be called inside a routine", 3) end
    return r
end

function Routine.Wait(seconds)
    local r = current("Wait")
    r.seconds, r.elapsed, r.frames, r.wakeFrame = seconds or 0, 0, nil, nil
    coroutine.yield()
end

function Routine.Frames(n)
    waitFrames(current("Frames"), n or 1)
    coroutine.yield()
end

function Routine.Stop(r)
    if type(r) == "table" and r.co then finish(r) end
end

function Routine.IsRunning(r) return type(r) == "table" and r.co ~= nil and not r.done end

-- Accumulated time carries a small tolerance so 10 frames of 0.1 s make 1 s.
local function due(r, dt, now)
    if r.seconds then
        r.elapsed = r.elapsed + dt
        return r.elapsed + 1e-6 >= r.seconds
    end
    if now and r.wakeFrame then return now >= r.wakeFrame end
    r.frames = (r.frames or 1) - 1
    return r.frames <= 0
end

local function tick(dt)
    local n, now = #running, frameNow()
    for i = 1, n do
        local r = running[i]
        if not r.done and due(r, dt, now) then resume(r) end
    end
    -- Keep routines started during this tick (appended after n).
    local kept = {}
    for i = 1, #running do
        if not running[i].done then kept[#kept + 1] = running[i] end
    end
    running = kept
end

Beat.Update:Add(tick)
