// DictMap: insert, replace, lookup, iteration order and copies; the keyed hash beneath it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "interpreter/dict.h"
#include "interpreter/value.h"
#include "support/siphash.h"

namespace kovrel {
namespace {

std::vector<std::string> keys_in_order(const DictMap& map) {
    std::vector<std::string> keys;
    map.for_each([&](const Value& key, const Value&) { keys.emplace_back(key.as_string()); });
    return keys;
}

TEST(DictMap, EmptyMapFindsNothing) {
    DictMap map;
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.find(""), nullptr);
    EXPECT_EQ(map.find_mut("a"), nullptr);
    EXPECT_TRUE(keys_in_order(map).empty());
}

TEST(DictMap, InsertReplaceAndFind) {
    DictMap map;
    map.set(Value::string("a"), Value::integer(1));
    map.set(Value::string("b"), Value::integer(2));
    map.set(Value::string("a"), Value::string("again"));
    EXPECT_EQ(map.size(), 2u);
    ASSERT_NE(map.find("a"), nullptr);
    EXPECT_EQ(map.find("a")->as_string(), "again");
    EXPECT_EQ(map.find("b")->as_integer(), 2);
    EXPECT_EQ(map.find("c"), nullptr);

    *map.find_mut("b") = Value::integer(20);
    EXPECT_EQ(map.find("b")->as_integer(), 20);
}

// Keys compare byte for byte: prefixes, the empty key, embedded zero bytes and UTF-8 are
// all distinct keys.
TEST(DictMap, KeysAreExactByteStrings) {
    const std::string keys[] = {"", "a", "ab", std::string("a\0", 2), std::string("\0", 1), "A", "é", "e\xCC\x81",
                                "abcdefgh", "abcdefghi"};
    DictMap map;
    for (std::size_t i = 0; i < std::size(keys); ++i) map.set(Value::string(keys[i]), Value::integer(static_cast<std::int64_t>(i)));
    EXPECT_EQ(map.size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const Value* found = map.find(keys[i]);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->as_integer(), static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(map.find("abcdefg"), nullptr);
}

TEST(DictMap, GrowsKeepingEveryEntryAndReplacing) {
    constexpr int count = 5000;
    DictMap map;
    for (int i = 0; i < count; ++i) map.set(Value::string("key" + std::to_string(i)), Value::integer(i));
    for (int i = 0; i < count; i += 3) map.set(Value::string("key" + std::to_string(i)), Value::integer(-i));
    EXPECT_EQ(map.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Value* found = map.find("key" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->as_integer(), i % 3 == 0 ? -i : i);
    }
    std::vector<std::string> keys = keys_in_order(map);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), static_cast<std::size_t>(count));
}

// Replacing at the very moment the table would grow must not add an entry or lose one.
TEST(DictMap, ReplaceAtGrowthThreshold) {
    DictMap map;
    for (int i = 0; i < 6; ++i) map.set(Value::string(std::to_string(i)), Value::integer(i));
    const std::vector<std::string> before = keys_in_order(map);
    map.set(Value::string("3"), Value::integer(33));
    EXPECT_EQ(map.size(), 6u);
    EXPECT_EQ(keys_in_order(map), before);
    EXPECT_EQ(map.find("3")->as_integer(), 33);
}

TEST(DictMap, SlotCursorWalksTheSameEntriesAsForEach) {
    DictMap map;
    for (int i = 0; i < 20; ++i) map.set(Value::string(std::to_string(i)), Value::integer(i));
    std::vector<std::string> walked;
    for (std::size_t i = 0; i < map.slot_count(); ++i)
        if (const Value* key = map.key_at(i)) {
            walked.emplace_back(key->as_string());
            EXPECT_EQ(map.value_at(i).as_integer(), std::stoi(std::string(key->as_string())));
        }
    EXPECT_EQ(walked, keys_in_order(map));
}

TEST(DictMap, CopyKeepsHashingKeyAndOrder) {
    DictMap source;
    for (int i = 0; i < 50; ++i) source.set(Value::string("n" + std::to_string(i)), Value::integer(i));
    DictMap copy = source;
    EXPECT_EQ(keys_in_order(copy), keys_in_order(source));
    copy.set(Value::string("n0"), Value::integer(100));
    EXPECT_EQ(source.find("n0")->as_integer(), 0);
    EXPECT_EQ(copy.find("n0")->as_integer(), 100);
    EXPECT_EQ(keys_in_order(copy), keys_in_order(source));
}

