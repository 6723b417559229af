#pragma once
// Seeded synthetic handbooks with Zipf-distributed words, seeded QIRN queries over them, and a
// brute-force oracle that scans every module with the plain definition of each matching
// condition, for tests and benchmarks.
#include "HandbookWriter.h"
#include "reader/Handbook.h"
#include "reader/ModuleSet.h"
#include "reader/QirnOptions.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace reader::fixtures {

struct CorpusOptions {
    uint32_t seed = 1;
    int32_t modules = 50;
    int32_t vocabulary = 2000;
    int32_t minWords = 40;
    int32_t maxWords = 160;
    double zipfExponent = 1.0;
};

struct Corpus {
    std::vector<std::string> vocabulary; // rank order, most frequent first
    BookSpec book;
    std::vector<std::vector<std::string>> synonymRings;
};

Corpus makeSyntheticCorpus(const CorpusOptions& options);

// One query line of the query tool: condition, range, fuzzy, scope, search text.
struct Query {
    MatchCondition condition = MatchCondition::WholeWords;
    uint8_t range = 30;
    bool fuzzy = false;
    int32_t scopeFirst = -1; // -1: the entire book
    int32_t scopeLast = -1;
    std::string text;
};

std::vector<Query> makeQueries(const Corpus& corpus, uint32_t seed, int32_t count, bool fuzzy);

// Queries as readers type them into a book's search, drawn from the book's own text, every word
// by how often it occurs (three letters or more): single words (mostly with the dialog's
// partial words), the first letters of such words, two- and three-word phrases taken from the
// texts in double quotes, two words of one module standing 2 to 10 words apart as separate
// phrases, and a few word fragments with the substring condition. Phrases and near words are
// searched as whole words; all keep the range of 30 and most the entire book.
enum class QueryKind : uint8_t { Word, PartialWord, Phrase2, Phrase3, NearWords, Fragment };
struct RealisticQuery {
    Query query;
    QueryKind kind = QueryKind::Word;
};
std::vector<RealisticQuery> makeRealisticQueries(const Handbook& book, uint32_t seed,
                                                 int32_t count);
const char* queryKindName(QueryKind kind);

// "condition range fuzzy scope text", scope "*" or "first-last".
std::string formatQuery(const Query& q);
bool parseQuery(std::string_view line, Query& q);

// The scope of a query as a module set of a book of `moduleCount` modules.
ModuleSet queryScope(const Query& q, uint16_t moduleCount);

// The modules of `scope` in which the search of `options` (with its phrase lists built)
// occurs, by brute force: every module's plain text is scanned for every phrase with the
// plain definition of the matching condition, without the word index.
class Oracle {
public:
    explicit Oracle(const Handbook& book);
    ModuleSet search(const TQIRNOptions& options, const ModuleSet& scope) const;

private:
    struct Module {
        std::string text;
        std::vector<int32_t> starts;
    };
    std::vector<Module> modules_;
    uint16_t setSize_ = 0;
};

} // namespace reader::fixtures
