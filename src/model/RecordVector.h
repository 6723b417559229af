#pragma once
// The vectors a record owns (its kept bytes, status history, action list, category children),
// one pointer wide.
//
// Most of these vectors are empty or hold a few entries, and an element holds tens of thousands
// of records: a std::vector's three words each would cost more than the entries. A
// RecordVector is one pointer, nullptr while it has never held anything, else a block holding
// its size and capacity followed by the entries. The block comes from the cold chunks of the
// current record arena while a RecordArenaScope is open, else from the heap, and goes back
// wherever it came from (model/RecordArena.h): a record moved to another element, or kept
// after its element is released, takes its vectors along.
//
// The interface is the part of std::vector's the records' code uses; iterators are pointers.
// Blocks are allocated at the size asked for by assign, reserve and a first resize (an element
// read takes no slack), and grow geometrically when entries are added one by one.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/RecordArena.h"

namespace korva {

template <class T> class RecordVector {
    static_assert(alignof(T) <= 8, "the arena's cold blocks are aligned to 8 bytes");
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_destructible_v<T>,
                  "entries move between blocks without throwing");

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    RecordVector() noexcept = default;
    explicit RecordVector(size_t count) { resize(count); }
    RecordVector(size_t count, const T& value) { assign(count, value); }
    template <std::input_iterator It> RecordVector(It first, It last) { assign(first, last); }
    RecordVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    // A copy takes a block of its own, from wherever blocks come from where it is made.
    RecordVector(const RecordVector& other) requires std::is_copy_constructible_v<T> {
        assign(other.begin(), other.end());
    }
    // A move hands the block over.
    RecordVector(RecordVector&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    ~RecordVector() { releaseBlock(); }

    RecordVector& operator=(const RecordVector& other) requires std::is_copy_assignable_v<T> &&
        std::is_copy_constructible_v<T> {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    RecordVector& operator=(RecordVector&& other) noexcept {
        if (this != &other) {
            RecordVector gone(std::move(*this));
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }
    RecordVector& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }

    // Size and storage.
    size_t size() const noexcept { return block_ ? block_->size : 0; }
    size_t capacity() const noexcept { return block_ ? block_->capacity : 0; }
    bool empty() const noexcept { return size() == 0; }
    static constexpr size_t max_size() noexcept { return kMaxSize; }
    T* data() noexcept { return block_ ? entries(block_) : nullptr; }
    const T* data() const noexcept { return block_ ? entries(block_) : nullptr; }

    // Iteration.
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size(); }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size(); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    // Entries.
    T& operator[](size_t index) noexcept { return data()[index]; }
    const T& operator[](size_t index) const noexcept { return data()[index]; }
    T& at(size_t index) {
        if (index >= size()) throw std::out_of_range("record vector index");
        return data()[index];
    }
    const T& at(size_t index) const {
        if (index >= size()) throw std::out_of_range("record vector index");
        return data()[index];
    }
    T& front() noexcept { return data()[0]; }
    const T& front() const noexcept { return data()[0]; }
    T& back() noexcept { return data()[size() - 1]; }
    const T& back() const noexcept { return data()[size() - 1]; }

    // Replacing the whole contents: in the block already held when it is large enough, else in
    // a new block of exactly the size needed.
    template <std::input_iterator It> void assign(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            const size_t count = checkedCount(std::distance(first, last));
            if (overlaps(first, count)) {
                // From the entries themselves: a shorter run of them moves to the front.
                if constexpr (std::is_trivially_copyable_v<T>) {
                    if (count != 0) std::memmove(data(), std::to_address(first), count * sizeof(T));
                    block_->size = static_cast<uint32_t>(count);
                } else {
                    std::vector<T> copied(first, last);
                    clear();
                    for (T& entry : copied) emplace_back(std::move(entry));
                }
                return;
            }
            clear();
            if (count == 0) return;
            if (count > capacity()) replaceBlock(count);
            T* out = data();
            if constexpr (std::is_trivially_copyable_v<T> && std::contiguous_iterator<It> &&
                          std::is_same_v<std::remove_cv_t<std::iter_value_t<It>>, T>) {
                std::memcpy(out, std::to_address(first), count * sizeof(T));
                block_->size = static_cast<uint32_t>(count);
            } else {
                for (; first != last; ++first, ++block_->size)
                    ::new (static_cast<void*>(out + block_->size)) T(*first);
            }
        } else {
            clear();
            for (; first != last; ++first) emplace_back(*first);
        }
    }
    void assign(size_t count, const T& value) {
        checkedCount(count);
        const T kept = value; // may be one of the entries
        clear();
        if (count == 0) return;
        if (count > capacity()) replaceBlock(count);
        for (T* out = data(); block_->size < count; ++block_->size)
            ::new (static_cast<void*>(out + block_->size)) T(kept);
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    // Every entry goes; the block stays for what is added next.
    void clear() noexcept {
        if (!block_) return;
        std::destroy_n(entries(block_), block_->size);
        block_->size = 0;
    }
    // Gives back the block's slack, and the block itself when it holds nothing.
    void shrink_to_fit() {
        if (capacity() == size()) return;
        if (empty()) {
            releaseBlock();
            return;
        }
        replaceBlock(size());
    }
    void reserve(size_t count) {
        if (count > capacity()) replaceBlock(checkedCount(count));
    }
    void resize(size_t count) {
        resizeWith(count, [](T* at) { ::new (static_cast<void*>(at)) T(); });
    }
    void resize(size_t count, const T& value) {
        const T kept = value; // may be one of the entries
        resizeWith(count, [&kept](T* at) { ::new (static_cast<void*>(at)) T(kept); });
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args> T& emplace_back(Args&&... args) {
        const size_t count = size();
        if (count < capacity()) {
            T* at = ::new (static_cast<void*>(data() + count)) T(std::forward<Args>(args)...);
            ++block_->size;
            return *at;
        }
        // The new entry is made first: the arguments may refer to entries of the old block.
        Block* grown = newBlock(grownCapacity(count + 1));
        T* at;
        try {
            at = ::new (static_cast<void*>(entries(grown) + count)) T(std::forward<Args>(args)...);
        } catch (...) {
            freeBlock(grown);
            throw;
        }
        moveEntries(data(), entries(grown), count);
        grown->size = static_cast<uint32_t>(count + 1);
        adopt(grown);
        return *at;
    }
    void pop_back() noexcept {
        std::destroy_at(data() + size() - 1);
        --block_->size;
    }

    iterator insert(const_iterator position, const T& value) { return emplace(position, value); }
    iterator insert(const_iterator position, T&& value) {
        return emplace(position, std::move(value));
    }
    iterator insert(const_iterator position, size_t count, const T& value) {
        const T kept = value; // may be one of the entries
        const size_t index = indexOf(position);
        for (size_t k = 0; k < count; ++k) emplace_back(kept);
        return rotateIn(index, size() - count);
    }
    template <std::forward_iterator It>
    iterator insert(const_iterator position, It first, It last) {
        const size_t index = indexOf(position);
        const size_t count = checkedCount(std::distance(first, last));
        if (count == 0) return data() + index;
        const size_t before = size();
        if (overlaps(first, count)) {
            std::vector<T> copied(first, last);
            reserveFor(before + count);
            for (T& entry : copied) emplace_back(std::move(entry));
            return rotateIn(index, before);
        }
        reserveFor(before + count);
        for (; first != last; ++first, ++block_->size)
            ::new (static_cast<void*>(data() + block_->size)) T(*first);
        return rotateIn(index, before);
    }
    iterator insert(const_iterator position, std::initializer_list<T> values) {
        return insert(position, values.begin(), values.end());
    }
    template <class... Args> iterator emplace(const_iterator position, Args&&... args) {
        const size_t index = indexOf(position);
        T made(std::forward<Args>(args)...); // the arguments may refer to entries
        emplace_back(std::move(made));
        return rotateIn(index, size() - 1);
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const size_t from = indexOf(first);
        const size_t to = indexOf(last);
        if (from == to) return data() + from;
        T* at = data();
        std::move(at + to, at + size(), at + from);
        const size_t kept = size() - (to - from);
        std::destroy(at + kept, at + size());
        block_->size = static_cast<uint32_t>(kept);
        return at + from;
    }

    void swap(RecordVector& other) noexcept { std::swap(block_, other.block_); }
    friend void swap(RecordVector& a, RecordVector& b) noexcept { a.swap(b); }

    bool operator==(const RecordVector& other) const requires std::equality_comparable<T> {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    // The start of every block; the entries follow at kOffset.
    struct Block {
        uint32_t size;
        uint32_t capacity;
    };
    static constexpr size_t kOffset = std::max(sizeof(Block), alignof(T));
    static constexpr size_t kMaxSize =
        std::min<size_t>(std::numeric_limits<uint32_t>::max(),
                         (std::numeric_limits<size_t>::max() - kOffset) / sizeof(T));
    // Entries added one by one start with a block of at least 16 bytes: the header and a word.
    static constexpr size_t kFirstGrowth =
        sizeof(T) + kOffset >= 16 ? 1 : (16 - kOffset) / sizeof(T);

    static T* entries(Block* block) noexcept {
        return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(block) + kOffset));
    }
    static const T* entries(const Block* block) noexcept {
        return std::launder(
            reinterpret_cast<const T*>(reinterpret_cast<const char*>(block) + kOffset));
    }

    template <std::integral N> static size_t checkedCount(N count) {
        if constexpr (std::is_signed_v<N>) {
            if (count < 0) return 0;
        }
        if (static_cast<std::make_unsigned_t<N>>(count) > kMaxSize)
            throw std::length_error("record vector too long");
        return static_cast<size_t>(count);
    }

    // An empty block for `capacity` (at least 1) entries.
    static Block* newBlock(size_t capacity) {
        void* raw = record_storage::allocateCold(kOffset + checkedCount(capacity) * sizeof(T));
        return ::new (raw) Block{0, static_cast<uint32_t>(capacity)};
    }
    static void freeBlock(Block* block) noexcept {
        record_storage::Release(block, kOffset + size_t{block->capacity} * sizeof(T));
    }

    // Moves `count` entries into uninitialised storage and ends the moved-from ones.
    static void moveEntries(T* from, T* to, size_t count) noexcept {
        if (count == 0) return;
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
        } else {
            for (size_t k = 0; k < count; ++k) {
                ::new (static_cast<void*>(to + k)) T(std::move(from[k]));
                std::destroy_at(from + k);
            }
        }
    }

