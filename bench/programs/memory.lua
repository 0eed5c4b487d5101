-- Peak memory of a 1,000,000-element array and a 10 MB string (built through a buffer
-- table: repeated `..` on a growing string is quadratic in Lua).
local function main()
    local a = {}
    for i = 0, 999999 do
        a[#a + 1] = i
    end
    local buffer = {}
    for _ = 1, 1000000 do
        buffer[#buffer + 1] = "0123456789"
    end
    local s = table.concat(buffer)
    print(#a)
    print(#s)
end

main()
