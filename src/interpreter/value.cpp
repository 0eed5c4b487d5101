#include "interpreter/value.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "interpreter/dict.h"
#include "interpreter/exec_tree.h"

namespace kovrel {

struct DictObject : HeapObject {
    DictMap map;
    DictObject() : HeapObject(ValueKind::Dict) {}
    explicit DictObject(DictMap&& m) : HeapObject(ValueKind::Dict), map(std::move(m)) {}
    explicit DictObject(const DictMap& m) : HeapObject(ValueKind::Dict), map(m) {}
};

// ---------------------------------------------------------------------------------------
// Construction and access

namespace {

// `n` bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as a word from each end (the two may overlap).
template <class Word>
inline void copy_two_words(char* to, const char* from, std::size_t n) noexcept {
    Word head, tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

// Most texts a script makes are a few bytes long: these are copied with two overlapping
// word moves rather than a call into the C library.
inline void copy_text(char* to, const char* from, std::size_t n) noexcept {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copy_two_words<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copy_two_words<std::uint32_t>(to, from, n);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

}  // namespace

StringObject* StringObject::make(std::string_view text, std::size_t capacity, ValueKind kind) {
    // The block is rounded up to the allocator's 16-byte granule; the slack is room to grow.
    constexpr std::size_t header = sizeof(StringObject);
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / 2;
    capacity = std::max(capacity, text.size());
    if (capacity > most) throw std::length_error("string too long");
    const std::size_t block = (header + capacity + 15) & ~std::size_t{15};
    auto* object = new (::operator new(block)) StringObject(kind);
    object->size = text.size();
    object->capacity = block - header;
    copy_text(object->chars(), text.data(), text.size());
    return object;
}

void StringObject::free(StringObject* object) noexcept {
    object->~StringObject();
    ::operator delete(static_cast<void*>(object));  // unsized: clang has no sized delete by default
}

Value Value::string(std::string_view text, std::size_t room) {
    return from_object(StringObject::make(text, room, ValueKind::String));
}

Value Value::error(std::string_view message) {
    return from_object(StringObject::make(message, 0, ValueKind::Error));
}

void Value::append_to_string(std::string_view tail) {
    auto* s = static_cast<StringObject*>(bits_.object);
    const std::size_t size = s->size;
    if (s->refs == 1 && tail.size() <= s->capacity - size) {
        // `tail` may be this very text: it lies before the bytes written.
        copy_text(s->chars() + size, tail.data(), tail.size());
        s->size = size + tail.size();
        s->key_hash = 0;
        return;
    }
    append_in_new_block(tail);
}

// Out of line, so that appending where there is room keeps a small frame.
void Value::append_in_new_block(std::string_view tail) {
    const auto* s = static_cast<const StringObject*>(bits_.object);
    const std::size_t size = s->size;
    // Twice the old room when full (make refuses what no block can hold); the old block,
    // which `tail` may point into, is released only after the copy.
    const std::size_t needed = size + tail.size();  // both at most half the address range
    const std::size_t room = s->refs == 1 ? std::max(needed, 2 * s->capacity) : needed;
    StringObject* grown = StringObject::make(s->view(), room, kind_);
    copy_text(grown->chars() + size, tail.data(), tail.size());
    grown->size = needed;
    *this = from_object(grown);
}

Value Value::array(std::vector<Value> items) { return from_object(new ArrayObject(std::move(items))); }

Value Value::dict() { return from_object(new DictObject()); }

Value Value::dict(DictMap map) { return from_object(new DictObject(std::move(map))); }

Value Value::function(FunctionBody* body) noexcept { return from_object(body); }

Value Value::rect(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return from_object(new RectObject(x, y, w, h));
}

Value Value::color(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    Value v;
    v.set_head(ValueKind::Color, static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
                                     static_cast<std::uint32_t>(b) << 16);
    return v;
}

Value Value::circle(std::int32_t x, std::int32_t y, std::uint32_t radius) noexcept {
    Value v;
    v.set_head(ValueKind::Circle, 0, x);
    v.bits_.circle.y = y;
    v.bits_.circle.radius = radius;
    return v;
}

Value Value::triangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t x3, std::int32_t y3) {
    return from_object(new TriangleObject(x1, y1, x2, y2, x3, y3));
}

const DictMap& Value::as_dict() const noexcept { return static_cast<const DictObject*>(bits_.object)->map; }

DictMap& Value::dict_mut() {
    if (bits_.object->refs > 1) unshare();
    return static_cast<DictObject*>(bits_.object)->map;
}

void Value::unshare() {
    HeapObject* shared = bits_.object;
    HeapObject* clone = nullptr;
    switch (kind_) {
        case ValueKind::String:
        case ValueKind::Error:
            clone = StringObject::make(static_cast<StringObject*>(shared)->view(), 0, kind_);
            break;
        case ValueKind::Array:
            // Copies the element Values: counts go up, nothing beneath is cloned yet.
            clone = new ArrayObject(static_cast<ArrayObject*>(shared)->items);
            break;
        case ValueKind::Dict:
            clone = new DictObject(static_cast<DictObject*>(shared)->map);
            break;
        case ValueKind::Integer:
        case ValueKind::Float:
        case ValueKind::Boolean:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Null:
            return;  // immutable or inline: nothing to clone
    }
    --shared->refs;  // still above zero: the count was above one
    bits_.object = clone;
}

// ---------------------------------------------------------------------------------------
// Destruction

// Lets the destructor below take a payload out of a Value without dropping its reference.
struct ValueInternals {
    static HeapObject* take_object(Value& v) noexcept {
        if (!Value::is_heap_kind(v.kind_)) return nullptr;
        HeapObject* object = v.bits_.object;
        v.set_head(ValueKind::Null);
        return object;
    }
};

namespace {

bool holds_values(ValueKind kind) { return kind == ValueKind::Array || kind == ValueKind::Dict; }

// Containers waiting to be freed form a stack linked through their reference-count field,
// which is free once the count is zero: freeing needs no allocation and no host recursion,
// however deeply arrays and dictionaries nest.
struct PendingStack {
    HeapObject* top = nullptr;

