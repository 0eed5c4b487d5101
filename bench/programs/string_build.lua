-- Growing one long string with `s = s .. t` copies it every time in Lua (quadratic), so
-- the natural Lua idiom is a buffer table joined once.
local function main()
    local pieces = {"ab", "cde", "f", "ghij"}
    local buffer = {}
    for i = 0, 11999999 do
        buffer[#buffer + 1] = pieces[i % 4 + 1]
    end
    local s = table.concat(buffer)
    print(#s)
end

main()
