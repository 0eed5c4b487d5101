local function main()
    local total = 0
    for i = 0, 13999999 do
        local k = i % 6
        if k == 0 then
            total = total + 1
        elseif k == 1 then
            total = total + 3
        elseif k == 2 then
            total = total - 2
        elseif k == 3 then
            total = total + 5
        else
            total = total + 1
        end
    end
    print(total)
end

main()
