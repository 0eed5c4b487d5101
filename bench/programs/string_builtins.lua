local function split(text, separator)
    local parts = {}
    local start = 1
    while true do
        local at = string.find(text, separator, start, true)
        if not at then
            parts[#parts + 1] = string.sub(text, start)
            return parts
        end
        parts[#parts + 1] = string.sub(text, start, at - 1)
        start = at + #separator
    end
end

local function main()
    local line = "alpha,beta,gamma,delta,epsilon"
    local total = 0
    local hits = 0
    local last = ""
    for i = 0, 2499999 do
        local parts = split(line, ",")
        local word = string.upper(parts[i % 5 + 1])
        local head = string.sub(word, 1, 3)
        local tagged = head .. "-" .. (i % 100)
        if string.find(tagged, "A", 1, true) then
            hits = hits + 1
        end
        total = total + #tagged + #parts
        last = tagged
    end
    print(total)
    print(hits)
    print(last)
end

main()
