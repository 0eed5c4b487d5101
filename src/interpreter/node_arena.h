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
// An object that needs its destructor run carries it in the word before it; arrays of such
// objects list theirs. The lists of allocations and of destructors are chains of small
// chunks (no array that doubles and copies), the first ones short since most bodies are small.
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
        if constexpr (std::is_trivially_destructible_v<T>) {
            return ::new (allocate(sizeof(T))) T(std::forward<Args>(args)...);
        } else {
            // The object's destructor sits in the word before it: 8 bytes instead of an entry
            // of 16 on the list of destructors (string literals are many).
            static_assert(alignof(T) <= sizeof(Destroy));
            auto* prefix = static_cast<Destroy*>(allocate_with_destructor(sizeof(Destroy) + sizeof(T)));
            *prefix = nullptr;  // nothing to destroy should the constructor throw
            T* object = ::new (prefix + 1) T(std::forward<Args>(args)...);
            *prefix = [](void* p) noexcept { static_cast<T*>(p)->~T(); };
            return object;
        }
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

    // One allocation for a node of type T and the array of `count` E it refers to (a call's
    // arguments): one block instead of two, and one entry on the list. The node is built in
    // `place` once the array is filled, so that its shape is known.
    template <class T, class E>
    struct NodeWithArray {
        void* place;
        std::span<E> array;
    };
    template <class T, class E>
    NodeWithArray<T, E> room_with_array(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_destructible_v<E>);
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && alignof(E) <= alignof(T));
        constexpr std::size_t head = (sizeof(T) + alignof(E) - 1) / alignof(E) * alignof(E);
        if (count > (max_bytes - head) / sizeof(E)) throw std::bad_alloc();
        auto* place = static_cast<std::byte*>(allocate(head + count * sizeof(E)));
        E* first = reinterpret_cast<E*>(place + head);
        for (std::size_t i = 0; i < count; ++i) ::new (first + i) E();
        return {place, {first, count}};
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

    using Destroy = void (*)(void*) noexcept;
    struct Destructor {
        void* object;
        Destroy destroy;
    };
    // An allocation listed with this bit set begins with the Destroy of the object after it.
    static constexpr std::uintptr_t has_destructor = 1;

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

    void* allocate_with_destructor(std::size_t bytes) {
        reserve(allocations_);
        void* place = ::operator new(bytes);
        add(allocations_, reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(place) | has_destructor));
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
        drain(allocations_, [](void* entry) noexcept {
            const auto bits = reinterpret_cast<std::uintptr_t>(entry);
            auto* place = reinterpret_cast<void*>(bits & ~has_destructor);
            if ((bits & has_destructor) != 0) {
                auto* prefix = static_cast<Destroy*>(place);
                if (*prefix != nullptr) (*prefix)(prefix + 1);
            }
            ::operator delete(place);
        });
    }

    Chunk<void*>* allocations_ = nullptr;
    Chunk<Destructor>* destructors_ = nullptr;
};

}  // namespace kovrel
