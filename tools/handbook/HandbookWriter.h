#pragma once
// Writers of the handbook reader's files, for tests, benchmarks and users who make their own
// books: handbooks (.HB4) with their word index, graph lists (.GRF) and synonyms files. The
// word index is built with the tokeniser the matcher uses, so that every word the matcher
// can find in a module is in the index with that module's bit set.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reader::fixtures {

struct BookModule {
    std::string title;
    uint8_t kind = 1; // 1 text, 2 heading, 3 heading with text, 4 text outside the chapters
    uint8_t level = 0;
    uint8_t printLock = 0;
    std::string html; // empty: no text
};

struct BookSpec {
    std::string signature = "VlTm v4.01";
    std::string documentId = "DOC";
    std::string title = "Handbook";
    std::string subject;
    std::string author;
    int32_t publicationDate = 0;
    int16_t libraryTag = 0;
    int32_t rankedCount = -1; // -1: the module count
    uint16_t memoryCeiling = 1000;
    uint16_t memoryVisitBase = 0;
    uint16_t memoryVisitLevel = 10;
    uint16_t memorySearchDecay = 1;
    int32_t editionStamp1 = 1;
    int32_t editionStamp2 = 2;
    int32_t headingColor = 0;
    std::string summary = "<HTML><BODY>Summary</BODY></HTML>";
    std::string headText;
    bool withIndex = true;
    std::vector<BookModule> modules;
};

struct IndexStats {
    uint32_t words = 0;
    uint32_t cutWords = 0; // words longer than the index's 26 bytes, stored cut
};

// The handbook's bytes; false (with `error`) when the book has no module, more than 65,535
// modules or more than 65,535 distinct index words.
bool writeHandbook(const BookSpec& spec, std::string& out, std::string* error = nullptr,
                   IndexStats* stats = nullptr);

// A graph list holding the given (name, bytes) files in order.
std::string writeGraphList(const std::vector<std::pair<std::string, std::string>>& files);

// A synonyms file with these rings (each a list of words, at most three rings per word, words
// of at most 20 bytes); false with `error` otherwise.
bool writeSynonymsFile(const std::vector<std::vector<std::string>>& rings, uint32_t base,
                       std::string& out, std::string* error = nullptr);

} // namespace reader::fixtures
