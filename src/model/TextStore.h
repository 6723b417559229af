#pragma once
// The texts of one element being read, copied one after another into blocks of their own.
//
// An element file's body holds every text of the element between the numbers and flags of its
// records; about half of a large element's body is text. The reader copies each text here and
// the records point their texts at the copy, so the body is given back once the element is read
// and an open element keeps only its texts. The texts never move, so the records' handles stay
// valid for as long as the store lives (the record arena keeps it, like every block the records
// point into).
//
// The blocks are sized by what the body can still hold: the texts still to come are never
// longer than the bytes of the body not read yet, so near the body's end a block is no larger
// than what remains of it and little room is left unused.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Sanitizers.h"

namespace korva {

class TextStore {
public:
    // The largest block: below the size the C library maps pages afresh for, so that the
    // blocks of an element closed are used again for the next one read.
    static constexpr size_t kBlockBytes = size_t{96} << 10;

    // A copy of `text` in the store. `stillToCome` bounds the bytes of this text and of every
    // text that may follow it: the bytes of the body from this text's start to its end, which
    // may all be read.
    [[gnu::always_inline]] const char* copy(std::string_view text, size_t stillToCome) {
        if (text.size() > room_) [[unlikely]]
            addBlock(text.size(), stillToCome);
        char* copied = at_;
        // Most texts are short: one copy of fixed length (bytes past the text are read from the
        // body and written where the next text will go) instead of a call. Not under the thread
        // sanitizer: the bytes past the text may be in the next piece of the body, which a
        // second thread is unscrambling meanwhile, and each such read would be a race report.
        if (kFixedLengthCopies && text.size() <= kShortCopy && room_ >= kShortCopy &&
            stillToCome >= kShortCopy) {
            std::memcpy(copied, text.data(), kShortCopy);
        } else {
            std::memcpy(copied, text.data(), text.size());
        }
        at_ += text.size();
        room_ -= text.size();
        return copied;
    }

    // Bytes in the blocks, used or not.
    size_t reserved() const noexcept { return reserved_; }

private:
    static constexpr size_t kShortCopy = 32;
#if defined(KORVA_TSAN)
    static constexpr bool kFixedLengthCopies = false;
#else
    static constexpr bool kFixedLengthCopies = true;
#endif

    void addBlock(size_t length, size_t stillToCome);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    size_t room_ = 0;
    size_t reserved_ = 0;
};

} // namespace korva
