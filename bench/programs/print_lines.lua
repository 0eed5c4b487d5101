-- io.write rather than print: Lua's print flushes after every line, which would time a
-- million write system calls instead of the loop.
local function main()
    for i = 0, 999999 do
        io.write(i, "\n")
    end
end

main()
