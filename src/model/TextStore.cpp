/*
 * Opens a new block when a text does not fit; the room left in the previous block is given up.
 */
#include "model/TextStore.h"

#include <algorithm>

namespace korva {

void TextStore::addBlock(size_t length, size_t stillToCome) {
    const size_t size = std::max(length, std::min(stillToCome, kBlockBytes));
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    at_ = blocks_.back().get();
    room_ = size;
    reserved_ += size;
}

} // namespace korva
