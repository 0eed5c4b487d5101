-- Binary trees: build and walk many complete binary trees of growing depth, with one long-lived
-- tree kept throughout. A node is the table {left, right} and a leaf the empty table.
local function make_tree(depth)
    if depth == 0 then
        return {}
    end
    return {make_tree(depth - 1), make_tree(depth - 1)}
end

-- The number of nodes of the tree.
local function check(tree)
    if #tree == 0 then
        return 1
    end
    return 1 + check(tree[1]) + check(tree[2])
end

local function main()
    local n = 15
    local min_depth = 4
    local max_depth = n
    if min_depth + 2 > n then
        max_depth = min_depth + 2
    end
    local stretch_depth = max_depth + 1
    print("stretch tree of depth " .. stretch_depth .. "\t check: " .. check(make_tree(stretch_depth)))

    local long_lived = make_tree(max_depth)
    local depth = min_depth
    while depth <= max_depth do
        local iterations = 1 << (max_depth - depth + min_depth)
        local total = 0
        for _ = 1, iterations do
            total = total + check(make_tree(depth))
        end
        print(iterations .. "\t trees of depth " .. depth .. "\t check: " .. total)
        depth = depth + 2
    end
    print("long lived tree of depth " .. max_depth .. "\t check: " .. check(long_lived))
end

main()
