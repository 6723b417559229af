// Writes an element file built by our own code:
//
//   make_element demo|max OUTPUT [--extract] [--server] [--key KEY] [--clear] [--notes-read]
//   make_element --demo OUTPUT
//   make_element --blank-model OUTPUT
//
// "demo" is a small element with a few of everything, "max" the largest element the model
// holds (3 groups of 2,048 items in 256 categories, 8,192 questions, 2,048 persons). --extract
// writes an extract of every other item and question, --server an element held by a server
// (with its server information), --key secures the element with KEY, and
// --clear writes the body under file key 0, which leaves it unscrambled (seeds for the fuzzer),
// --notes-read marks the element's notes as read, so that opening it asks nothing.
// --demo writes the demonstration element shipped beside the program: a fictional tramway
// programme with readable names, its dates laid out around today. --blank-model writes the
// knowledge model "Blank Element" shipped beside the program, from which File > New Element
// builds an element with an empty knowledge base.
#include "fixtures/ElementFixtures.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/UteqDates.h"
#include "setup/KnowledgeModels.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int Usage() {
    std::fprintf(
        stderr, "usage: make_element demo|max OUTPUT [--extract] [--server] [--key KEY] [--clear]\n"
                "                             [--notes-read]\n"
                "       make_element --demo OUTPUT\n"
                "       make_element --blank-model OUTPUT\n");
    return 2;
}

// Written whole or not at all: a temporary file beside the target, then renamed over it.
bool WriteFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary);
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string kind = argv[1];
    const std::string output = argv[2];
    korva::TElementShape shape;
    if (kind == "--demo" || kind == "--blank-model") {
        if (argc != 3) return Usage();
    } else if (kind == "demo") {
        shape = korva::demoElementShape();
    } else if (kind == "max") {
        shape = korva::maximumElementShape();
    } else {
        return Usage();
    }
    bool clear = false;
    bool notesRead = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--extract") == 0) {
            shape.fileType = korva::kFileTypeExtract;
        } else if (std::strcmp(argv[i], "--server") == 0) {
            shape.server = true;
        } else if (std::strcmp(argv[i], "--clear") == 0) {
            clear = true;
        } else if (std::strcmp(argv[i], "--notes-read") == 0) {
            notesRead = true;
        } else if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            shape.securityKey = argv[++i];
        } else {
            return Usage();
        }
    }

    auto element = kind == "--demo"          ? korva::makeDemoProgrammeElement(korva::TodayJulian())
                   : kind == "--blank-model" ? korva::makeBlankModelElement()
                                             : korva::makeFixtureElement(shape);
    korva::prepareElementForWrite(*element);
    if (clear) element->fileKey = 0;
    if (notesRead) {
        element->notesViewed = 1;
        element->flags = static_cast<uint16_t>(element->flags & ~korva::kElementFlagNotifyNotes);
    }
    std::string image;
    const korva::TElementFileReport report = korva::encodeElementFile(*element, image);
    for (const std::string& message : report.messages)
        std::fprintf(stderr, "%s\n", message.c_str());
    if (report.result != 0) {
        std::fprintf(stderr, "make_element: %s\n", report.error.c_str());
        return 1;
    }
    if (!WriteFile(output, image)) {
        std::fprintf(stderr, "make_element: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", output.c_str(), image.size());
    return 0;
}
