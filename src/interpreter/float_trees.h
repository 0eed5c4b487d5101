#pragma once
// Which arithmetic lowering builds as float trees: `+ - * /` nodes over variables, float
// literals, elements `a[i]` and such nodes, which run on unboxed doubles (node_routines.cpp)
// and make one Float at their root. Nothing in such a tree has an effect, so when any
// operand turns out not to be a Float the root evaluates the tree again by its plain
// routines, with exactly their results, errors and all.
//
// A tree costs that second evaluation whenever it meets Integers, so lowering builds one
// only where the script shows floats: a float literal among its leaves, or a variable the
// script assigns something that shows floats (an array's element, when the script makes
// the array with such elements). The guess decides only speed, never a result.
#include <cstdint>
#include <vector>

#include "parser/ast.h"

namespace kovrel {

class FloatTrees {
public:
    // Nodes below a root at most this far: the float routines recurse without a stack check.
    static constexpr int max_height = 16;

    // Learns which names the statements assign floats, function bodies included.
    void scan(const StmtList& statements);

    // Whether `e` is the root of a float tree: an arithmetic node with at least one operand
    // that is a float tree node, or a comparison whose left operand is one (the other
    // operands variables, float literals or elements), with some leaf that shows floats.
    [[nodiscard]] bool is_root(const Expr& e) const;
    // Whether `e` is an arithmetic node on two leaves (variables, float literals, elements),
    // not both literals, with a leaf that shows floats: a root of one node, which only an
    // assignment's value is built as (elsewhere the plain routines do as well).
    [[nodiscard]] bool is_leaf_root(const Expr& e) const;

private:
    // 0 for a leaf, the height of a float tree node, else -1 (also past max_height); sets
    // `shows` when a leaf shows floats. Stops at the first node that cannot be in a tree.
    int height(const Expr& e, int depth, bool& shows) const;
    static bool is_leaf(const Expr& e);
    [[nodiscard]] bool shows_float(const Expr& e, int depth) const;
    [[nodiscard]] bool has(const std::vector<bool>& names, Symbol name) const {
        return name < names.size() && names[name];
    }
    static void add(std::vector<bool>& names, Symbol name);
    void note_assignment(Symbol name, const Expr& value);

    std::vector<bool> float_names_;   // by Symbol: assigned a value that shows floats
    std::vector<bool> float_arrays_;  // by Symbol: assigned an array with such an element
};

}  // namespace kovrel
