local function main()
    local a = {}
    for i = 0, 4999999 do
        a[#a + 1] = i * 3
    end
    print(#a)
    print(a[#a])
end

main()