// Copies, moves and draining, for maps whose table is still the inline one (up to three
// entries), that just outgrew it, and that are well past it.
TEST(DictMap, CopyMoveAndDrainAcrossTableSizes) {
    for (int entries : {0, 1, 3, 4, 20}) {
        SCOPED_TRACE(entries);
        DictMap source;
        for (int i = 0; i < entries; ++i) source.set(Value::string("k" + std::to_string(i)), Value::integer(i));
        const std::vector<std::string> order = keys_in_order(source);

        DictMap copy(source);
        copy.set(Value::string("extra"), Value::integer(-1));
        EXPECT_EQ(source.size(), static_cast<std::size_t>(entries));
        EXPECT_EQ(source.find("extra"), nullptr);
        EXPECT_EQ(copy.size(), static_cast<std::size_t>(entries + 1));

        DictMap assigned;
        assigned.set(Value::string("old"), Value::integer(0));
        assigned = source;
        EXPECT_EQ(keys_in_order(assigned), order);
        EXPECT_EQ(assigned.find("old"), nullptr);

        DictMap moved(std::move(assigned));
        EXPECT_EQ(keys_in_order(moved), order);
        EXPECT_EQ(assigned.size(), 0u);
        EXPECT_TRUE(keys_in_order(assigned).empty());
        assigned.set(Value::string("again"), Value::integer(7));
        EXPECT_EQ(assigned.find("again")->as_integer(), 7);

        DictMap target;
        target = std::move(moved);
        for (int i = 0; i < entries; ++i) EXPECT_EQ(target.find("k" + std::to_string(i))->as_integer(), i);

        int handed = 0;
        target.take_entries_before_destruction([&](Value&, Value&) { ++handed; });  // takes nothing
        EXPECT_EQ(handed, entries);
    }
}

// Each map hashes under its own key, so maps filled alike do not all share one order.
TEST(DictMap, MapsFilledAlikeDifferInOrder) {
    std::set<std::vector<std::string>> orders;
    for (int m = 0; m < 8; ++m) {
        DictMap map;
        for (int i = 0; i < 16; ++i) map.set(Value::string("k" + std::to_string(i)), Value::null());
        orders.insert(keys_in_order(map));
    }
    EXPECT_GT(orders.size(), 1u);
    DictMap a, b;
    EXPECT_NE(a.salt(), b.salt());
}

// Lookups by text and by String value must agree, and a String's cached hash must follow
// changes to its text.
TEST(DictMap, LookupByValueUsesAFreshHash) {
    DictMap map;
    Value key = Value::string("alpha");
    map.set(key, Value::integer(1));
    EXPECT_EQ(map.find(key)->as_integer(), 1);
    EXPECT_EQ(map.find(Value::string("alpha"))->as_integer(), 1);
    EXPECT_EQ(map.find("alpha")->as_integer(), 1);

    Value other = key;              // shares the payload and its cached hash
    other.append_to_string("-beta");  // clones, then changes the clone's text
    EXPECT_EQ(map.find(other), nullptr);
    map.set(other, Value::integer(2));
    EXPECT_EQ(map.find("alpha-beta")->as_integer(), 2);

    Value owned = Value::string("gamma");
    EXPECT_EQ(map.find(owned), nullptr);             // caches the hash of "gamma"
    std::memcpy(owned.string_chars_mut(), "alpha", 5);  // changed in place: the cache must be dropped
    ASSERT_NE(map.find(owned), nullptr);
    EXPECT_EQ(map.find(owned)->as_integer(), 1);

    Value grown = Value::string("alph");
    EXPECT_EQ(map.find(grown), nullptr);  // caches the hash of "alph"
    grown.append_to_string("a");          // appended in place: the cache must be dropped too
    ASSERT_NE(map.find(grown), nullptr);
    EXPECT_EQ(map.find(grown)->as_integer(), 1);
    EXPECT_EQ(map.size(), 2u);
}

// Every entry is handed over once; what the callback takes is gone from the map, and what
// it leaves is released with the map (the sanitizer run checks both, for the inline table
// and for an allocated one).
TEST(DictMap, TakeEntriesHandsOverEveryEntryOnce) {
    for (const int entries : {3, 10}) {
        DictMap map;
        for (int i = 0; i < entries; ++i)
            map.set(Value::string(std::to_string(i)), i % 2 == 0 ? Value::string("even " + std::to_string(i)) : Value::integer(i));
        std::vector<Value> taken;
        int handed = 0;
        map.take_entries_before_destruction([&](Value& key, Value& value) {
            ++handed;
            if (value.is(ValueKind::String)) taken.push_back(std::move(value));
            if (key.as_string() == "0") taken.push_back(std::move(key));
        });
        EXPECT_EQ(handed, entries);
        EXPECT_EQ(taken.size(), static_cast<std::size_t>((entries + 1) / 2 + 1));
    }
}

TEST(SipHash, PublishedVectors) {
    unsigned char message[16];
    for (int i = 0; i < 16; ++i) message[i] = static_cast<unsigned char>(i);
    const SipKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};  // bytes 00..0f
    // SipHash-2-4 with the authors' key: the empty message and bytes 00..0e.
    EXPECT_EQ((siphash<2, 4>(key, message, 0)), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ((siphash<2, 4>(key, message, 15)), 0xa129ca6149be45e5ULL);

    // SipHash-1-3 under an all-zero key, as computed by an independent implementation
    // (CPython's bytes hash with hash randomisation off), across the block-length cases.
    const SipKey zero{};
    const struct {
        const char* text;
        std::uint64_t expected;
    } cases[] = {
        {"a", 0x407448d2b89b1813ULL},
        {"hello", 0xe2e77b41cb4e1f9eULL},
        {"abcdefgh", 0x3f7b849c0b8e35eaULL},
        {"abcdefghijklmnop", 0x94f60d3d29e6a312ULL},
    };
    for (const auto& c : cases) EXPECT_EQ(siphash13(zero, c.text, std::strlen(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace kovrel
