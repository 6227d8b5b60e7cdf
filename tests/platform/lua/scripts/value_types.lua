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
return true
