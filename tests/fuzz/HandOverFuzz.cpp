// Fuzzes the hand-over decoder: the bytes arrive in pieces whose sizes the first byte chooses;
// the decoder never holds more than one message, and a complete text splits into names.
#include "shell/HandOver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 16;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    korva::HandOverDecoder decoder;
    while (!bytes.empty() && decoder.state() == korva::HandOverDecoder::State::NeedMore) {
        const size_t take = std::min(piece, bytes.size());
        decoder.Feed(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (decoder.bufferedSize() > korva::kMaxHandOverDataSize) std::abort();
    }
    if (decoder.state() == korva::HandOverDecoder::State::Complete) {
        (void)korva::handOverNames(decoder.text());
    }
    return 0;
}
