local function main()
    local total = 0
    for i = 0, 4499 do
        for j = 0, 4499 do
            total = total + (i * j) % 11
        end
    end
    print(total)
end

main()
