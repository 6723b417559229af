// query_handbook: runs QIRN searches from a file against a handbook and prints, for each
// query, the numbers of the modules found on one line (an empty line when none).
//
//   query_handbook <book.hb4> <queries.txt> [--synonyms FILE]
//
// A query line holds the matching condition (0 partial words from the left, 1 whole words,
// 2 any substring), the proximity range, the fuzzy switch (0 or 1), the scope ("*" for the
// entire book or "first-last" module numbers) and the search text, separated by blanks:
//   1 30 0 * fire door, exit
#include "Corpus.h"
#include "reader/Qirn.h"

#include <fstream>
#include <iostream>

using namespace reader;
using namespace reader::fixtures;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: query_handbook <book.hb4> <queries.txt> [--synonyms FILE]\n";
        return 2;
    }
    Handbook book;
    std::string message;
    if (!book.open(platform::NativePath(argv[1]), message)) {
        std::cerr << message << "\n";
        return 1;
    }
    TQIRN qirn;
    for (int i = 3; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--synonyms") qirn.SynonymsFile = argv[++i];
    qirn.onMessage = [](const std::string& m) { std::cerr << m << "\n"; };
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "query_handbook: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string line;
    int lineNo = 0;
    int status = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Query q;
        if (!parseQuery(line, q)) {
            std::cerr << "query_handbook: line " << lineNo << " is not a query\n";
            std::cout << "\n";
            status = 1;
            continue;
        }
        TQIRNOptions o;
        o.searchText = q.text;
        o.condition = q.condition;
        o.range = q.range;
        o.fuzzy = q.fuzzy;
        o.entireBook = q.scopeFirst < 0;
        o.resultSet = queryScope(q, book.moduleCount());
        qirn.Search(o, book);
        bool first = true;
        for (uint32_t m = 0; m < book.moduleCount(); ++m) {
            if (!moduleInSet(o.resultSet, m)) continue;
            std::cout << (first ? "" : " ") << m;
            first = false;
        }
        std::cout << "\n";
    }
    return status;
}
