local function main()
    local config = {alpha = 1, beta = 2, gamma = 3, delta = 4, epsilon = 5}
    local total = 0
    for i = 0, 3999999 do
        local point = {x = i, y = i % 10, z = 2}
        total = total + point.x % 7 + point.y * point.z + config.gamma + config["epsilon"]
    end
    print(total)
end

main()
