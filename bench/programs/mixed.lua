-- A bit of everything: records in tables, calls, dispatch, strings and floats.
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

local function classify(n)
    local k = n % 3
    if k == 0 then
        return "fizz"
    elseif k == 1 then
        return "buzz"
    end
    return "plain"
end

local function score(record, bonus)
    local base = #record.name + record.id % 7
    if string.find(record.name, "7", 1, true) then
        base = base + bonus
    end
    return base
end

local function main()
    local records = {}
    local weight = 0.0
    for i = 0, 399999 do
        weight = weight + 0.5
        if weight > 10.0 then
            weight = weight - 9.75
        end
        records[#records + 1] = {id = i, name = "item" .. i, weight = weight}
    end
    local total = 0
    local heavy = 0.0
    local fizz, buzz, plain = 0, 0, 0
    local i = 1
    local n = #records
    while i <= n do
        local record = records[i]
        total = total + score(record, 3)
        local kind = classify(record.id)
        if kind == "fizz" then
            fizz = fizz + 1
        elseif kind == "buzz" then
            buzz = buzz + 1
        else
            plain = plain + 1
        end
        heavy = math.max(heavy, record.weight)
        i = i + 1
    end
    local caps = ""
    for word in string.gmatch("the quick brown fox jumps over the lazy dog", "[^ ]+") do
        caps = caps .. string.upper(string.sub(word, 1, 1))
    end
    print(total)
    print(fizz)
    print(buzz)
    print(plain)
    print(show(heavy))
    print(caps)
end

main()
