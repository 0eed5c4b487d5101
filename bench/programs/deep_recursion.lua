local function down(n)
    if n == 0 then
        return 0
    end
    return down(n - 1) + 1
end

local function main()
    local total = 0
    for _ = 1, 20 do
        total = total + down(100000)
    end
    print(total)
end

main()
