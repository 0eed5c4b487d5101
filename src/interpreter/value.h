#pragma once
// Value: the one run-time datum of Kovrel.
//
// Kinds. Thirteen kinds with fixed tags (the type-name table is indexed by them):
//   Integer, Float, Boolean, Null            scalars, stored inline
//   Color (r,g,b), Circle (x,y,radius)       drawing records small enough to store inline
//   String, Error                            text, behind a shared StringObject
//   Array, Dict                              containers, behind ArrayObject / DictObject
//   Function                                 parameter names and body, behind FunctionBody
//   Rect, Triangle                           drawing records too wide to sit inline, behind
//                                            an immutable RectObject / TriangleObject
//
// What a copy means. The language gives every value deep-copy semantics: reading a
// variable, binding an argument or indexing yields a value that can never be changed
// through any other. We keep that behaviour without paying for it:
//   * A Value is 16 bytes. Copying one copies the bits and, for the heap kinds, bumps a
//     non-atomic reference count (one thread runs the interpreter).
//   * Payloads are never changed while shared. Code that wants to change a String, Array
//     or Dict goes through `append_to_string()` / `string_chars_mut()` / `array_mut()` /
//     `dict_mut()`, which first clone the payload when its count is above one
//     (copy-on-write). A clone of an array copies the element Values, which again only
//     bumps counts, so nested data is cloned lazily, level by level, as it is changed.
//   * Function bodies, Rect and Triangle payloads are immutable, so they are only ever
//     shared.
// So two Values may point at one payload, but no script can observe it.
//
// Ownership. A Value owns one reference to its payload; the destructor drops it and the
// last reference frees the payload (and, through the elements, everything beneath it).
// A moved-from Value is Null.
//
// What can never happen: a payload with a count of zero still reachable; a change to a
// payload whose count is above one; a reference cycle (payloads only ever point at values
// that existed before them, and changes clone first).
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "support/keyed_hash.h"

namespace kovrel {

// The kinds with a shared payload come last, so that "has a payload" is one comparison in
// every copy and release.
enum class ValueKind : std::uint8_t {
    Integer = 0,
    Float = 1,
    Boolean = 2,
    Color = 3,
    Circle = 4,
    Null = 5,
    String = 6,
    Array = 7,
    Dict = 8,
    Function = 9,
    Rect = 10,
    Triangle = 11,
    Error = 12,
};

class Value;
class DictMap;          // dict.h: the keyed-hash map behind a Dict
struct FunctionBody;    // exec_tree.h: parameter names and lowered statements, shared and immutable

// Header of every shared payload. The count is plain (not atomic): one thread.
struct HeapObject {
    std::size_t refs = 1;
    ValueKind kind;
    explicit HeapObject(ValueKind k) : kind(k) {}
};

// Text payload: the header and the characters in one block, so making a string is one
// allocation and one copy. `capacity` bytes follow the header; the first `size` of them are
// the text (no terminating NUL). Made by `make`, freed by `free`, never by new/delete.
struct StringObject : HeapObject {
    // Dictionary hash of the text (dict.h `key_hash`), computed on first use; 0 = not yet.
    // Keys that come from the program text (literals, member names) are hashed only once.
    mutable std::uint64_t key_hash = 0;
    std::size_t size = 0;
    std::size_t capacity = 0;

    // A payload holding `text` with room for at least `capacity` bytes (and for the text).
    static StringObject* make(std::string_view text, std::size_t capacity, ValueKind kind);
    static void free(StringObject* object) noexcept;

