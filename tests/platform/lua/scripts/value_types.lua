-- Operations of the bootstrap's value types.
local function near(a, b) return math.abs(a - b) < 1e-4 end

local v = Vector3.New(1, 2, 3)
assert(v + Vector3.one == Vector3.New(2, 3, 4))
assert(v - v == Vector3.zero)
assert(v * 2 == Vector3.New(2, 4, 6) and 2 * v == v * 2)
assert(v / 2 == Vector3.New(0.5, 1, 1.5))
assert(-v == Vector3.New(-1, -2, -3))
assert(tostring(v) == "(1.00, 2.00, 3.00)")
assert(Vector3.Dot(v, Vector3.up) == 2)
assert(Vector3.Cross(Vector3.right, Vector3.up) == Vector3.forward)
assert(near(Vector3.New(3, 4, 0):Magnitude(), 5) and near(Vector3.New(3, 4, 0).magnitude, 5))
assert(Vector3.New(0, 0, 9):Normalize() == Vector3.forward and Vector3.zero:Normalize() == Vector3.zero)
assert(near(Vector3.Distance(Vector3.zero, Vector3.New(0, 3, 4)), 5))
assert(Vector3.Lerp(Vector3.zero, Vector3.New(10, 0, 0), 0.25) == Vector3.New(2.5, 0, 0))
assert(Vector3.Lerp(Vector3.zero, Vector3.one, 2) == Vector3.one)
local zero = Vector3.zero
zero.x = 5
assert(Vector3.zero.x == 0, "class-wide values are fresh copies")

local w = Vector2.New(3, 4)
assert(w.magnitude == 5 and w + Vector2.one == Vector2.New(4, 5) and Vector2.Dot(w, Vector2.right) == 3)
assert(Vector4.New(1, 2, 3, 4) * 2 == Vector4.New(2, 4, 6, 8) and Vector4.one.w == 1)

local q = Quaternion.Euler(0, 90, 0)
assert(q * Vector3.forward == Vector3.right)
assert(Quaternion.Euler(90, 0, 0) * Vector3.up == Vector3.forward)
assert(Quaternion.identity * v == v)
assert((q * Quaternion.Inverse(q)) == Quaternion.identity)
local e = Quaternion.Euler(10, 20, 30).eulerAngles
assert(near(e.x, 10) and near(e.y, 20) and near(e.z, 30))
assert(near(Quaternion.Angle(Quaternion.identity, q), 90))

local c = Color.New(1, 0.5, 0)
assert(c.a == 1 and Color.red + Color.green == Color.New(1, 1, 0, 2))
assert(Color.white * 0.5 == Color.New(0.5, 0.5, 0.5, 0.5) and Color.clear.a == 0)
assert(tostring(Color.black) == "RGBA(0.000, 0.000, 0.000, 1.000)")

