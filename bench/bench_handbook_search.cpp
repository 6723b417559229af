// QIRN, the handbook search, beside SQLite FTS5 and Xapian on the same modules.
//
// Corpora: seeded synthetic handbooks with Zipf-distributed words (50, 2,000 and 10,000
// modules), the help book the program ships, and, where the PostgreSQL HTML documentation is
// installed, a handbook made from that real manual (1,169 modules, 18.6 MB: the largest book
// here). For each corpus the program prints the build time and index size of each engine, then
// runs 1,000 seeded queries drawn from the book's own text, every word by its frequency in the
// book (see makeRealisticQueries): single words, partial words, two- and three-word phrases
// from the texts, two words of one module standing 2 to 10 words apart (range 30), a few
// fragments. It prints the latency p50/p95 per engine and per kind of query, and each engine's
// agreement with a brute-force oracle (the plain definition of each matching condition). QIRN
// is timed twice: on a fresh engine (its first pass decodes the module texts it needs) and
// after a warm-up with another 1,000 queries, as in a reader that has searched the book before;
// FTS5 gets the same warm-up.
//
// FTS5 indexes each module's words exactly as QIRN splits them (runs of ASCII letters and
// digits, blank-separated, with the ascii tokenizer) and gets each query in the form of the same
// meaning: a whole word "a", a partial word "a"*, a phrase "a b" (with partial words "a b"*),
// several phrases NEAR("a" "b", range + 1). Its MATCH texts are made before the timed pass,
// which holds only what an application does for a query the user typed: bind the text to one
// statement prepared once per corpus, step through the rows, reset. Neither FTS5 nor Xapian
// (whole-word phrases and NEAR) has QIRN's substring condition or its exact word boundaries at
// tags and punctuation, so their agreement is printed for information. The ratios compare QIRN
// (warm) and FTS5 over the queries both run. Lines of their own, per corpus:
//   ratio qirn-p50/fts5-p50:<corpus> <value> target 2
//   ratio qirn-p95/fts5-p95:<corpus> <value> target 2
//   ratio qirn-p50/fts5-p50:<corpus>:<kind> <value> target 2   (and p95, for each kind)
//   agreement qirn/oracle:<corpus> <percent>
// The Google Benchmark runs after them time the whole query set per engine. Xapian's databases
// are built in a private temporary folder of this run, removed at the end.
#include <benchmark/benchmark.h>

#include "Corpus.h"
#include "HandbookWriter.h"
#include "platform/PlainText.h"
#include "reader/Qirn.h"
#include "reader/Tokeniser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef KORVA_HAVE_SQLITE
#include <sqlite3.h>
#endif
#ifdef KORVA_HAVE_XAPIAN
#include <xapian.h>
#endif

