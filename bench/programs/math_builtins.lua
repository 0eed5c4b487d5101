-- Shortest text that reads back as the same double, without exponent for these magnitudes.
local function show(x)
    if x == math.floor(x) then
        return string.format("%d", x)
    end
    for digits = 1, 17 do
        local text = string.format("%." .. digits .. "g", x)
        if tonumber(text) == x then
            return text
        end
    end
end

local function main()
    local x = 0.5
    local low = 1000000.0
    local high = 0.0
    local floors = 0
    for _ = 1, 4000000 do
        x = x + 0.37
        if x > 1000.0 then
            x = x - 999.25
        end
        local root = math.sqrt(x)
        floors = floors + math.floor(root)
        low = math.min(low, root)
        high = math.max(high, root)
    end
    print(floors)
    print(show(low))
    print(show(high))
end

main()
