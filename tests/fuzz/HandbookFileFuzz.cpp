// libFuzzer target for the handbook reader: any bytes opened as a handbook, a graph list and
// a synonyms file must give a message or a usable book, never a crash or a read outside the
// buffer. An opened book is walked whole and searched, and its modules highlighted.
#include "reader/GraphList.h"
#include "reader/Handbook.h"
#include "reader/Highlight.h"
#include "reader/Qirn.h"
#include "reader/Synonyms.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    reader::GraphList graphs;
    std::string message;
    graphs.load(bytes, "fuzz.GRF", message);
    for (const reader::GraphEntry& e : graphs.entries()) (void)graphs.data(e).size();
    (void)graphs.find("a.gif");

    reader::SynonymsFile synonyms;
    if (synonyms.load(bytes)) {
        for (int32_t r = 1; r < synonyms.recordCount() && r < 64; ++r) (void)synonyms.ringWords(r);
        (void)synonyms.find("FIRE");
    }

    reader::Handbook book;
    if (!book.openBytes(bytes, "fuzz.hb4", message)) return 0;
    size_t total = 0;
    for (uint32_t m = 0; m < book.moduleCount(); ++m) total += book.moduleText(m).size();
    for (uint32_t k = 0; k < book.indexEntryCount(); ++k)
        total += book.indexWord(k).size() + book.indexSet(k).size();
    (void)total;

    reader::TQIRN qirn;
    for (const char* text : {"a", "fire door, exit", "\"x y\" z"}) {
        for (auto condition :
             {reader::MatchCondition::PartialFromLeft, reader::MatchCondition::WholeWords,
              reader::MatchCondition::AnySubstring}) {
            reader::TQIRNOptions options;
            options.searchText = text;
            options.condition = condition;
            options.range = 3;
            options.resultSet.assign(book.moduleSetSize(), 0xFF);
            qirn.Search(options, book);
            reader::THighlight highlight;
            for (uint32_t m = 0; m < book.moduleCount() && m < 4; ++m) {
                std::string html(book.moduleText(m));
                highlight.HighlightText(options, html);
            }
        }
    }
    return 0;
}
