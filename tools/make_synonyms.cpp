// make_synonyms: writes a synonyms file for QIRN's fuzzy logic from a text file with one
// synonym ring per line, its words separated by commas (a word may be in up to three rings).
//
//   make_synonyms <rings.txt> <out.dat> [base]
#include "HandbookWriter.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_synonyms <rings.txt> <out.dat> [base]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make_synonyms: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::vector<std::string>> rings;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> ring;
        std::istringstream words(line);
        std::string word;
        while (std::getline(words, word, ',')) {
            const size_t a = word.find_first_not_of(" \t\r");
            const size_t b = word.find_last_not_of(" \t\r");
            if (a != std::string::npos) ring.push_back(word.substr(a, b - a + 1));
        }
        if (ring.size() >= 2) rings.push_back(std::move(ring));
    }
    const uint32_t base =
        argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 20050301u;
    std::string bytes, error;
    if (!reader::fixtures::writeSynonymsFile(rings, base, bytes, &error)) {
        std::cerr << "make_synonyms: " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "make_synonyms: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << argv[2] << ": " << rings.size() << " rings, " << bytes.size() / 28 - 1
              << " words\n";
    return 0;
}
