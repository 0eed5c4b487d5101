-- Fannkuch-redux: for every permutation of 0..n-1, count the prefix reversals that bring 0 to
-- the front; print the checksum (the counts summed with alternating signs) and the largest count.
-- Tables are indexed from 1: element i of the other versions is t[i + 1] here.
local function main()
    local n = 9
    local perm1, count, perm = {}, {}, {}
    for i = 1, n do
        perm1[i] = i - 1
        count[i] = 0
        perm[i] = 0
    end
    local max_flips = 0
    local checksum = 0
    local perm_count = 0
    local r = n
    while true do
        while r ~= 1 do
            count[r] = r
            r = r - 1
        end

        -- Flip a copy of the permutation until 0 is in front.
        table.move(perm1, 1, n, 1, perm)
        local flips = 0
        local k = perm[1]
        while k ~= 0 do
            local i = 1
            local j = k + 1
            while i < j do
                local t = perm[i]
                perm[i] = perm[j]
                perm[j] = t
                i = i + 1
                j = j - 1
            end
            flips = flips + 1
            k = perm[1]
        end
        if flips > max_flips then
            max_flips = flips
        end
        if perm_count % 2 == 0 then
            checksum = checksum + flips
        else
            checksum = checksum - flips
        end

        -- The next permutation: rotate the first r + 1 elements left until a counter is left.
        while true do
            if r == n then
                print(checksum)
                print("Pfannkuchen(" .. n .. ") = " .. max_flips)
                return
            end
            local perm0 = perm1[1]
            for i = 1, r do
                perm1[i] = perm1[i + 1]
            end
            perm1[r + 1] = perm0
            count[r + 1] = count[r + 1] - 1
            if count[r + 1] > 0 then
                break
            end
            r = r + 1
        end
        perm_count = perm_count + 1
    end
end

main()
