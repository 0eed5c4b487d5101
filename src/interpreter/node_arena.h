#pragma once
// Storage for the nodes of one lowered body. Nodes are placed one after another in blocks
// that grow as the body does and are all freed together: a body frees flat, whatever its
// depth, and small bodies (most functions) take one small block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace kovrel {

class NodeArena {
public:
    NodeArena() = default;
    ~NodeArena() { release(); }
    NodeArena(NodeArena&& other) noexcept
        : blocks_(std::move(other.blocks_)), destructors_(std::move(other.destructors_)),
          next_(std::exchange(other.next_, nullptr)), end_(std::exchange(other.end_, nullptr)) {}
    NodeArena& operator=(NodeArena&&) = delete;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    template <class T, class... Args>
    T* make(Args&&... args) {
        void* place = allocate(sizeof(T), alignof(T));
        T* object = ::new (place) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>) {
            try {
                destructors_.push_back({object, [](void* p) noexcept { static_cast<T*>(p)->~T(); }});
            } catch (...) {
                object->~T();
                throw;
            }
        }
        return object;
    }

    // Room for `count` default-made elements of a trivially destructible T.
    template <class T>
    std::span<T> array(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        if (count == 0) return {};
        if (count > max_block / sizeof(T)) throw std::bad_alloc();
        T* first = static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
        for (std::size_t i = 0; i < count; ++i) ::new (first + i) T();
        return {first, count};
    }

private:
    static constexpr std::size_t first_block = 256;
    static constexpr std::size_t largest_growth = 256;
    static constexpr std::size_t max_block = std::size_t{1} << 40;

    struct Destructor {
        void* object;
        void (*destroy)(void*) noexcept;
    };

    void* allocate(std::size_t size, std::size_t align) {
        auto at = reinterpret_cast<std::uintptr_t>(next_);
        at = (at + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
        if (next_ == nullptr || at + size > reinterpret_cast<std::uintptr_t>(end_)) return allocate_in_new_block(size, align);
        next_ = reinterpret_cast<std::byte*>(at + size);
        return reinterpret_cast<void*>(at);
    }

    void* allocate_in_new_block(std::size_t size, std::size_t align) {
        // Each block doubles the last, up to 64 KiB; a larger request gets a block of its own.
        std::size_t block = blocks_.empty() ? first_block : std::min(block_size_ * 2, largest_growth);
        if (block < size + align) block = size + align;
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(block));
        block_size_ = block;
        next_ = blocks_.back().get();
        end_ = next_ + block;
        return allocate(size, align);
    }

    void release() noexcept {
        for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it) it->destroy(it->object);
        destructors_.clear();
    }

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::vector<Destructor> destructors_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t block_size_ = 0;
};

}  // namespace kovrel