    // Ends the entries and gives the block back.
    void releaseBlock() noexcept {
        if (!block_) return;
        clear();
        freeBlock(std::exchange(block_, nullptr));
    }
    // `grown` holds the entries now: the old block goes.
    void adopt(Block* grown) noexcept {
        if (block_) freeBlock(block_);
        block_ = grown;
    }
    // Moves the entries into a new block for `capacity` entries.
    void replaceBlock(size_t capacity) {
        Block* grown = newBlock(capacity);
        const size_t count = size();
        moveEntries(data(), entries(grown), count);
        grown->size = static_cast<uint32_t>(count);
        adopt(grown);
    }
    size_t grownCapacity(size_t needed) const {
        checkedCount(needed);
        const size_t doubled = capacity() > kMaxSize / 2 ? kMaxSize : capacity() * 2;
        return std::max({needed, doubled, kFirstGrowth});
    }
    void reserveFor(size_t needed) {
        if (needed > capacity()) replaceBlock(grownCapacity(needed));
    }

    // Resizing: a vector grown from nothing takes a block of exactly `count` entries.
    template <class Make> void resizeWith(size_t count, Make make) {
        const size_t before = size();
        if (count <= before) {
            if (count < before) erase(begin() + count, end());
            return;
        }
        if (count > capacity()) {
            const size_t doubled = capacity() > kMaxSize / 2 ? kMaxSize : capacity() * 2;
            replaceBlock(std::max(checkedCount(count), doubled));
        }
        T* at = data();
        for (; block_->size < count; ++block_->size) make(at + block_->size);
    }

    size_t indexOf(const_iterator position) const noexcept {
        return static_cast<size_t>(position - begin());
    }
    // The entries from `appended` on were added at the end: they move to `index`.
    iterator rotateIn(size_t index, size_t appended) {
        T* at = data();
        std::rotate(at + index, at + appended, at + size());
        return at + index;
    }
    // True when `count` entries from `first` lie in this vector's own block.
    template <class It> bool overlaps(It first, size_t count) const noexcept {
        if constexpr (std::contiguous_iterator<It> &&
                      std::is_same_v<std::remove_cv_t<std::iter_value_t<It>>, T>) {
            if (count == 0 || empty()) return false;
            const T* from = std::to_address(first);
            const std::less<const T*> below;
            return !below(from, begin()) && below(from, end());
        } else {
            return false;
        }
    }

    Block* block_ = nullptr;
};

} // namespace korva