    char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
    const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    std::string_view view() const noexcept { return {chars(), size}; }

private:
    explicit StringObject(ValueKind k) : HeapObject(k) {}
};

struct RectObject : HeapObject {
    std::int32_t x, y;
    std::uint32_t w, h;
    RectObject(std::int32_t x_, std::int32_t y_, std::uint32_t w_, std::uint32_t h_)
        : HeapObject(ValueKind::Rect), x(x_), y(y_), w(w_), h(h_) {}
};

struct TriangleObject : HeapObject {
    std::int32_t x1, y1, x2, y2, x3, y3;
    TriangleObject(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e,
                   std::int32_t f)
        : HeapObject(ValueKind::Triangle), x1(a), y1(b), x2(c), y2(d), x3(e), y3(f) {}
};

struct ColorRGB { std::uint8_t r, g, b; };
struct CircleXYR { std::int32_t x, y; std::uint32_t radius; };

// Frees a payload whose count reached zero (value.cpp). Deeply nested containers are
// released without recursion on the host stack.
void destroy_heap_object(HeapObject* object) noexcept;
// Drops one count on a payload and frees it at zero: what every holder of a count does.
[[gnu::always_inline]] inline void release_payload(HeapObject* object) noexcept {
    if (--object->refs == 0) destroy_heap_object(object);
}

class Value {
public:
    constexpr Value() noexcept : kind_(ValueKind::Null), bits_{.i = 0} {
        if (!std::is_constant_evaluated()) set_head(ValueKind::Null);  // one word (see set_head)
    }
    ~Value() { release(); }
    // Copies and moves take the two words whole; the fields are all trivially copyable.
    Value(const Value& other) noexcept {
        copy_bits_from(other);
        if (is_heap_kind(kind_)) ++bits_.object->refs;
    }
    Value(Value&& other) noexcept {
        copy_bits_from(other);
        other.set_head(ValueKind::Null);
    }
    Value& operator=(const Value& other) noexcept {
        Value copy(other);  // first: `other` may live inside the payload about to be released
        return *this = std::move(copy);
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            // Released after the move: freeing the old payload may run arbitrary destructors.
            Value old;
            old.copy_bits_from(*this);
            copy_bits_from(other);
            other.set_head(ValueKind::Null);
        }
        return *this;
    }
    // Changes the number of a Value that holds an Integer (the caller has checked that it
    // does): nothing to release, nothing else to write.
    void replace_integer(std::int64_t v) noexcept { bits_.i = v; }
    // Makes a Value that holds no payload a copy of `other`, which holds none either (the
    // caller has checked both): no count to change, two words copied.
    void replace_with_plain(const Value& other) noexcept { copy_bits_from(other); }
    // Makes a Value that holds no payload (the caller has checked) the Float v: nothing to
    // release, and the number goes from its register straight into place.
    void replace_with_float(double v) noexcept {
        set_head(ValueKind::Float);
        bits_.f = v;
    }
    // The same for the Integer v.
    void replace_with_integer(std::int64_t v) noexcept {
        set_head(ValueKind::Integer);
        bits_.i = v;
    }
    void swap(Value& other) noexcept {
        Value held;
        held.copy_bits_from(*this);
        copy_bits_from(other);
        other.copy_bits_from(held);
        held.set_head(ValueKind::Null);
    }

    // Constructors, one per kind.
    static Value null() noexcept { return Value(); }
    static Value integer(std::int64_t v) noexcept { Value r; r.set_head(ValueKind::Integer); r.bits_.i = v; return r; }
    static Value floating(double v) noexcept { Value r; r.set_head(ValueKind::Float); r.bits_.f = v; return r; }
    static Value boolean(bool v) noexcept { Value r; r.set_head(ValueKind::Boolean); r.bits_.i = v ? 1 : 0; return r; }
    // The text copied once, straight into the payload, with room for at least `room` bytes
    // (for a text about to be appended to).
    static Value string(std::string_view text, std::size_t room = 0);
    static Value error(std::string_view message);
    static Value array(std::vector<Value> items = {});
    static Value dict();                       // empty, with fresh hashing keys
    static Value dict(DictMap map);
    static Value function(FunctionBody* body) noexcept;  // takes one reference to body
    static Value rect(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h);
    static Value color(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;
    static Value circle(std::int32_t x, std::int32_t y, std::uint32_t radius) noexcept;
    static Value triangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                          std::int32_t x3, std::int32_t y3);

    ValueKind kind() const noexcept { return kind_; }
    bool is(ValueKind k) const noexcept { return kind_ == k; }
    bool is_null() const noexcept { return kind_ == ValueKind::Null; }
    bool is_number() const noexcept { return kind_ == ValueKind::Integer || kind_ == ValueKind::Float; }

    // Accessors; each requires the matching kind.
    std::int64_t as_integer() const noexcept { return bits_.i; }
    double as_float() const noexcept { return bits_.f; }
    bool as_boolean() const noexcept { return bits_.i != 0; }
    std::string_view as_string() const noexcept { return static_cast<const StringObject*>(bits_.object)->view(); }  // String, Error
    const std::vector<Value>& as_array() const noexcept;
    const DictMap& as_dict() const noexcept;
    // A template only so that it is compiled where FunctionBody is complete (exec_tree.h):
    // inline on every call.
    template <class Body = FunctionBody>
    const Body& as_function() const noexcept { return *static_cast<const Body*>(bits_.object); }
    const RectObject& as_rect() const noexcept { return *static_cast<RectObject*>(bits_.object); }
    const TriangleObject& as_triangle() const noexcept { return *static_cast<TriangleObject*>(bits_.object); }
    ColorRGB as_color() const noexcept { return {rgb_[0], rgb_[1], rgb_[2]}; }
    CircleXYR as_circle() const noexcept { return {x_, bits_.circle.y, bits_.circle.radius}; }

    // Copy-on-write access: clones the payload first if anything else shares it. Finish
    // the change before copying this Value again: a copy made meanwhile shares the payload.
    std::vector<Value>& array_mut();
    // The items of an Array that no other value shares, to change in place without a check
    // of their own; null for a shared Array and for any other kind.
    [[nodiscard]] std::vector<Value>* unshared_array_items() noexcept;
    DictMap& dict_mut();

