#pragma once
// The texts of an element's records.
//
// A record read from an element file points its texts into a kept body, the block the reader
// copied all the element's texts into one after another (model/TextStore.h), instead of giving
// each text a string of its own: the body is kept by the record arena the record was read into
// (model/RecordArena.h), so it lives exactly as long as the last record that may point into it,
// whichever element that record has moved to. A text becomes a string of its own once it is
// assigned or edited, and every copy or move of a text is one of its own, so that only the
// record the reader filled ever points into a body.
//
// TText gives the const part of std::string that the code reads texts through (size, find,
// compare, iteration, conversion to std::string and std::string_view). Code that changes a text
// assigns it, or takes `edit()`: the text as a std::string of its own, for editors bound to a
// string and for building a text piece by piece. A text in a body is not followed by a zero;
// `c_str()` is left out on purpose (`str()` gives a terminated copy).
//
// All const members only read, so texts may be read from several threads at once (the filter
// scan) as long as nobody writes them.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace korva {

class TText {
public:
    using size_type = size_t;
    using value_type = char;
    using const_iterator = const char*;
    using iterator = const char*;
    static constexpr size_t npos = std::string_view::npos;
    // The longest text that keep() points at instead of copying.
    static constexpr size_t kMaxKeptLength = 0xFFFF;

    TText() noexcept = default;
    TText(const TText& other) { setOwned(other.view()); }
    TText(TText&& other) noexcept { take(other); }
    TText(const std::string& text) { setOwned(text); }
    TText(std::string&& text) { setOwned(std::move(text)); }
    TText(std::string_view text) { setOwned(text); }
    TText(const char* text) { setOwned(std::string_view(text ? text : "")); }
    // Most texts of a read element lie in its body: their destruction is one test.
    ~TText() {
        if (owned()) [[unlikely]]
            dropOwned();
    }

