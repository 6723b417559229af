// The spelling module: Hunspell's dictionaries for the spell checker (controls/HunspellApi.h).
#include "controls/HunspellApi.h"

#include <hunspell/hunspell.hxx>

namespace {

// The handle must be one that the first entry of kTable returned; the cast cannot check it.
Hunspell* Of(void* dictionary) {
    return static_cast<Hunspell*>(dictionary);
}

// Filled by position, so the entries must keep the member order of HunspellApi.
const korva::HunspellApi kTable = {
    [](const char* affix, const char* dictionary) -> void* {
        // The caller owns this object until it passes it to the next entry, which deletes it.
        return new Hunspell(affix, dictionary);
    },
    [](void* dictionary) { delete Of(dictionary); },
    [](void* dictionary) { return std::string(Of(dictionary)->get_dict_encoding()); },
    [](void* dictionary, const std::string& word) { return Of(dictionary)->spell(word); },
    [](void* dictionary, const std::string& word) { return Of(dictionary)->suggest(word); },
    [](void* dictionary, const std::string& word) { Of(dictionary)->add(word); },
};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* korvaModuleTable(uint32_t version) {
    // A caller built for another version gets null instead of a table laid out differently.
    return version == korva::HunspellApi::kVersion ? &kTable : nullptr;
}
