local function main()
    local n = 1000000
    local a = {}
    for i = 1, n do
        a[i] = i - 1
    end
    local total = 0
    for _ = 1, 10 do
        local i = 1
        while i <= n do
            total = total + a[i]
            i = i + 1
        end
    end
    print(total)
end

main()