namespace {

using namespace reader;
using namespace reader::fixtures;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kQueries = 1000;
const char* kManualFolder = "/usr/share/doc/postgresql-doc-15/html";

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The words of a module as the matcher sees them, blank-separated (what FTS5 and Xapian
// index).
std::string plainWords(std::string_view html) {
    std::string text, out;
    std::vector<int32_t> starts;
    tokeniseHtml(platform::toAsciiUpper(html), text, starts);
    forEachWord(text, [&](std::string_view w) {
        if (!out.empty()) out.push_back(' ');
        out.append(w);
    });
    return out;
}

std::vector<std::string> wordsOf(std::string_view phrase) {
    std::vector<std::string> words;
    std::string upper = platform::toAsciiUpper(phrase);
    forEachWord(upper, [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

struct EngineResult {
    std::vector<double> latencies;     // ms, per query the engine ran
    std::vector<int32_t> queryIndexes; // which queries
    int32_t agreeing = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1,
                      static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

struct CorpusRun {
    std::string name;
    std::string bookBytes;
    Handbook book;
    std::vector<RealisticQuery> queries;
    std::vector<RealisticQuery> warmUp; // another draw, run before the timed pass
    std::vector<ModuleSet> expected;
#ifdef KORVA_HAVE_SQLITE
    sqlite3* db = nullptr;
    // Prepared once and reset for every query, as an application keeps its statements.
    sqlite3_stmt* ftsWhole = nullptr;
    sqlite3_stmt* ftsScoped = nullptr;
    std::vector<std::string> ftsMatch; // each query's MATCH text, empty where FTS5 has none
#endif
#ifdef KORVA_HAVE_XAPIAN
    std::unique_ptr<Xapian::Database> xdb;
    std::string xapianPath;
#endif
};

std::vector<std::unique_ptr<CorpusRun>>& runs() {
    static std::vector<std::unique_ptr<CorpusRun>> r;
    return r;
}

// This run's own temporary folder, made on first use (removed at the end of main).
const fs::path& privateFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "qirn-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return fs::path(pattern);
    }();
    return folder;
}

TQIRNOptions optionsOf(const Query& q, const Handbook& book) {
    TQIRNOptions o;
    o.searchText = q.text;
    o.condition = q.condition;
    o.range = q.range;
    o.fuzzy = false;
    o.resultSet = queryScope(q, book.moduleCount());
    return o;
}

bool setsEqual(const ModuleSet& a, const ModuleSet& b) {
    return a == b;
}

// --- SQLite FTS5 ---------------------------------------------------------------------------
#ifdef KORVA_HAVE_SQLITE
std::string ftsPhrase(const std::vector<std::string>& words, bool prefix) {
    std::string s = "\"";
    for (size_t i = 0; i < words.size(); ++i) s += (i ? " " : "") + words[i];
    s += "\"";
    if (prefix) s += "*";
    return s;
}

// The FTS5 query of a QIRN query; empty when FTS5 has no form for it (substring matching).
std::string ftsQuery(const Query& q) {
    if (q.condition == MatchCondition::AnySubstring) return {};
    const std::vector<std::string> phrases = SplitPhrases(q.text);
    if (phrases.empty()) return {};
    std::vector<std::string> parts;
    for (const std::string& p : phrases) {
        const auto words = wordsOf(p);
        if (words.empty()) return {};
        parts.push_back(ftsPhrase(words, q.condition == MatchCondition::PartialFromLeft));
    }
    if (parts.size() == 1) return parts[0];
    const int32_t range = std::max<int32_t>(q.range, static_cast<int32_t>(parts.size()) - 2) + 1;
    std::string s = "NEAR(";
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? " " : "") + parts[i];
    return s + ", " + std::to_string(range) + ")";
}

void buildFts(CorpusRun& run) {
    const auto t = Clock::now();
    sqlite3_open(":memory:", &run.db);
    sqlite3_exec(run.db, "CREATE VIRTUAL TABLE m USING fts5(body, tokenize='ascii')", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(run.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(run.db, "INSERT INTO m(rowid, body) VALUES(?, ?)", -1, &ins, nullptr);
    for (uint32_t i = 0; i < run.book.moduleCount(); ++i) {
        const std::string words = plainWords(run.book.moduleText(i));
        sqlite3_bind_int(ins, 1, static_cast<int>(i));
        sqlite3_bind_text(ins, 2, words.data(), static_cast<int>(words.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(run.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(run.db, "INSERT INTO m(m) VALUES('optimize')", nullptr, nullptr, nullptr);
    const double ms = msSince(t);
    int64_t pages = 0, pageSize = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(run.db, "PRAGMA page_count", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) pages = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(run.db, "PRAGMA page_size", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) pageSize = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(run.db, "SELECT rowid FROM m WHERE m MATCH ?", -1, &run.ftsWhole, nullptr);
    sqlite3_prepare_v2(run.db, "SELECT rowid FROM m WHERE m MATCH ? AND rowid BETWEEN ? AND ?", -1,
                       &run.ftsScoped, nullptr);
    std::printf("build fts5:%s %.1f ms, database %lld bytes\n", run.name.c_str(), ms,
                static_cast<long long>(pages * pageSize));
}

// Runs `q` as an application runs a query the user typed: bind its MATCH text to the statement
// prepared once, step through the rows and reset. Only this is timed.
bool runFts(CorpusRun& run, const Query& q, const std::string& match, ModuleSet& result) {
    if (match.empty()) return false;
    const bool scoped = q.scopeFirst >= 0;
    sqlite3_stmt* st = scoped ? run.ftsScoped : run.ftsWhole;
    if (!st) return false;
    result.assign(run.book.moduleSetSize(), 0);
    sqlite3_bind_text(st, 1, match.c_str(), static_cast<int>(match.size()), SQLITE_STATIC);
    if (scoped) {
        sqlite3_bind_int(st, 2, q.scopeFirst);
        sqlite3_bind_int(st, 3, q.scopeLast);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        addModule(result, static_cast<uint32_t>(sqlite3_column_int(st, 0)));
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}
bool runFts(CorpusRun& run, size_t i, ModuleSet& result) {
    return runFts(run, run.queries[i].query, run.ftsMatch[i], result);
}
#endif

// --- Xapian --------------------------------------------------------------------------------
#ifdef KORVA_HAVE_XAPIAN
void buildXapian(CorpusRun& run) {
    run.xapianPath = (privateFolder() / ("xapian-" + run.name)).string();
    const auto t = Clock::now();
    {
        Xapian::WritableDatabase db(run.xapianPath, Xapian::DB_CREATE_OR_OVERWRITE);
        for (uint32_t i = 0; i < run.book.moduleCount(); ++i) {
            Xapian::Document doc;
            Xapian::termpos pos = 0;
            std::string text;
            std::vector<int32_t> starts;
            tokeniseHtml(platform::toAsciiUpper(run.book.moduleText(i)), text, starts);
            forEachWord(text, [&](std::string_view w) {
                // Xapian's terms are limited to about 245 bytes.
                doc.add_posting(std::string(w.substr(0, 200)), ++pos);
            });
            doc.add_value(0, Xapian::sortable_serialise(i));
            db.replace_document(i + 1, doc);
        }
        db.commit();
    }
    const double ms = msSince(t);
    uint64_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(run.xapianPath))
        if (e.is_regular_file()) bytes += e.file_size();
    run.xdb = std::make_unique<Xapian::Database>(run.xapianPath);
    std::printf("build xapian:%s %.1f ms, database %llu bytes\n", run.name.c_str(), ms,
                static_cast<unsigned long long>(bytes));
}

bool runXapian(CorpusRun& run, const Query& q, ModuleSet& result) {
    if (q.condition != MatchCondition::WholeWords) return false;
    const std::vector<std::string> phrases = SplitPhrases(q.text);
    if (phrases.empty()) return false;
    std::vector<Xapian::Query> parts;
    bool allSingle = true;
    Xapian::termcount span = 0;
    for (const std::string& p : phrases) {
        const auto words = wordsOf(p);
        if (words.empty()) return false;
        allSingle = allSingle && words.size() == 1;
        span += static_cast<Xapian::termcount>(words.size());
        parts.push_back(words.size() == 1
                            ? Xapian::Query(words[0])
                            : Xapian::Query(Xapian::Query::OP_PHRASE, words.begin(), words.end(),
                                            static_cast<Xapian::termcount>(words.size())));
    }
    Xapian::Query query;
    if (parts.size() == 1) {
        query = parts[0];
    } else {
        const Xapian::termcount range = static_cast<Xapian::termcount>(
            std::max<int32_t>(q.range, static_cast<int32_t>(parts.size()) - 2));
        // NEAR takes terms; phrases of several words are required together instead.
        query = allSingle
                    ? Xapian::Query(Xapian::Query::OP_NEAR, parts.begin(), parts.end(), range + 2)
                    : Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end());
    }
    if (q.scopeFirst >= 0)
        query = Xapian::Query(Xapian::Query::OP_FILTER, query,
                              Xapian::Query(Xapian::Query::OP_VALUE_RANGE, 0,
                                            Xapian::sortable_serialise(q.scopeFirst),
                                            Xapian::sortable_serialise(q.scopeLast)));
    Xapian::Enquire enquire(*run.xdb);
    enquire.set_query(query);
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    const Xapian::MSet mset = enquire.get_mset(0, run.book.moduleCount());
    result.assign(run.book.moduleSetSize(), 0);
    for (auto it = mset.begin(); it != mset.end(); ++it) addModule(result, *it - 1);
    return true;
}
#endif

// --- Corpora -------------------------------------------------------------------------------
bool loadManual(BookSpec& spec) {
    std::error_code ec;
    if (!fs::is_directory(kManualFolder, ec)) return false;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kManualFolder, ec))
        if (e.path().extension() == ".html") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    spec.title = "PostgreSQL manual";
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        BookModule m;
        m.title = f.stem().string();
        m.html = s.str();
        spec.modules.push_back(std::move(m));
    }
    return !spec.modules.empty();
}

bool readBookFile(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !bytes.empty();
}

void prepare(const std::string& name, std::string bookBytes, double buildMs, uint32_t words) {
    auto run = std::make_unique<CorpusRun>();
    run->name = name;
    run->bookBytes = std::move(bookBytes);
    std::string message;
    if (!run->book.openBytes(run->bookBytes, name, message)) {
        std::printf("skip %s: %s\n", name.c_str(), message.c_str());
        return;
    }
    const size_t indexBytes =
        2 + size_t{run->book.indexEntryCount()} * (26 + run->book.moduleSetSize());
    std::printf("build qirn:%s %.1f ms, %u modules, %u words, index %zu bytes, book %zu bytes\n",
                name.c_str(), buildMs, run->book.moduleCount(),
                words ? words : run->book.indexEntryCount(), indexBytes, run->bookBytes.size());
    run->queries = makeRealisticQueries(run->book, 4242, kQueries);
    run->warmUp = makeRealisticQueries(run->book, 977, kQueries);
    const Oracle oracle(run->book);
    TQIRN qirn;
    for (const RealisticQuery& rq : run->queries) {
        TQIRNOptions o = optionsOf(rq.query, run->book);
        qirn.BuildPhraseLists(o);
        run->expected.push_back(oracle.search(o, o.resultSet));
    }
#ifdef KORVA_HAVE_SQLITE
    buildFts(*run);
    for (const RealisticQuery& rq : run->queries) run->ftsMatch.push_back(ftsQuery(rq.query));
#endif
#ifdef KORVA_HAVE_XAPIAN
    buildXapian(*run);
#endif
    runs().push_back(std::move(run));
}

void prepareSpec(const std::string& name, const BookSpec& spec) {
    const auto t = Clock::now();
    std::string bytes, error;
    IndexStats stats;
    if (!writeHandbook(spec, bytes, &error, &stats)) {
        std::printf("skip %s: %s\n", name.c_str(), error.c_str());
        return;
    }
    prepare(name, std::move(bytes), msSince(t), stats.words);
}

void printLatency(const char* engine, const std::string& corpus, const char* what,
                  const std::vector<double>& ms) {
    std::printf("latency %s:%s%s p50 %.4f ms p95 %.4f ms over %zu queries\n", engine,
                corpus.c_str(), what, percentile(ms, 0.5), percentile(ms, 0.95), ms.size());
}

// Times every query through QIRN on `qirn`; with `expected`, counts the answers equal to the
// oracle's and prints the first few that differ.
EngineResult timeQirn(CorpusRun& run, TQIRN& qirn, const std::vector<RealisticQuery>& queries,
                      const std::vector<ModuleSet>* expected) {
    EngineResult r;
    for (size_t i = 0; i < queries.size(); ++i) {
        TQIRNOptions o = optionsOf(queries[i].query, run.book);
        const auto t = Clock::now();
        qirn.Search(o, run.book);
        r.latencies.push_back(msSince(t));
        r.queryIndexes.push_back(static_cast<int32_t>(i));
        if (!expected) continue;
        if (setsEqual(o.resultSet, (*expected)[i]))
            ++r.agreeing;
        else if (i - static_cast<size_t>(r.agreeing) < 5)
            std::printf("disagreement qirn:%s [%s] %d found, the oracle %d\n", run.name.c_str(),
                        formatQuery(queries[i].query).c_str(), countModules(o.resultSet),
                        countModules((*expected)[i]));
    }
    return r;
}

// p50 and p95 per kind of query, over the queries the engine ran.
void printKinds(const char* engine, CorpusRun& run, const EngineResult& r) {
    std::map<QueryKind, std::vector<double>> byKind;
    for (size_t j = 0; j < r.latencies.size(); ++j)
        byKind[run.queries[static_cast<size_t>(r.queryIndexes[j])].kind].push_back(r.latencies[j]);
    for (auto& [kind, ms] : byKind)
        std::printf("  %s:%s %-8s p50 %.4f ms p95 %.4f ms over %zu\n", engine, run.name.c_str(),
                    queryKindName(kind), percentile(ms, 0.5), percentile(ms, 0.95), ms.size());
}

// The same two ratios for each kind of query both engines ran.
void printKindRatios(CorpusRun& run, const EngineResult& qirn, const EngineResult& fts) {
    std::map<QueryKind, std::pair<std::vector<double>, std::vector<double>>> byKind;
    for (size_t j = 0; j < fts.latencies.size(); ++j) {
        auto& pair = byKind[run.queries[static_cast<size_t>(fts.queryIndexes[j])].kind];
        pair.first.push_back(qirn.latencies[j]);
        pair.second.push_back(fts.latencies[j]);
    }
    for (auto& [kind, pair] : byKind) {
        for (const auto& [name, p] : {std::pair{"p50", 0.5}, std::pair{"p95", 0.95}}) {
            const double f = percentile(pair.second, p);
            std::printf("ratio qirn-%s/fts5-%s:%s:%s %.3f target 2\n", name, name, run.name.c_str(),
                        queryKindName(kind), f > 0 ? percentile(pair.first, p) / f : 0.0);
        }
    }
}

void report(CorpusRun& run) {
    TQIRN qirn;
    // A fresh engine: its first search and its first pass decode the texts they need.
    TQIRNOptions first = optionsOf(run.queries[0].query, run.book);
    auto t = Clock::now();
    qirn.Search(first, run.book);
    std::printf("first search qirn:%s %.3f ms (%s)\n", run.name.c_str(), msSince(t),
                run.queries[0].query.text.c_str());
    TQIRN fresh;
    const EngineResult cold = timeQirn(run, fresh, run.queries, nullptr);
    printLatency("qirn", run.name, " first pass", cold.latencies);
    // The timed pass, after another set of queries.
    timeQirn(run, qirn, run.warmUp, nullptr);
    const EngineResult qr = timeQirn(run, qirn, run.queries, &run.expected);
    printLatency("qirn", run.name, "", qr.latencies);
    printKinds("qirn", run, qr);
    std::printf("kept qirn:%s %.1f MB of decoded texts and word tables\n", run.name.c_str(),
                static_cast<double>(qirn.keptBytes()) / (1 << 20));
    std::printf("agreement qirn/oracle:%s %.1f\n", run.name.c_str(),
                100.0 * qr.agreeing / static_cast<double>(run.queries.size()));
#ifdef KORVA_HAVE_SQLITE
    EngineResult fr;
    ModuleSet result;
    // The same warm-up as QIRN's, then the timed pass.
    for (const RealisticQuery& rq : run.warmUp) runFts(run, rq.query, ftsQuery(rq.query), result);
    for (size_t i = 0; i < run.queries.size(); ++i) {
        if (run.ftsMatch[i].empty()) continue;
        t = Clock::now();
        const bool ran = runFts(run, i, result);
        const double ms = msSince(t);
        if (!ran) continue;
        fr.latencies.push_back(ms);
        fr.queryIndexes.push_back(static_cast<int32_t>(i));
        if (setsEqual(result, run.expected[i])) ++fr.agreeing;
    }
    EngineResult qirnCommon;
    for (int32_t i : fr.queryIndexes) {
        qirnCommon.latencies.push_back(qr.latencies[static_cast<size_t>(i)]);
        qirnCommon.queryIndexes.push_back(i);
    }
    printLatency("fts5", run.name, "", fr.latencies);
    printKinds("fts5", run, fr);
    printLatency("qirn", run.name, " on the fts5 queries", qirnCommon.latencies);
    std::printf("agreement fts5/oracle:%s %.1f\n", run.name.c_str(),
                fr.latencies.empty()
                    ? 0.0
                    : 100.0 * fr.agreeing / static_cast<double>(fr.latencies.size()));
    const double fts50 = percentile(fr.latencies, 0.5), fts95 = percentile(fr.latencies, 0.95);
    std::printf("ratio qirn-p50/fts5-p50:%s %.3f target 2\n", run.name.c_str(),
                fts50 > 0 ? percentile(qirnCommon.latencies, 0.5) / fts50 : 0.0);
    std::printf("ratio qirn-p95/fts5-p95:%s %.3f target 2\n", run.name.c_str(),
                fts95 > 0 ? percentile(qirnCommon.latencies, 0.95) / fts95 : 0.0);
    printKindRatios(run, qirnCommon, fr);
#else
    std::printf("fts5:%s skipped: built without SQLite (install libsqlite3-dev)\n",
                run.name.c_str());
#endif
#ifdef KORVA_HAVE_XAPIAN
    EngineResult xr;
    for (size_t i = 0; i < run.queries.size(); ++i) {
        ModuleSet result;
        t = Clock::now();
        if (!runXapian(run, run.queries[i].query, result)) continue;
        xr.latencies.push_back(msSince(t));
        xr.queryIndexes.push_back(static_cast<int32_t>(i));
        if (setsEqual(result, run.expected[i])) ++xr.agreeing;
    }
    printLatency("xapian", run.name, "", xr.latencies);
    std::printf("agreement xapian/oracle:%s %.1f\n", run.name.c_str(),
                xr.latencies.empty()
                    ? 0.0
                    : 100.0 * xr.agreeing / static_cast<double>(xr.latencies.size()));
#else
    std::printf("xapian:%s skipped: built without Xapian (install libxapian-dev)\n",
                run.name.c_str());
#endif
    std::fflush(stdout);
}

// The library page shows the selected book's summary at every move of the selection: the
// whole book opened (as it once was) against its header and summary alone, from a file of
// this run's folder, the median of 15 reads each.
void reportSummary(CorpusRun& run) {
    const std::string path = (privateFolder() / (run.name + ".hb4")).string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(run.bookBytes.data(), static_cast<std::streamsize>(run.bookBytes.size()));
    }
    std::vector<double> whole, alone;
    size_t shown = 0;
    for (int i = 0; i < 15; ++i) {
        auto t = Clock::now();
        {
            Handbook book;
            std::string message;
            if (book.open(platform::NativePath(path), message)) shown += book.summary().size();
        }
        whole.push_back(msSince(t));
        t = Clock::now();
        HandbookHeader header;
        std::string summary;
        if (readHandbookSummary(platform::NativePath(path), header, summary))
            shown += summary.size();
        alone.push_back(msSince(t));
    }
    std::printf("library summary:%s whole book %.3f ms, header and summary %.3f ms (%zu bytes "
                "shown)\n",
                run.name.c_str(), percentile(whole, 0.5), percentile(alone, 0.5), shown / 30);
    std::filesystem::remove(path);
}

void BM_Qirn(benchmark::State& state, CorpusRun* run) {
    TQIRN qirn;
    size_t i = 0;
    for (auto _ : state) {
        TQIRNOptions o = optionsOf(run->queries[i++ % run->queries.size()].query, run->book);
        qirn.Search(o, run->book);
        benchmark::DoNotOptimize(o.modulesFound);
    }
}

#ifdef KORVA_HAVE_SQLITE
void BM_Fts5(benchmark::State& state, CorpusRun* run) {
    size_t i = 0;
    ModuleSet result;
    for (auto _ : state) {
        while (!runFts(*run, i++ % run->queries.size(), result)) {}
        benchmark::DoNotOptimize(result.data());
    }
}
#endif

#ifdef KORVA_HAVE_XAPIAN
void BM_Xapian(benchmark::State& state, CorpusRun* run) {
    size_t i = 0;
    ModuleSet result;
    for (auto _ : state) {
        while (!runXapian(*run, run->queries[i++ % run->queries.size()].query, result)) {}
        benchmark::DoNotOptimize(result.data());
    }
}
#endif

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An argument left after the benchmark's own names the only corpus to run.
    const std::string only = argc > 1 ? argv[1] : "";
    auto wanted = [&](const char* name) { return only.empty() || only == name; };
    const std::pair<const char*, CorpusOptions> synthetic[] = {
        {"synthetic-50", {.seed = 1, .modules = 50, .vocabulary = 1500}},
        {"synthetic-2000", {.seed = 2, .modules = 2000, .vocabulary = 12000}},
        {"synthetic-10000", {.seed = 3, .modules = 10000, .vocabulary = 30000}},
    };
    for (const auto& [name, options] : synthetic)
        if (wanted(name)) prepareSpec(name, makeSyntheticCorpus(options).book);
    if (wanted("help-book")) {
        std::string help;
        if (readBookFile(KORVA_HELP_BOOK, help))
            prepare("help-book", std::move(help), 0, 0);
        else
            std::printf("skip help-book: %s not found\n", KORVA_HELP_BOOK);
    }
    if (wanted("postgresql-manual")) {
        BookSpec manual;
        if (loadManual(manual))
            prepareSpec("postgresql-manual", manual);
        else
            std::printf("skip postgresql-manual: %s not found (install postgresql-doc-15)\n",
                        kManualFolder);
    }
    for (auto& run : runs()) {
        report(*run);
        reportSummary(*run);
    }
    for (auto& run : runs()) {
        benchmark::RegisterBenchmark(("qirn/" + run->name).c_str(), BM_Qirn, run.get());
#ifdef KORVA_HAVE_SQLITE
        benchmark::RegisterBenchmark(("fts5/" + run->name).c_str(), BM_Fts5, run.get());
#endif
#ifdef KORVA_HAVE_XAPIAN
        benchmark::RegisterBenchmark(("xapian/" + run->name).c_str(), BM_Xapian, run.get());
#endif
    }
    benchmark::RunSpecifiedBenchmarks();
    for (auto& run : runs()) {
#ifdef KORVA_HAVE_SQLITE
        sqlite3_finalize(run->ftsWhole);
        sqlite3_finalize(run->ftsScoped);
        sqlite3_close(run->db);
#endif
#ifdef KORVA_HAVE_XAPIAN
        run->xdb.reset();
#endif
    }
    std::error_code ec;
    fs::remove_all(privateFolder(), ec);
    benchmark::Shutdown();
    return 0;
}