    void push(HeapObject* object) noexcept {
        object->refs = reinterpret_cast<std::uintptr_t>(top);
        top = object;
    }
    HeapObject* pop() noexcept {
        HeapObject* object = top;
        if (object) top = reinterpret_cast<HeapObject*>(static_cast<std::uintptr_t>(object->refs));
        return object;
    }
};

void delete_leaf(HeapObject* object) noexcept {
    switch (object->kind) {
        case ValueKind::String:
        case ValueKind::Error:
            StringObject::free(static_cast<StringObject*>(object));
            return;
        case ValueKind::Function:
            // A body is as deep as its source text, which the parser already bounded.
            delete static_cast<FunctionBody*>(object);
            return;
        case ValueKind::Rect:
            delete static_cast<RectObject*>(object);
            return;
        case ValueKind::Triangle:
            delete static_cast<TriangleObject*>(object);
            return;
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Integer:
        case ValueKind::Float:
        case ValueKind::Boolean:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Null:
            return;  // containers go through the pending stack; the rest are never on the heap
    }
}

// Drops the reference `v` holds; a container whose count reaches zero waits on `pending`.
void drop_reference(Value& v, PendingStack& pending) noexcept {
    HeapObject* object = ValueInternals::take_object(v);
    if (object == nullptr || --object->refs != 0) return;
    if (holds_values(object->kind)) {
        pending.push(object);
    } else {
        delete_leaf(object);
    }
}

}  // namespace

namespace {

// Kept out of line, so that freeing a string does not pay for this loop's frame.
[[gnu::noinline]] void destroy_containers(HeapObject* object) noexcept {
    PendingStack pending;
    pending.push(object);
    while (HeapObject* container = pending.pop()) {
        if (container->kind == ValueKind::Array) {
            auto* array = static_cast<ArrayObject*>(container);
            for (Value& item : array->items) drop_reference(item, pending);
            delete array;
        } else {
            auto* dict = static_cast<DictObject*>(container);
            dict->map.take_entries_before_destruction([&](Value& key, Value& value) {
                drop_reference(key, pending);
                drop_reference(value, pending);
            });
            delete dict;
        }
    }
}

}  // namespace

void destroy_heap_object(HeapObject* object) noexcept {
    if (object->kind == ValueKind::String) {  // the most common by far
        StringObject::free(static_cast<StringObject*>(object));
    } else if (holds_values(object->kind)) {
        destroy_containers(object);
    } else {
        delete_leaf(object);
    }
}

// ---------------------------------------------------------------------------------------
// Truth

bool is_truthy(const Value& value) noexcept {
    switch (value.kind()) {
        case ValueKind::Integer: return value.as_integer() != 0;
        case ValueKind::Float: return value.as_float() != 0.0;  // NaN is true
        case ValueKind::Boolean: return value.as_boolean();
        case ValueKind::Null:
        case ValueKind::Error:
            return false;
        case ValueKind::String:
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
            return true;
    }
    return false;
}

}  // namespace kovrel
