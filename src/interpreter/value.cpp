#include "interpreter/value.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "interpreter/dict.h"
#include "interpreter/exec_tree.h"
#include "support/number_text.h"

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

const FunctionBody& Value::as_function() const noexcept {
    return *static_cast<const FunctionBody*>(bits_.object);
}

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
            dict->map.drain([&](Value& key, Value& value) {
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
// Display

namespace {

template <class Int>
void append_int(std::string& out, Int value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// "Name(a, b, c)": the display of the drawing records.
void append_record(std::string& out, std::string_view name, std::initializer_list<std::int64_t> fields) {
    out += name;
    out += '(';
    bool first = true;
    for (std::int64_t field : fields) {
        if (!first) out += ", ";
        first = false;
        append_int(out, field);
    }
    out += ')';
}

void append_scalar(std::string& out, const Value& value) {
    switch (value.kind()) {
        case ValueKind::Integer:
            append_int(out, value.as_integer());
            return;
        case ValueKind::Float:
            append_float(out, value.as_float());
            return;
        case ValueKind::String:
            out += value.as_string();
            return;
        case ValueKind::Boolean:
            out += value.as_boolean() ? "true" : "false";
            return;
        case ValueKind::Function:
            out += "<function>";
            return;
        case ValueKind::Rect: {
            const RectObject& r = value.as_rect();
            append_record(out, "Rect", {r.x, r.y, r.w, r.h});
            return;
        }
        case ValueKind::Color: {
            ColorRGB c = value.as_color();
            append_record(out, "Color", {c.r, c.g, c.b});
            return;
        }
        case ValueKind::Circle: {
            CircleXYR c = value.as_circle();
            append_record(out, "Circle", {c.x, c.y, c.radius});
            return;
        }
        case ValueKind::Triangle: {
            const TriangleObject& t = value.as_triangle();
            append_record(out, "Triangle", {t.x1, t.y1, t.x2, t.y2, t.x3, t.y3});
            return;
        }
        case ValueKind::Null:
            out += "null";
            return;
        case ValueKind::Error:
            out += "Error: ";
            out += value.as_string();
            return;
        case ValueKind::Array:
        case ValueKind::Dict:
            return;  // containers are walked by append_display_string
    }
}

// One open container in the display walk: the next element or slot to show.
struct DisplayFrame {
    const Value* container;
    std::size_t next;
    bool wrote_entry;
};

}  // namespace

// Walks nested containers with an explicit stack, so any depth displays without
// exhausting the host stack.
void append_display_string(std::string& out, const Value& value) {
    if (!value.is(ValueKind::Array) && !value.is(ValueKind::Dict)) {
        append_scalar(out, value);
        return;
    }
    std::vector<DisplayFrame> open;
    auto enter = [&](const Value& v) {
        if (v.is(ValueKind::Array)) {
            out += '[';
            open.push_back({&v, 0, false});
        } else if (v.is(ValueKind::Dict)) {
            out += '{';
            open.push_back({&v, 0, false});
        } else {
            append_scalar(out, v);
        }
    };
    enter(value);
    while (!open.empty()) {
        DisplayFrame& frame = open.back();
        const Value* child = nullptr;
        if (frame.container->is(ValueKind::Array)) {
            const std::vector<Value>& items = frame.container->as_array();
            if (frame.next < items.size()) {
                if (frame.wrote_entry) out += ", ";
                child = &items[frame.next++];
            }
        } else {
            const DictMap& map = frame.container->as_dict();
            while (frame.next < map.slot_count() && map.key_at(frame.next) == nullptr) ++frame.next;
            if (frame.next < map.slot_count()) {
                if (frame.wrote_entry) out += ", ";
                out += map.key_at(frame.next)->as_string();
                out += ": ";
                child = &map.value_at(frame.next++);
            }
        }
        if (child == nullptr) {
            out += frame.container->is(ValueKind::Array) ? ']' : '}';
            open.pop_back();
            continue;
        }
        frame.wrote_entry = true;
        enter(*child);  // may grow `open`: `frame` is not used after this
    }
}

void append_display_string(Value& out, const Value& value) {
    if (value.is(ValueKind::String)) {
        out.append_to_string(value.as_string());
    } else if (value.is(ValueKind::Integer)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.as_integer()).ptr;
        out.append_to_string(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    } else {
        out.append_to_string(display_string(value));
    }
}

std::string display_string(const Value& value) {
    std::string out;
    append_display_string(out, value);
    return out;
}

// The shortest digits that read back as the same double come from to_chars in scientific
// form ("d.ddde±x"); the decimal point is then placed by hand, so no exponent is ever shown.
void append_float(std::string& out, double value) {
    if (append_non_finite(out, value)) return;
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* p = buffer;
    const char* end = result.ptr;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[24];
    std::size_t count = 0;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    if (p != end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);

    // Digits before the decimal point; may be zero or negative for magnitudes below one.
    const long before_point = static_cast<long>(exponent) + 1;
    if (before_point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-before_point), '0');
        out.append(digits, count);
    } else if (static_cast<std::size_t>(before_point) >= count) {
        out.append(digits, count);
        out.append(static_cast<std::size_t>(before_point) - count, '0');
    } else {
        out.append(digits, static_cast<std::size_t>(before_point));
        out += '.';
        out.append(digits + before_point, count - static_cast<std::size_t>(before_point));
    }
}

// ---------------------------------------------------------------------------------------
// Type names and truth

std::string_view type_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer: return "number";
        case ValueKind::Float: return "float";
        case ValueKind::String: return "string";
        case ValueKind::Boolean: return "boolean";
        case ValueKind::Array: return "array";
        case ValueKind::Dict: return "dict";
        case ValueKind::Null: return "null";
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Error:
            return "unknown";
    }
    return "unknown";
}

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
