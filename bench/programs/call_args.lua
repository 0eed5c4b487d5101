local function combine(a, b, c, d)
    return a + b * c - d
end

local function main()
    local total = 0
    for i = 0, 7999999 do
        total = combine(total, i, 3, 7) % 1000003
    end
    print(total)
end

main()
