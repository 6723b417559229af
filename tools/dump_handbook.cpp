// dump_handbook: prints a handbook's header, its contents and its word index.
//
//   dump_handbook <book.hb4> [--words] [--module N]
#include "reader/Handbook.h"

#include <cstdlib>
#include <iostream>
#include <string>

using namespace reader;

// Exit codes tell the outcomes apart: 2 when no book is named, 1 when the book does not open (the
// reason goes to standard error), 0 otherwise. Arguments it does not know are passed over, and a
// final --module without a number counts as unknown.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: dump_handbook <book.hb4> [--words] [--module N]\n";
        return 2;
    }
    Handbook book;
    std::string message;
    if (!book.open(platform::NativePath(argv[1]), message)) {
        std::cerr << message << "\n";
        return 1;
    }
    bool words = false;
    // -1 stands for no module asked for, because 0 is a valid module number.
    int module = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--words")
            words = true;
        else if (a == "--module" && i + 1 < argc)
            module = std::atoi(argv[++i]);
    }
    // A module's text is printed alone, without header or closing line break, so the output can go
    // straight into a file. This wins over --words.
    if (module >= 0) {
        std::cout << book.moduleText(static_cast<uint32_t>(module));
        return 0;
    }
    const HandbookHeader& h = book.header();
    std::cout << "signature      " << h.signature << "\n"
              << "document id    " << book.documentId() << "\n"
              << "title          " << book.title() << "\n"
              << "subject        " << book.subject() << "\n"
              << "author         " << book.author() << "\n"
              << "modules        " << book.moduleCount() << " (ranked " << book.rankedCount()
              << ")\n"
              << "published      " << h.publicationDate << "\n"
              << "library tag    " << h.libraryTag << "\n"
              << "memory         ceiling " << h.memoryCeiling << ", visit base "
              << h.memoryVisitBase << ", visit level " << h.memoryVisitLevel << ", decay "
              << h.memorySearchDecay << "\n"
              << "edition stamp  " << h.editionStamp1 << " " << h.editionStamp2 << "\n"
              << "heading colour " << book.headingColor() << "\n"
              << "word index     "
              << (book.hasWordIndex() ? std::to_string(book.indexEntryCount()) + " words" : "none")
              << "\n"
              << "head block     " << book.headText().size() << " bytes\n"
              << "summary        " << book.summary().size() << " bytes\n\n";
    // Two blanks per level show the nesting, so a level 2 title is indented by four. The cast to
    // int prints the kind as a number.
    for (const ModuleDirEntry& e : book.directory())
        std::cout << e.moduleNo << "\t" << std::string(e.level * 2u, ' ') << e.title << "\t[kind "
                  << int(e.normalisedKind()) << (e.printLock ? ", no print" : "") << ", "
                  << (e.hasText() ? std::to_string(e.textLength) + " bytes" : "no text") << "]\n";
    if (words) {
        std::cout << "\n";
        for (uint32_t k = 0; k < book.indexEntryCount(); ++k) {
            std::cout << book.indexWord(k) << ":";
            const std::string_view set = book.indexSet(k);
            // The set holds one bit per module, highest bit first: module 10 is tested in byte 1
            // with the mask 0x80 >> 2, which is 0x20.
            for (uint32_t m = 0; m < book.moduleCount(); ++m)
                if (static_cast<uint8_t>(set[m / 8]) & (0x80u >> (m % 8))) std::cout << " " << m;
            std::cout << "\n";
        }
    }
    return 0;
}
