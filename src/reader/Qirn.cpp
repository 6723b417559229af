#include "reader/Qirn.h"

#include "platform/PlainText.h"
#include "reader/ReaderFiles.h"
#include "reader/Search.h"
#include "reader/Synonyms.h"
#include "reader/Tokeniser.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <memory>

namespace reader {

namespace {

// The budget of the kept texts: the decoded texts of an 18.6 MB book (1,169 modules of HTML)
// with their word tables and the places of their words by index entry take about 31 MB.
constexpr size_t kPreparedBudget = size_t{64} << 20;

bool isUpperWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

void orInto(ModuleSet& into, std::string_view set) {
    const size_t n = std::min(into.size(), set.size());
    for (size_t i = 0; i < n; ++i)
        into[i] = static_cast<uint8_t>(into[i] | static_cast<uint8_t>(set[i]));
}
void andInto(ModuleSet& into, const ModuleSet& set) {
    for (size_t i = 0; i < into.size(); ++i)
        into[i] = static_cast<uint8_t>(into[i] & (i < set.size() ? set[i] : 0));
}

bool setHolds(std::string_view set, uint32_t module) {
    return module / 8 < set.size() &&
           (static_cast<uint8_t>(set[module / 8]) & (0x80u >> (module % 8)));
}

// Whether a search is answered by the words of a module alone: one phrase of single words (a
// word and, with fuzzy logic, its synonyms), each of letters and digits only and short enough
// that the index entries looked up for it hold exactly the modules with a word equal to it
// (whole words) or beginning with it (partial words). A whole word that fills the index field
// may be the cut start of a longer word, and a longer one is looked up by its cut start.
bool searchesSingleWords(const TQIRNOptions& options) {
    if (options.phraseCount != 1 || options.condition == MatchCondition::AnySubstring) return false;
    const WordList& list = options.phrases[0];
    if (list.empty() || !options.phrases[1].empty()) return false;
    const size_t longest = options.condition == MatchCondition::WholeWords
                               ? format::kIndexWordSize - 1
                               : format::kIndexWordSize;
    for (const WordNode& node : list) {
        if (node.kind != WordNode::PhraseOrSynonym || node.word.empty() ||
            node.word.size() > longest)
            return false;
        if (!std::all_of(node.word.begin(), node.word.end(), isUpperWordChar)) return false;
    }
    return true;
}

} // namespace

std::vector<std::string> SplitPhrases(std::string_view text) {
    std::vector<std::string> phrases;
    auto add = [&](std::string_view p) {
        p = platform::trimmedView(p);
        if (!p.empty()) phrases.emplace_back(p);
    };
    text = platform::trimmedView(text);
    while (!text.empty()) {
        if (text.find(',') != std::string_view::npos) {
            std::string current;
            for (char c : text) {
                if (c == '"') continue;
                if (c == ',') {
                    add(current);
                    current.clear();
                } else {
                    current.push_back(c);
                }
            }
            add(current);
            break;
        }
        if (text.front() == '"') {
            const size_t close = text.find('"', 1);
            if (close == std::string_view::npos) {
                add(text.substr(1));
                break;
            }
            add(text.substr(1, close - 1));
            text.remove_prefix(std::min(text.size(), close + 2));
        } else {
            const size_t blank = text.find(' ');
            add(text.substr(0, blank));
            text.remove_prefix(blank == std::string_view::npos ? text.size() : blank);
        }
        text = platform::trimmedView(text);
    }
    return phrases;
}

int64_t TQIRN::now() const {
    if (nowMs) return nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TQIRN::BuildPhrase(TQIRNOptions& options, int32_t p, const std::string& phrase,
                        const class SynonymsFile* synonyms) {
    WordList& list = options.phrases[static_cast<size_t>(p)];
    list.clear();
    std::vector<std::string> words;
    for (size_t i = 0; i < phrase.size();) {
        if (!isUpperWordChar(phrase[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < phrase.size() && isUpperWordChar(phrase[j])) ++j;
        // The word table holds ten words; later words of a longer phrase are left out.
        if (words.size() < static_cast<size_t>(kMaxPhraseWords))
            words.emplace_back(phrase.substr(i, j - i));
        i = j;
    }
    auto addNode = [&](std::string word, uint8_t kind) {
        list.insert(list.begin(), WordNode{std::move(word), kind});
    };
    std::string text;
    if (words.empty()) {
        text = std::string(platform::trimmedView(phrase));
    } else {
        for (size_t i = 0; i < words.size(); ++i) {
            if (i) text.push_back(' ');
            text += words[i];
        }
    }
    addNode(text, WordNode::PhraseOrSynonym);
    if (words.size() >= 2) {
        for (const std::string& w : words) addNode(w, WordNode::PhraseWord);
    } else if (words.size() == 1 && options.fuzzy && synonyms) {
        const int32_t record = synonyms->find(words[0]);
        if (record > 0)
            for (std::string& w : synonyms->ringWords(record))
                if (!w.empty()) addNode(std::move(w), WordNode::PhraseOrSynonym);
    }
}

void TQIRN::BuildPhraseLists(TQIRNOptions& options) {
    options.clearPhrases();
    std::vector<std::string> phrases =
        SplitPhrases(platform::toAsciiUpper(platform::trimmedView(options.searchText)));
    // The engine has room for fifteen phrases; a longer text (from the start-up search or a
    // request file) is searched for its first fifteen.
    if (phrases.size() > static_cast<size_t>(kMaxPhrases)) phrases.resize(kMaxPhrases);
    options.phraseCount = static_cast<uint8_t>(phrases.size());

    std::unique_ptr<class SynonymsFile> synonyms;
    if (options.fuzzy) {
        std::string bytes;
        if (files::readFile(platform::NativePath(SynonymsFile), 16u << 20, bytes) ==
            files::ReadResult::Ok) {
            synonyms = std::make_unique<class SynonymsFile>();
            if (!synonyms->load(std::move(bytes))) synonyms.reset();
        } else {
            message("Unable to find synonyms file!  [" + SynonymsFile + "]");
        }
    }
    for (size_t p = 0; p < phrases.size(); ++p)
        BuildPhrase(options, static_cast<int32_t>(p), phrases[p], synonyms.get());

    if (!options.fuzzy) return;
    // A synonym that is itself one of the phrases would make that phrase optional: such a
    // phrase keeps only its own word.
    for (size_t p = 0; p < phrases.size(); ++p) {
        WordList& list = options.phrases[p];
        if (list.size() < 2 || list.front().kind == WordNode::PhraseWord) continue;
        const std::string own = list.back().word; // the first node added
        bool clash = false;
        for (const WordNode& node : list) {
            if (node.word == own) continue;
            for (size_t q = 0; q < phrases.size() && !clash; ++q) {
                const WordList& other = options.phrases[q];
                if (!other.empty() && other.back().word == node.word) clash = true;
            }
        }
        if (clash) {
            WordNode keep = list.back();
            list.assign(1, std::move(keep));
        }
    }
}

uint32_t lowerBoundIndex(const Handbook& book, std::string_view word) {
    uint32_t lo = 0, hi = book.indexEntryCount();
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (book.indexWord(mid) < word)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

ModuleSet TQIRN::wordSet(const Handbook& book, std::string_view word,
                         MatchCondition condition) const {
    ModuleSet set(book.moduleSetSize(), 0);
    // Index words are cut at 26 bytes: a longer word is looked up by the part the index
    // holds, and the matcher confirms the rest.
    if (word.size() > format::kIndexWordSize) word = word.substr(0, format::kIndexWordSize);
    const uint32_t count = book.indexEntryCount();
    uint32_t k = lowerBoundIndex(book, word);
    if (condition == MatchCondition::WholeWords) {
        if (k < count && book.indexWord(k) == word) orInto(set, book.indexSet(k));
        return set;
    }
    for (; k < count && book.indexWord(k).starts_with(word); ++k) orInto(set, book.indexSet(k));
    return set;
}

bool TQIRN::FindCandidateModules(TQIRNOptions& options, const Handbook& book) {
    noIndex_ = false;
    if (!book.hasWordIndex()) {
        noIndex_ = true;
        return false;
    }
    const size_t setSize = book.moduleSetSize();
    ModuleSet overall(setSize, 0xFF);

    struct Considered {
        int32_t phrase;
        const WordNode* node;
        bool first;
    };
    std::vector<Considered> considered;
    for (int32_t p = 0; p < kMaxPhrases; ++p) {
        const WordList& list = options.phrases[static_cast<size_t>(p)];
        bool first = true;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].kind == WordNode::PhraseWord || i == 0 ||
                list[i - 1].kind == WordNode::PhraseOrSynonym) {
                considered.push_back({p, &list[i], first});
                first = false;
            }
        }
    }

    std::vector<ModuleSet> sets(considered.size());
    std::vector<bool> active(considered.size(), true);
    if (options.condition == MatchCondition::AnySubstring) {
        constexpr size_t kMaxLookups = 256;
        int32_t warnedPhrase = -1;
        for (size_t c = 0; c < considered.size(); ++c) {
            sets[c].assign(setSize, 0);
            if (c >= kMaxLookups) {
                active[c] = false;
                if (considered[c].phrase != warnedPhrase) {
                    message("Total search words exceeded 256!");
                    warnedPhrase = considered[c].phrase;
                }
            }
        }
        const uint32_t count = book.indexEntryCount();
        for (uint32_t e = 0; e < count; ++e) {
            const std::string_view w = book.indexWord(e);
            // A word that fills the whole field may have been cut to it, and the text
            // searched for may lie in the part cut off: its modules stay candidates, and the
            // matcher decides.
            const bool mayBeCut = w.size() >= format::kIndexWordSize;
            for (size_t c = 0; c < considered.size(); ++c)
                if (active[c] &&
                    (mayBeCut || w.find(considered[c].node->word) != std::string_view::npos))
                    orInto(sets[c], book.indexSet(e));
        }
    } else {
        for (size_t c = 0; c < considered.size(); ++c)
            sets[c] = wordSet(book, considered[c].node->word, options.condition);
    }

    for (size_t c = 0; c < considered.size();) {
        const int32_t p = considered[c].phrase;
        ModuleSet phraseSet;
        bool any = false;
        for (; c < considered.size() && considered[c].phrase == p; ++c) {
            if (!active[c]) continue;
            if (!any) {
                phraseSet = sets[c];
                any = true;
            } else if (considered[c].node->kind == WordNode::PhraseOrSynonym) {
                orInto(phraseSet, std::string_view(reinterpret_cast<const char*>(sets[c].data()),
                                                   sets[c].size()));
            } else {
                andInto(phraseSet, sets[c]);
            }
        }
        if (any) andInto(overall, phraseSet);
    }
    options.resultSet.resize(setSize, 0);
    andInto(options.resultSet, overall);
    return true;
}

bool TQIRN::indexMatchesText(const Handbook& book, uint32_t module, const PreparedModule& kept,
                             std::vector<WordPlace>& places) {
    const WordOrder& order = kept.byLetters;
    if (order.empty() || order.ordinals.size() != kept.words.size() || module >= book.moduleCount())
        return false;
    if (indexEntriesOf_.size() != book.moduleCount()) {
        indexEntriesOf_.assign(book.moduleCount(), 0);
        indexWords_.resize(book.indexEntryCount());
        for (uint32_t e = 0; e < book.indexEntryCount(); ++e) {
            indexWords_[e] = book.indexWord(e);
            const std::string_view set = book.indexSet(e);
            for (size_t byte = 0; byte < set.size(); ++byte) {
                for (auto bits = static_cast<uint8_t>(set[byte]); bits != 0;
                     bits = static_cast<uint8_t>(bits & (bits - 1))) {
                    const size_t m = byte * 8 + static_cast<size_t>(7 - std::countr_zero(bits));
                    if (m < indexEntriesOf_.size()) ++indexEntriesOf_[m];
                }
            }
        }
    }
    // The words in letter order, each cut to the index field: equal ones (and longer words
    // with the same cut start) follow each other. Each must be an entry holding the module,
    // and no other entry may hold it. The entries are looked up in order, each after the one
    // before; an index out of order is then not found exact, and the matcher decides.
    const auto entries = static_cast<uint32_t>(indexWords_.size());
    const uint32_t expected = indexEntriesOf_[module];
    const std::string_view text = kept.text;
    std::string_view previous;
    uint32_t distinct = 0, from = 0;
    places.clear();
    for (size_t i = 0; i < order.ordinals.size(); ++i) {
        const int32_t ordinal = order.ordinals[i];
        const auto at = static_cast<size_t>(kept.words[static_cast<size_t>(ordinal)]);
        size_t end = at;
        while (end < text.size() && end - at < format::kIndexWordSize && isWordChar(text[end]))
            ++end;
        const std::string_view word = text.substr(at, end - at);
        if (distinct > 0 && word == previous) continue;
        previous = word;
        if (word.empty() || ++distinct > expected) return false;
        if (!places.empty() && places.back().to == 0) places.back().to = static_cast<uint32_t>(i);
        // The next word is mostly close after the last one: the stretch that holds it is
        // found by doubling steps, then halved.
        uint32_t lo = from, hi = from, step = 1;
        while (hi < entries && indexWords_[hi] < word) {
            lo = hi + 1;
            hi = step >= entries - hi ? entries : hi + step;
            step *= 2;
        }
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (indexWords_[mid] < word)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo >= entries || indexWords_[lo] != word || !setHolds(book.indexSet(lo), module))
            return false;
        from = lo + 1;
        // A word shorter than the index field is its entry's word whole, and its stretch of
        // the letter order is that of the entry.
        if (word.size() < format::kIndexWordSize)
            places.push_back({module, lo, static_cast<uint32_t>(i), 0});
    }
    if (!places.empty() && places.back().to == 0)
        places.back().to = static_cast<uint32_t>(order.ordinals.size());
    return distinct == expected;
}

void TQIRN::addEntryPlaces(const PreparedModule& kept) {
    const std::vector<int32_t>& ordinals = kept.byLetters.ordinals;
    for (const WordPlace& place : places_) {
        EntryPlaces& entry = entryPlaces_[place.entry];
        const auto first = ordinals.begin() + place.from;
        const auto last = ordinals.begin() + place.to;
        preparedBytes_ += sizeof(int32_t) * (place.to - place.from + 2);
        // Mostly after the modules there; a module kept after a later one goes in between.
        if (entry.modules.empty() || entry.modules.back().first < place.module) {
            entry.modules.emplace_back(place.module, place.to - place.from);
            entry.places.insert(entry.places.end(), first, last);
            continue;
        }
        const auto at = std::upper_bound(
            entry.modules.begin(), entry.modules.end(), place.module,
            [](uint32_t m, const std::pair<uint32_t, uint32_t>& e) { return m < e.first; });
        size_t offset = 0;
        for (auto e = entry.modules.begin(); e != at; ++e) offset += e->second;
        entry.modules.insert(at, {place.module, place.to - place.from});
        entry.places.insert(entry.places.begin() + static_cast<std::ptrdiff_t>(offset), first,
                            last);
    }
}

bool TQIRN::Search(TQIRNOptions& options, const Handbook& book) {
    const int64_t started = now();
    ++options.searchCounter;
    BuildPhraseLists(options);
    options.modulesFound = 0;
    options.moduleSetSize = book.moduleSetSize();
    if (!FindCandidateModules(options, book)) {
        options.resultSet.assign(book.moduleSetSize(), 0);
        lastScanMs_ = now() - started;
        return false;
    }
    const int32_t total = countModules(options.resultSet);
    if (cachedBook_ != book.generation() || prepared_.size() != book.moduleCount()) {
        prepared_.clear();
        prepared_.resize(book.moduleCount());
        keptViews_.assign(book.moduleCount(), {});
        preparedBytes_ = 0;
        indexExact_.assign(book.moduleSetSize(), 0);
        indexEntriesOf_.clear();
        indexWords_.clear();
        entryPlaces_.clear();
        entryPlaces_.resize(book.indexEntryCount());
        cachedBook_ = book.generation();
    }
    // The whole words the matcher will look up (every word of a phrase of several words but
    // its last, which is partial with partial words; every word with whole words), by index
    // entry: in a module whose index is exact, where each stands is known from the entry.
    struct Lookup {
        std::string_view word;
        uint32_t entry;
        size_t at;     // in the entry's modules, moving on with the scan
        size_t offset; // of that module's places
    };
    std::vector<Lookup> lookups;
    if (options.condition != MatchCondition::AnySubstring) {
        for (int32_t p = 0; p < options.phraseCount && p < kMaxPhrases; ++p) {
            for (const WordNode& node : options.phrases[static_cast<size_t>(p)]) {
                if (node.kind != WordNode::PhraseOrSynonym) continue;
                const std::string_view word = node.word;
                for (size_t i = 0; i < word.size();) {
                    size_t j = i;
                    while (j < word.size() && isWordChar(word[j])) ++j;
                    const bool last = j == word.size();
                    if (j > i && j - i < format::kIndexWordSize &&
                        (!last || options.condition == MatchCondition::WholeWords)) {
                        const std::string_view part = word.substr(i, j - i);
                        uint32_t entry = lowerBoundIndex(book, part);
                        if (entry >= book.indexEntryCount() || book.indexWord(entry) != part)
                            entry = UINT32_MAX;
                        lookups.push_back({part, entry, 0, 0});
                    }
                    i = j + 1;
                }
            }
        }
    }
    std::vector<TSearch::KnownWord> known(lookups.size());
    // A search of single words keeps every candidate whose index entries are known to be
    // exactly its words: the candidate stage has then found just the modules that hold one.
    const bool singleWords = searchesSingleWords(options);
    TSearch& matcher = matcher_;
    matcher.Clear();
    const int32_t range = std::max<int32_t>(options.range, options.phraseCount - 2);
    bool panelShown = false, panelRefused = false;
    int64_t nextRefresh = 0;
    int32_t examined = 0;
    const int32_t modules = book.moduleCount();
    for (int32_t i = 0; i < modules; ++i) {
        if (progress && !panelRefused) {
            const int64_t t = now();
            if (panelShown) {
                if (t >= nextRefresh) {
                    progress->setPosition(i);
                    nextRefresh = t + 400;
                }
            } else if (t - started > 600) {
                if (examined >= total / 4) {
                    progress->show(total);
                    progress->setPosition(i);
                    panelShown = true;
                    nextRefresh = t + 400;
                } else {
                    panelRefused = true;
                }
            }
        }
        if (!moduleInSet(options.resultSet, static_cast<uint32_t>(i))) continue;
        ++examined;
        if (singleWords && moduleInSet(indexExact_, static_cast<uint32_t>(i))) {
            ++options.modulesFound;
            continue;
        }
        std::unique_ptr<PreparedModule>& kept = prepared_[static_cast<size_t>(i)];
        if (!kept) {
            matcher.prepareUpperCased(book.moduleText(static_cast<uint32_t>(i)));
            const size_t bytes = matcher.prepared().size() + 4 * matcher.wordStarts().size_bytes();
            if (preparedBytes_ + bytes <= kPreparedBudget) {
                kept = std::make_unique<PreparedModule>();
                kept->text = matcher.prepared();
                kept->words.assign(matcher.wordStarts().begin(), matcher.wordStarts().end());
                kept->byLetters = sortWords(kept->text, kept->words);
                keptViews_[static_cast<size_t>(i)] = {
                    kept->text, kept->words, kept->byLetters.empty() ? nullptr : &kept->byLetters};
                preparedBytes_ += bytes;
                if (indexMatchesText(book, static_cast<uint32_t>(i), *kept, places_)) {
                    addModule(indexExact_, static_cast<uint32_t>(i));
                    addEntryPlaces(*kept);
                }
            }
        }
        if (kept) {
            const KeptView& view = keptViews_[static_cast<size_t>(i)];
            matcher.useKept(view.text, view.words, view.order);
            if (!lookups.empty() && moduleInSet(indexExact_, static_cast<uint32_t>(i))) {
                const auto module = static_cast<uint32_t>(i);
                for (size_t k = 0; k < lookups.size(); ++k) {
                    Lookup& l = lookups[k];
                    known[k] = {l.word, {}};
                    if (l.entry == UINT32_MAX) continue;
                    const EntryPlaces& entry = entryPlaces_[l.entry];
                    while (l.at < entry.modules.size() && entry.modules[l.at].first < module)
                        l.offset += entry.modules[l.at++].second;
                    if (l.at < entry.modules.size() && entry.modules[l.at].first == module)
                        known[k] = {l.word, std::span<const int32_t>(entry.places.data() + l.offset,
                                                                     entry.modules[l.at].second)};
                }
                matcher.knowWords(known);
            }
        }
        const bool keep = !matcher.prepared().empty() && matcher.holdsSearch(options, range);
        if (keep)
            ++options.modulesFound;
        else
            removeModule(options.resultSet, static_cast<uint32_t>(i));
        matcher.Clear();
    }
    if (panelShown) progress->finish(total);
    lastScanMs_ = now() - started;
    return true;
}

} // namespace reader
