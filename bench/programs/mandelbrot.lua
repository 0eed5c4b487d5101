local function main()
    local size = 600
    local max_iter = 100
    local step = 3.0 / size
    local inside = 0
    local iterations = 0
    local ci = -1.5
    for _ = 1, size do
        local cr = -2.0
        for _ = 1, size do
            local zr, zi = 0.0, 0.0
            local n = 0
            while n < max_iter and zr * zr + zi * zi < 4.0 do
                local t = zr * zr - zi * zi + cr
                zi = 2.0 * zr * zi + ci
                zr = t
                n = n + 1
            end
            iterations = iterations + n
            if n == max_iter then
                inside = inside + 1
            end
            cr = cr + step
        end
        ci = ci + step
    end
    print(inside)
    print(iterations)
end

main()