local r = Rect.New(0, 0, 10, 5)
assert(r:Contains(Vector2.New(9.9, 4.9)) and not r:Contains(Vector2.New(10, 0)))
assert(r.xMax == 10 and r.center == Vector2.New(5, 2.5))
-- Vector operations beyond the arithmetic.
assert(Vector3.ClampMagnitude(Vector3.New(0, 3, 4), 1) == Vector3.New(0, 0.6, 0.8))
assert(Vector3.ClampMagnitude(Vector3.one, 5) == Vector3.one)
assert(near(Vector3.SignedAngle(Vector3.forward, Vector3.right, Vector3.up), 90))
assert(near(Vector3.SignedAngle(Vector3.right, Vector3.forward, Vector3.up), -90))
assert(Vector3.ProjectOnPlane(Vector3.New(1, 2, 3), Vector3.up) == Vector3.New(1, 0, 3))
assert(Vector3.Reflect(Vector3.New(1, -1, 0), Vector3.up) == Vector3.New(1, 1, 0))
assert(Vector3.MoveTowards(Vector3.zero, Vector3.New(10, 0, 0), 3) == Vector3.New(3, 0, 0))
assert(near(Vector3.Angle(Vector3.up, Vector3.New(1, 1, 0)), 45))
local vel, pos = Vector3.zero, Vector3.zero
for _ = 1, 200 do pos = Vector3.SmoothDamp(pos, Vector3.New(10, 0, 0), vel, 0.3, nil, 0.02) end
assert(pos == Vector3.New(10, 0, 0) and vel.magnitude < 1e-3, tostring(pos))
local p1 = Vector3.SmoothDamp(Vector3.zero, Vector3.New(10, 0, 0), Vector3.zero, 0.3, 1, 0.02)
assert(p1.x > 0 and p1.x <= 0.02 + 1e-6, "maxSpeed bounds the step")
assert(Vector2.MoveTowards(Vector2.zero, Vector2.New(0, 10), 4) == Vector2.New(0, 4))
assert(near(Vector2.SignedAngle(Vector2.right, Vector2.up), 90) and near(Vector2.SignedAngle(Vector2.up, Vector2.right), -90))
assert(Vector2.Perpendicular(Vector2.right) == Vector2.up and Vector2.Reflect(Vector2.New(1, -1), Vector2.up) == Vector2.one)
assert(Vector2.ClampMagnitude(Vector2.New(3, 4), 2.5) == Vector2.New(1.5, 2))
assert(Vector4.MoveTowards(Vector4.zero, Vector4.New(0, 0, 0, 8), 2) == Vector4.New(0, 0, 0, 2))
assert(Vector4.Scale(Vector4.one * 2, Vector4.New(1, 2, 3, 4)) == Vector4.New(2, 4, 6, 8))

-- Rotations: the usual constructors agree with each other.
local look = Quaternion.LookRotation(Vector3.New(1, 0, 1))
assert(look * Vector3.forward == Vector3.New(1, 0, 1).normalized and look == Quaternion.Euler(0, 45, 0))
assert(Quaternion.LookRotation(Vector3.forward) == Quaternion.identity)
assert(Quaternion.LookRotation(Vector3.up) * Vector3.forward == Vector3.up, "up parallel to forward")
local tilt = Quaternion.LookRotation(Vector3.New(0, -1, 1), Vector3.up)
assert((tilt * Vector3.up).y > 0, "up stays above the horizon")
for _, pair in ipairs({ { Vector3.right, Vector3.up }, { Vector3.forward, Vector3.back }, { Vector3.one, Vector3.down } }) do
    local r = Quaternion.FromToRotation(pair[1], pair[2])
    assert(r * pair[1].normalized == pair[2].normalized, tostring(pair[2]))
end
local angle, axis = Quaternion.ToAngleAxis(Quaternion.AngleAxis(30, Vector3.New(0, 2, 0)))
assert(near(angle, 30) and axis == Vector3.up)
assert(near(Quaternion.Angle(Quaternion.RotateTowards(Quaternion.identity, q, 30), Quaternion.identity), 30))
assert(Quaternion.RotateTowards(Quaternion.identity, q, 180) == q)
assert(Quaternion.Lerp(Quaternion.identity, -q, 1) == q, "the shorter way")
assert(Quaternion.Slerp(Quaternion.identity, q, 0.5) == Quaternion.Euler(0, 45, 0))

-- Colors and rects.
assert(Color.Lerp(Color.black, Color.white, 0.5) == Color.gray and Color.Lerp(Color.black, Color.white, 3) == Color.white)
assert(Color.HSVToRGB(0, 1, 1) == Color.red and Color.HSVToRGB(1 / 3, 1, 1) == Color.green)
local h, sat, val = Color.RGBToHSV(Color.New(0, 0.5, 1))
assert(near(h, 7 / 12) and near(sat, 1) and near(val, 1))
for _, hue in ipairs({ 0.05, 0.3, 0.5, 0.7, 0.95 }) do
    local back = Color.RGBToHSV(Color.HSVToRGB(hue, 0.5, 0.8))
    assert(near(back, hue), hue)
end
assert(Color.New(0.2, 0.9, 0.4).maxColorComponent == 0.9)
local mm = Rect.MinMaxRect(1, 2, 4, 6)
assert(mm == Rect.New(1, 2, 3, 4) and mm.max == Vector2.New(4, 6) and mm.min == Vector2.New(1, 2))
return true
