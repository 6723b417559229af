#pragma once
// A view of the list of open elements, for the parts of the program that read or change the
// elements but do not own the list: they are handed it (by the workspace, or by the caller
// that has one) instead of reaching for the list itself. The view is live: it sees elements
// opened or closed after it was made. It never adds or removes an element; that goes through
// the workspace.
//
// No Qt here.
#include <cstdint>
#include <memory>

namespace korva {

struct TElement;

class OpenElements {
public:
    // The entries 0 .. count - 1 of `entries` are the open elements; both stay with their owner,
    // which keeps them alive for as long as the view is used.
    OpenElements(std::unique_ptr<TElement>* entries, const int32_t& count)
        : entries_(entries), count_(&count) {}

    // No open elements.
    static OpenElements none() {
        static const int32_t kZero = 0;
        return OpenElements(nullptr, kZero);
    }

    int32_t size() const { return entries_ != nullptr ? *count_ : 0; }
    bool empty() const { return size() == 0; }

    // The element at `index`, nullptr outside 0 .. size() - 1 or for an empty entry.
    TElement* at(int32_t index) const {
        return index >= 0 && index < size() ? entries_[index].get() : nullptr;
    }
    TElement* operator[](int32_t index) const { return at(index); }

    // The entry itself: the owner's slot, for code that hands an element on by its slot (the
    // merge replaces the master in place). nullptr outside 0 .. size() - 1.
    std::unique_ptr<TElement>* slot(int32_t index) const {
        return index >= 0 && index < size() ? &entries_[index] : nullptr;
    }

    // Position of `element` in the list, -1 when it is not listed.
    int32_t indexOf(const TElement* element) const {
        if (element == nullptr) return -1;
        for (int32_t i = 0; i < size(); ++i)
            if (entries_[i].get() == element) return i;
        return -1;
    }

    // Walks the open elements (empty entries as nullptr), in list order.
    class iterator {
    public:
        iterator(std::unique_ptr<TElement>* at) : at_(at) {}
        TElement* operator*() const { return at_->get(); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        std::unique_ptr<TElement>* at_;
    };
    iterator begin() const { return iterator(entries_); }
    iterator end() const { return iterator(entries_ != nullptr ? entries_ + size() : nullptr); }

private:
    std::unique_ptr<TElement>* entries_;
    const int32_t* count_;
};

} // namespace korva
