#pragma once
// The spell checker's dictionary engine (Hunspell), reached through the spelling module,
// libkorva_spelling.so, so that the program loads Hunspell only when it first checks a word.
// Words go in and out in the dictionary's own encoding.
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

struct HunspellApi {
    static constexpr uint32_t kVersion = 1;
    // A dictionary read from its two files (paths in the system's bytes); never null.
    void* (*open)(const char* affix, const char* dictionary);
    void (*close)(void* dictionary);
    // The name of the dictionary's encoding ("UTF-8", "ISO8859-1", ...).
    std::string (*encoding)(void* dictionary);
    bool (*spell)(void* dictionary, const std::string& word);
    std::vector<std::string> (*suggest)(void* dictionary, const std::string& word);
    // Accepts the word for this run.
    void (*add)(void* dictionary, const std::string& word);
};

} // namespace korva
