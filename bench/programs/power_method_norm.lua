-- The spectral norm of the infinite matrix A with A(i, j) = 1 / ((i + j)(i + j + 1) / 2 + i + 1),
-- by ten rounds of the power method on its n-by-n corner, with float counters for the indices
-- as in the Kovrel version; the norm is printed in units of 10^-9.
local function entry(i, j)
    local s = i + j
    return 1.0 / (s * (s + 1.0) * 0.5 + i + 1.0)
end

-- A times u.
local function times(u)
    local n = #u
    local w = {}
    local fi = 0.0
    for i = 1, n do
        local total = 0.0
        local fj = 0.0
        for j = 1, n do
            total = total + entry(fi, fj) * u[j]
            fj = fj + 1.0
        end
        w[i] = total
        fi = fi + 1.0
    end
    return w
end

-- A's transpose times u.
local function times_transposed(u)
    local n = #u
    local w = {}
    local fi = 0.0
    for i = 1, n do
        local total = 0.0
        local fj = 0.0
        for j = 1, n do
            total = total + entry(fj, fi) * u[j]
            fj = fj + 1.0
        end
        w[i] = total
        fi = fi + 1.0
    end
    return w
end

local function main()
    local n = 500
    local u = {}
    for i = 1, n do
        u[i] = 1.0
    end
    local v = u
    for _ = 1, 10 do
        v = times_transposed(times(u))
        u = times_transposed(times(v))
    end
    local vbv = 0.0
    local vv = 0.0
    for i = 1, n do
        vbv = vbv + u[i] * v[i]
        vv = vv + v[i] * v[i]
    end
    print(math.floor(math.sqrt(vbv / vv) * 1000000000.0 + 0.5))
end

main()
