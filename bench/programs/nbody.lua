-- The n-body simulation of the Sun and the four outer planets, each coordinate a table of its
-- own as in the Kovrel version (indices from 1); the energies are printed as integers in
-- units of 10^-9.
local function energy(x, y, z, vx, vy, vz, m)
    local n = #m
    local e = 0.0
    for i = 1, n do
        e = e + 0.5 * m[i] * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i])
        for j = i + 1, n do
            local dx = x[i] - x[j]
            local dy = y[i] - y[j]
            local dz = z[i] - z[j]
            e = e - m[i] * m[j] / math.sqrt(dx * dx + dy * dy + dz * dz)
        end
    end
    return e
end

local function nano(e)
    return math.floor(e * 1000000000.0 + 0.5)
end

local function main()
    local steps = 200000
    local pi = 3.141592653589793
    local solar_mass = 4.0 * pi * pi
    local days_per_year = 365.24
    local dt = 0.01
    local x = {0.0, 4.84143144246472090, 8.34336671824457987, 12.8943695621391310, 15.3796971148509165}
    local y = {0.0, -1.16032004402742839, 4.12479856412430479, -15.1111514016986312, -25.9193146099879641}
    local z = {0.0, -0.103622044471123109, -0.403523417114321381, -0.223307578892655734, 0.179258772950371181}
    local vx = {0.0, 0.00166007664274403694 * days_per_year, -0.00276742510726862411 * days_per_year,
                0.00296460137564761618 * days_per_year, 0.00268067772490389322 * days_per_year}
    local vy = {0.0, 0.00769901118419740425 * days_per_year, 0.00499852801234917238 * days_per_year,
                0.00237847173959480950 * days_per_year, 0.00162824170038242295 * days_per_year}
    local vz = {0.0, -0.0000690460016972063023 * days_per_year, 0.0000230417297573763929 * days_per_year,
                -0.0000296589568540237556 * days_per_year, -0.0000951592254519715870 * days_per_year}
    local m = {solar_mass, 0.000954791938424326609 * solar_mass, 0.000285885980666130812 * solar_mass,
               0.0000436624404335156298 * solar_mass, 0.0000515138902046611451 * solar_mass}
    local n = #m

    -- Offset the Sun's momentum so that the system's centre of mass stays at rest.
    local px, py, pz = 0.0, 0.0, 0.0
    for i = 1, n do
        px = px + vx[i] * m[i]
        py = py + vy[i] * m[i]
        pz = pz + vz[i] * m[i]
    end
    vx[1] = -px / solar_mass
    vy[1] = -py / solar_mass
    vz[1] = -pz / solar_mass

    print(nano(energy(x, y, z, vx, vy, vz, m)))
    for _ = 1, steps do
        for i = 1, n do
            for j = i + 1, n do
                local dx = x[i] - x[j]
                local dy = y[i] - y[j]
                local dz = z[i] - z[j]
                local d2 = dx * dx + dy * dy + dz * dz
                local mag = dt / (d2 * math.sqrt(d2))
                local mi = m[i] * mag
                local mj = m[j] * mag
                vx[i] = vx[i] - dx * mj
                vy[i] = vy[i] - dy * mj
                vz[i] = vz[i] - dz * mj
                vx[j] = vx[j] + dx * mi
                vy[j] = vy[j] + dy * mi
                vz[j] = vz[j] + dz * mi
            end
        end
        for i = 1, n do
            x[i] = x[i] + dt * vx[i]
            y[i] = y[i] + dt * vy[i]
            z[i] = z[i] + dt * vz[i]
        end
    end
    print(nano(energy(x, y, z, vx, vy, vz, m)))
end

main()
