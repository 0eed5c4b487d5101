// The node arena: everything it made is destroyed once, when the arena goes, however the
// making went.
#include <gtest/gtest.h>

#include <stdexcept>

#include "interpreter/node_arena.h"

namespace kovrel {
namespace {

struct Counted {
    int* destroyed = nullptr;
    Counted() noexcept = default;
    explicit Counted(int* d) : destroyed(d) {}
    Counted(int* d, bool fail) : destroyed(d) {
        if (fail) throw std::runtime_error("refused");
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() {
        if (destroyed != nullptr) ++*destroyed;
    }
};

struct Plain {
    long a = 0;
    long b = 0;
};

// Enough objects to fill several chunks of each list, mixed with objects that need no
// destructor, and arrays of both kinds.
TEST(NodeArena, DestroysEveryObjectOnceWhenItGoes) {
    int destroyed = 0;
    {
        NodeArena arena;
        for (int i = 0; i < 1000; ++i) {
            Counted* counted = arena.make<Counted>(&destroyed);
            Plain* plain = arena.make<Plain>(Plain{i, -i});
            EXPECT_EQ(counted->destroyed, &destroyed);
            EXPECT_EQ(plain->a, i);
        }
        for (int i = 0; i < 50; ++i) {
            for (Counted& element : arena.objects<Counted>(7)) element.destroyed = &destroyed;
            EXPECT_EQ(arena.array<const Plain*>(3).size(), 3u);
        }
        EXPECT_TRUE(arena.objects<Counted>(0).empty());
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1000 + 50 * 7);
}

TEST(NodeArena, MovedFromArenaOwnsNothing) {
    int destroyed = 0;
    NodeArena first;
    for (int i = 0; i < 100; ++i) first.make<Counted>(&destroyed);
    {
        NodeArena second(std::move(first));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 100);
}

// A constructor that throws leaves nothing to destroy behind it, and the arena goes on.
TEST(NodeArena, ObjectWhoseConstructorThrowsIsNotDestroyed) {
    int destroyed = 0;
    {
        NodeArena arena;
        arena.make<Counted>(&destroyed);
        EXPECT_THROW(arena.make<Counted>(&destroyed, true), std::runtime_error);
        arena.make<Counted>(&destroyed, false);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(NodeArena, NodeWithArrayIsOneBlockWithItsArrayAfterIt) {
    NodeArena arena;
    const auto room = arena.room_with_array<Plain, const Plain*>(5);
    ASSERT_EQ(room.array.size(), 5u);
    for (const Plain* element : room.array) EXPECT_EQ(element, nullptr);
    const auto* node = ::new (room.place) Plain{1, 2};
    EXPECT_GE(static_cast<const void*>(room.array.data()), static_cast<const void*>(node + 1));
    const auto empty = arena.room_with_array<Plain, const Plain*>(0);
    EXPECT_TRUE(empty.array.empty());
}

}  // namespace
}  // namespace kovrel
