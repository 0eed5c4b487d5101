#pragma once
// Storage for the nodes of one lowered body, all freed together: a body frees flat, whatever
// its depth, without walking its tree.
//
// Each node is its own allocation, of its own size, listed in the arena. Lowering frees the
// parsed tree statement by statement as it goes, and the allocator serves a size from the
// blocks of that size freed last: the execution tree's nodes (a few sizes, mostly 32 to 64
// bytes) land in the memory the parsed tree's nodes (the same few sizes) have just given
// back. Carving nodes out of larger blocks of one size instead made the allocator move whole
// spans of freed nodes to that size, handing their pages back to the system and faulting them
// in again: on a large script that cost twice the lowering itself.
//
// The lists of allocations and of destructors are chains of small chunks (no array that
// doubles and copies), the first ones short since most bodies are small.
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace kovrel {

class NodeArena {
public:
    NodeArena() = default;
    ~NodeArena() { release(); }
    NodeArena(NodeArena&& other) noexcept
        : allocations_(std::exchange(other.allocations_, nullptr)),
          destructors_(std::exchange(other.destructors_, nullptr)) {}
    NodeArena& operator=(NodeArena&&) = delete;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    template <class T, class... Args>
    T* make(Args&&... args) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if constexpr (!std::is_trivially_destructible_v<T>) reserve(destructors_);
        void* place = allocate(sizeof(T));
        T* object = ::new (place) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>)
            add(destructors_, Destructor{object, [](void* p) noexcept { static_cast<T*>(p)->~T(); }});
        return object;
    }

    // Room for `count` default-made elements of a trivially destructible T.
    template <class T>
    std::span<T> array(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (count == 0) return {};
        if (count > max_bytes / sizeof(T)) throw std::bad_alloc();
        T* first = static_cast<T*>(allocate(sizeof(T) * count));
        for (std::size_t i = 0; i < count; ++i) ::new (first + i) T();
        return {first, count};
    }

    // Room for `count` default-made elements of any T, each destroyed with the arena.
    template <class T>
    std::span<T> objects(std::size_t count) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        static_assert(std::is_nothrow_default_constructible_v<T>);
        if constexpr (std::is_trivially_destructible_v<T>) {
            return array<T>(count);
        } else {
            if (count == 0) return {};
            if (count > max_bytes / sizeof(T)) throw std::bad_alloc();
            T* first = static_cast<T*>(allocate(sizeof(T) * count));
            for (std::size_t i = 0; i < count; ++i) {
                reserve(destructors_);
                ::new (first + i) T();
                add(destructors_, Destructor{first + i, [](void* p) noexcept { static_cast<T*>(p)->~T(); }});
            }
            return {first, count};
        }
    }

private:
    static constexpr std::size_t max_bytes = std::size_t{1} << 40;

    struct Destructor {
        void* object;
        void (*destroy)(void*) noexcept;
    };

    // A chunk of a list: its header, then `capacity` entries, newest last.
    template <class Entry>
    struct Chunk {
        Chunk* previous;
        std::uint32_t used;
        std::uint32_t capacity;

        Entry* entries() noexcept { return reinterpret_cast<Entry*>(this + 1); }
        // A chunk's bytes: 64 for the first, doubling to 256 (the allocator's small blocks).
        static std::size_t bytes_after(const Chunk* previous) noexcept {
            if (previous == nullptr) return 64;
            const std::size_t last = sizeof(Chunk) + previous->capacity * sizeof(Entry);
            return last * 2 > 256 ? 256 : last * 2;
        }
    };
    static_assert(sizeof(Chunk<Destructor>) % alignof(Destructor) == 0);

    // Makes room for one more entry, so that adding it cannot fail.
    template <class Entry>
    static void reserve(Chunk<Entry>*& list) {
        if (list != nullptr && list->used < list->capacity) return;
        const std::size_t bytes = Chunk<Entry>::bytes_after(list);
        auto* chunk = static_cast<Chunk<Entry>*>(::operator new(bytes));
        chunk->previous = list;
        chunk->used = 0;
        chunk->capacity = static_cast<std::uint32_t>((bytes - sizeof(Chunk<Entry>)) / sizeof(Entry));
        list = chunk;
    }

    template <class Entry>
    static void add(Chunk<Entry>* list, Entry entry) noexcept {
        list->entries()[list->used++] = entry;
    }

    void* allocate(std::size_t bytes) {
        reserve(allocations_);
        void* place = ::operator new(bytes);
        add(allocations_, place);
        return place;
    }

    template <class Entry, class Each>
    static void drain(Chunk<Entry>*& list, Each each) noexcept {
        while (Chunk<Entry>* chunk = list) {
            for (std::uint32_t i = chunk->used; i-- > 0;) each(chunk->entries()[i]);
            list = chunk->previous;
            ::operator delete(chunk);
        }
    }

    void release() noexcept {
        drain(destructors_, [](const Destructor& d) noexcept { d.destroy(d.object); });
        drain(allocations_, [](void* place) noexcept { ::operator delete(place); });
    }

    Chunk<void*>* allocations_ = nullptr;
    Chunk<Destructor>* destructors_ = nullptr;
};

}  // namespace kovrel
