-- matrix: small square matrices as rows of numbers, for the scripts' own
-- geometry (placing props around a point, turning offsets with a heading).
matrix = matrix or {}

function matrix.identity(n)
  local m = {}
  for i = 1, n do
    m[i] = {}
    for j = 1, n do m[i][j] = (i == j) and 1 or 0 end
  end
  return m
end

function matrix.mul(a, b)
  local n, inner, cols = #a, #b, #b[1]
  local m = {}
  for i = 1, n do
    m[i] = {}
    for j = 1, cols do
      local sum = 0
      for k = 1, inner do sum = sum + a[i][k] * b[k][j] end
      m[i][j] = sum
    end
  end
  return m
end

function matrix.transpose(a)
  local m = {}
  for i = 1, #a[1] do
    m[i] = {}
    for j = 1, #a do m[i][j] = a[j][i] end
  end
  return m
end

-- The matrix times the column vector v (a sequence of numbers).
function matrix.apply(a, v)
  local out = {}
  for i = 1, #a do
    local sum = 0
    for k = 1, #v do sum = sum + a[i][k] * v[k] end
    out[i] = sum
  end
  return out
end

-- The 3x3 rotation about the z axis by `angle` radians; headings in the
-- game's x-y plane turn with it (0 faces +x, pi/2 faces +y).
function matrix.rotation_z(angle)
  local c, s = math.cos(angle), math.sin(angle)
  return {{c, -s, 0}, {s, c, 0}, {0, 0, 1}}
end

function matrix.scale(x, y, z)
  return {{x, 0, 0}, {0, y, 0}, {0, 0, z}}
end