    // Changes to a String's text in place (cloned first when shared). The text may be part of
    // this very String. Room grows by doubling, so appending is amortised O(size added).
    void append_to_string(std::string_view tail);
    void truncate_string(std::size_t size) noexcept;  // keeps the first `size` bytes
    char* string_chars_mut();                         // the text's bytes, to change some of them

    // True when both refer to the same payload (heap kinds only): lets an update such as
    // `a = push(a, x)` drop the variable's own reference before changing the payload.
    bool shares_payload_with(const Value& other) const noexcept {
        return is_heap_kind(kind_) && kind_ == other.kind_ && bits_.object == other.bits_.object;
    }
    std::size_t payload_refs() const noexcept { return is_heap_kind(kind_) ? bits_.object->refs : 0; }

    // Dictionary hash of a String's text, cached in the shared payload (String only).
    std::uint64_t string_key_hash() const noexcept {
        const auto* s = static_cast<const StringObject*>(bits_.object);
        if (s->key_hash == 0) s->key_hash = key_hash(s->view());
        return s->key_hash;
    }

    static constexpr bool is_heap_kind(ValueKind k) noexcept { return k >= ValueKind::String; }

private:
    friend struct ValueInternals;  // value.cpp: takes payloads out of Values while freeing

    void unshare();  // replaces a shared String, Error, Array or Dict payload by a private clone
    [[gnu::noinline]] void append_in_new_block(std::string_view tail);  // append_to_string's slow path
    [[gnu::always_inline]] void release() noexcept {
        if (is_heap_kind(kind_)) release_payload(bits_.object);
    }
    // Values are written and read a word at a time. The head word (kind, Color bytes,
    // Circle x) is always stored whole, and a copy moves two 8-byte words: a load that
    // spans several smaller stores (the kind byte, then the rest; or two words read as one
    // 16-byte vector) cannot be served from the store buffer, and the processor stalls
    // until the stores land. Every Value handed back from a call would pay that.
    void set_head(ValueKind kind, std::uint32_t rgb = 0, std::int32_t x = 0) noexcept {
        static_assert(std::endian::native == std::endian::little, "the kind is the head word's low byte");
        const std::uint64_t head = static_cast<std::uint64_t>(kind) | static_cast<std::uint64_t>(rgb) << 8 |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32;
        std::memcpy(static_cast<void*>(this), &head, 8);
    }
    void copy_bits_from(const Value& other) noexcept {
        std::uint64_t head, bits;
        std::memcpy(&head, static_cast<const void*>(&other), 8);
        std::memcpy(&bits, reinterpret_cast<const char*>(&other) + 8, 8);
        std::memcpy(static_cast<void*>(this), &head, 8);
        std::memcpy(reinterpret_cast<char*>(this) + 8, &bits, 8);
    }
    static Value from_object(HeapObject* object) noexcept {
        Value r; r.set_head(object->kind); r.bits_.object = object; return r;
    }

    // Layout: kind and the Color bytes share the first word with a Circle's x; the second
    // word is the number, the payload pointer or the rest of a Circle.
    ValueKind kind_;
    std::uint8_t rgb_[3] = {0, 0, 0};   // Color
    std::int32_t x_ = 0;                // Circle: centre x
    union Bits {
        std::int64_t i;        // Integer, Boolean (0 or 1)
        double f;              // Float
        HeapObject* object;    // heap kinds
        struct { std::int32_t y; std::uint32_t radius; } circle;
    } bits_;
};
static_assert(sizeof(Value) == 16, "a Value is two words");

struct ArrayObject : HeapObject {
    std::vector<Value> items;
    explicit ArrayObject(std::vector<Value> v) : HeapObject(ValueKind::Array), items(std::move(v)) {}
};

// Arrays and strings are on the hot paths of scripts (indexing, push, concatenation), so
// their accessors are inline; a clone happens only when the payload is shared.
inline const std::vector<Value>& Value::as_array() const noexcept {
    return static_cast<const ArrayObject*>(bits_.object)->items;
}
inline std::vector<Value>* Value::unshared_array_items() noexcept {
    if (kind_ != ValueKind::Array || bits_.object->refs != 1) return nullptr;
    return &static_cast<ArrayObject*>(bits_.object)->items;
}
inline std::vector<Value>& Value::array_mut() {
    if (bits_.object->refs > 1) unshare();
    return static_cast<ArrayObject*>(bits_.object)->items;
}
inline char* Value::string_chars_mut() {
    if (bits_.object->refs > 1) unshare();
    auto* s = static_cast<StringObject*>(bits_.object);
    s->key_hash = 0;  // the caller is about to change the text
    return s->chars();
}
inline void Value::truncate_string(std::size_t size) noexcept {
    // Undoes appends, which made the payload this Value's own; when nothing was appended the
    // size asked for is the current one, and nothing changes.
    auto* s = static_cast<StringObject*>(bits_.object);
    if (size < s->size) {
        s->size = size;
        s->key_hash = 0;
    }
}

bool is_truthy(const Value& value) noexcept;

}  // namespace kovrel