    TText& operator=(const TText& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    TText& operator=(TText&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    TText& operator=(const std::string& text) { return assign(std::string_view(text)); }
    TText& operator=(std::string&& text) {
        if (owned()) {
            ownedString() = std::move(text);
        } else {
            setOwned(std::move(text));
        }
        return *this;
    }
    TText& operator=(std::string_view text) { return assign(text); }
    TText& operator=(const char* text) { return assign(std::string_view(text ? text : "")); }

    TText& assign(std::string_view text) {
        if (owned()) {
            ownedString().assign(text.data(), text.size()); // std::string copes with overlap
        } else {
            setOwned(text);
        }
        return *this;
    }
    TText& assign(const char* text, size_t count) { return assign(std::string_view(text, count)); }
    TText& assign(size_t count, char c) { return assign(std::string(count, c)); }

    // Points the text at `count` bytes of a kept body (the reader's side: the caller makes sure
    // the body outlives this text). A text too long for the handle, or at an address it cannot
    // hold, becomes a string of its own instead.
    [[gnu::always_inline]] void keep(const char* text, size_t count) {
        const auto address = reinterpret_cast<uintptr_t>(text);
        if (count == 0 || count > kMaxKeptLength || (address & ~kAddressMask) != 0) [[unlikely]] {
            assign(std::string_view(text, count));
            return;
        }
        // The reader keeps texts in records just made: a string of its own is rare here.
        if (owned()) [[unlikely]]
            dropOwned();
        word_ = address | (static_cast<uintptr_t>(count) << kLengthShift);
    }
    // True while the text lies in a kept body.
    bool kept() const noexcept { return (word_ >> kLengthShift) != 0; }

    // The text as a string of its own, for changing it in place.
    std::string& edit() {
        if (!owned()) setOwned(view());
        return ownedString();
    }

    void clear() noexcept {
        if (owned()) {
            ownedString().clear();
        } else {
            word_ = 0;
        }
    }
    TText& operator+=(std::string_view text) {
        edit().append(text.data(), text.size());
        return *this;
    }
    TText& operator+=(char c) {
        edit().push_back(c);
        return *this;
    }
    TText& append(std::string_view text) { return *this += text; }
    void push_back(char c) { edit().push_back(c); }
    void resize(size_t count, char c = '\0') { edit().resize(count, c); }
    void erase(size_t position = 0, size_t count = npos) { edit().erase(position, count); }
    void pop_back() { edit().pop_back(); }
    // Through moves, so that a text in a body does not change records.
    void swap(TText& other) {
        TText kept(std::move(other));
        other = std::move(*this);
        *this = std::move(kept);
    }

    std::string_view view() const noexcept {
        const uintptr_t length = word_ >> kLengthShift;
        if (length != 0) return {reinterpret_cast<const char*>(word_ & kAddressMask), length};
        if (word_ == 0) return {kEmpty, 0};
        return ownedString();
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }

    const char* data() const noexcept { return view().data(); }
    size_t size() const noexcept { return view().size(); }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept {
        const std::string_view text = view();
        return text.data() + text.size();
    }
    const char* cbegin() const noexcept { return begin(); }
    const char* cend() const noexcept { return end(); }
    char operator[](size_t index) const noexcept { return data()[index]; }
    char at(size_t index) const { return view().at(index); }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    size_t find(std::string_view what, size_t from = 0) const noexcept {
        return view().find(what, from);
    }
    size_t find(char c, size_t from = 0) const noexcept { return view().find(c, from); }
    size_t rfind(std::string_view what, size_t from = npos) const noexcept {
        return view().rfind(what, from);
    }
    size_t rfind(char c, size_t from = npos) const noexcept { return view().rfind(c, from); }
    size_t find_first_of(std::string_view set, size_t from = 0) const noexcept {
        return view().find_first_of(set, from);
    }
    size_t find_first_of(char c, size_t from = 0) const noexcept {
        return view().find_first_of(c, from);
    }
    size_t find_first_not_of(std::string_view set, size_t from = 0) const noexcept {
        return view().find_first_not_of(set, from);
    }
    size_t find_last_of(std::string_view set, size_t from = npos) const noexcept {
        return view().find_last_of(set, from);
    }
    size_t find_last_not_of(std::string_view set, size_t from = npos) const noexcept {
        return view().find_last_not_of(set, from);
    }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    bool starts_with(char c) const noexcept { return view().starts_with(c); }
    bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }
    bool ends_with(char c) const noexcept { return view().ends_with(c); }
    bool contains(std::string_view what) const noexcept { return find(what) != npos; }
    bool contains(char c) const noexcept { return find(c) != npos; }
    std::string substr(size_t position = 0, size_t count = npos) const {
        return std::string(view().substr(position, count));
    }
    int compare(std::string_view other) const noexcept { return view().compare(other); }

    friend bool operator==(const TText& a, const TText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const TText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const TText& a, const std::string& b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const TText& a, const char* b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const TText& a, const TText& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const TText& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::string operator+(const TText& a, std::string_view b) {
        std::string result(a.view());
        result.append(b);
        return result;
    }
    friend std::string operator+(std::string_view a, const TText& b) {
        std::string result(a);
        result.append(b.view());
        return result;
    }
    friend std::string operator+(const std::string& a, const TText& b) {
        return a + std::string(b.view());
    }
    friend std::string operator+(std::string&& a, const TText& b) {
        a.append(b.view());
        return std::move(a);
    }
    friend std::string operator+(const char* a, const TText& b) {
        return std::string(a) + std::string(b.view());
    }
    friend std::string operator+(const TText& a, const char* b) {
        return std::string(a.view()) + b;
    }
    friend std::string operator+(const TText& a, const std::string& b) {
        return std::string(a.view()) + b;
    }
    friend std::string operator+(const TText& a, char b) {
        std::string result(a.view());
        result.push_back(b);
        return result;
    }
    friend std::ostream& operator<<(std::ostream& out, const TText& text) {
        return out << text.view();
    }

private:
    // One word. A text in a body: its first byte's address in the low 48 bits and its length
    // (1 .. 65535) in the high 16. A string of its own: the string's address, the high 16 bits
    // clear. An empty text: 0. Addresses of this process (user space on x86-64 and AArch64)
    // fit in 48 bits.
    static constexpr int kLengthShift = 48;
    static constexpr uintptr_t kAddressMask = (uintptr_t{1} << kLengthShift) - 1;
    static constexpr char kEmpty[] = "";
    static_assert(sizeof(uintptr_t) == 8, "a text handle is one 64-bit word");

    bool owned() const noexcept { return word_ != 0 && (word_ >> kLengthShift) == 0; }
    std::string& ownedString() const noexcept { return *reinterpret_cast<std::string*>(word_); }
    void setOwned(std::string_view text) { setOwned(std::string(text)); }
    void setOwned(std::string&& text) {
        auto owned = std::make_unique<std::string>(std::move(text));
        const auto address = reinterpret_cast<uintptr_t>(owned.get());
        // A heap address beyond 48 bits cannot be told from a text in a body.
        if ((address & ~kAddressMask) != 0) [[unlikely]]
            std::abort();
        release();
        word_ = reinterpret_cast<uintptr_t>(owned.release());
    }
    void take(TText& other) noexcept {
        if (other.owned()) {
            word_ = other.word_;
            other.word_ = 0;
        } else if (other.word_ != 0) {
            // A text in a body never leaves the record it was read into: the copy is its own.
            // Allocation failing here ends the program, like any failed move of a string.
            setOwned(other.view());
        }
    }
    [[gnu::noinline]] void dropOwned() noexcept { delete &ownedString(); }
    void release() noexcept {
        if (owned()) delete &ownedString();
        word_ = 0;
    }

    uintptr_t word_ = 0;
};

static_assert(sizeof(TText) == sizeof(uintptr_t));

inline void swap(TText& a, TText& b) {
    a.swap(b);
}

} // namespace korva

template <> struct std::hash<korva::TText> {
    size_t operator()(const korva::TText& text) const noexcept {
        return std::hash<std::string_view>()(text.view());
    }
};
