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
#include <vector>

namespace {

int Usage() {
    std::fprintf(
        stderr, "usage: make_element demo|max OUTPUT [--extract] [--server] [--key KEY] [--clear]\n"
                "                             [--notes-read]\n"
                "       (the options may also come first)\n"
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
    // The options may stand before or after the kind and the output file.
    std::vector<std::string> positional;
    bool extract = false;
    bool server = false;
    bool clear = false;
    bool notesRead = false;
    std::string key;
    bool withKey = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--extract") == 0) {
            extract = true;
        } else if (std::strcmp(argv[i], "--server") == 0) {
            server = true;
        } else if (std::strcmp(argv[i], "--clear") == 0) {
            clear = true;
        } else if (std::strcmp(argv[i], "--notes-read") == 0) {
            notesRead = true;
        } else if (std::strcmp(argv[i], "--key") == 0) {
            if (i + 1 >= argc) return Usage();
            key = argv[++i];
            withKey = true;
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    if (positional.size() != 2) return Usage();
    const std::string kind = positional[0];
    const std::string output = positional[1];
    const bool shaped = extract || server || clear || notesRead || withKey;
    korva::TElementShape shape;
    if (kind == "--demo" || kind == "--blank-model") {
        if (shaped) return Usage();
    } else if (kind == "demo") {
        shape = korva::demoElementShape();
    } else if (kind == "max") {
        shape = korva::maximumElementShape();
    } else {
        return Usage();
    }
    if (extract) shape.fileType = korva::kFileTypeExtract;
    if (server) shape.server = true;
    if (withKey) shape.securityKey = key;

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
