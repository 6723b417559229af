// Drives the XML element format from scripts, with the same code as the main window's commands:
//
//   xml_element export ELEMENT OUTPUT.xml       an element file as XML
//   xml_element import INPUT.xml OUTPUT         XML as a new element file
//   xml_element patch ELEMENT FILE [--reset-na] patches an element file from an .xml file, or
//                                               applies an .xwgt weight file, and saves it
//   xml_element fixture demo|max OUTPUT.xml     one of our fixture elements as XML
//
// Messages the commands show on screen are written to standard error; the results list of an
// import or a patch goes to standard output in the terminal's character set (the element's
// texts are Windows-1252 bytes: a UTF-8 locale gets them as UTF-8). Exit status 0 on
// success, 1 on failure, 2 on a usage error.
//
// A patch saves the element as the window's Save does: the previous file becomes its backup
// copy, and an older backup goes to the desktop's trash first, so that one backup is kept.
// When the trash refuses it, the element is saved without a new backup and the tool says so.
#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/Settings.h"
#include "model/UteqFiles.h"
#include "model/XmlImport.h"
#include "model/XmlPatch.h"
#include "model/XmlWriter.h"
#include "model/qt/UteqQt.h"
#include "platform/CodePage.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <strings.h>

using namespace korva;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: xml_element export ELEMENT OUTPUT.xml\n"
                         "       xml_element import INPUT.xml OUTPUT\n"
                         "       xml_element patch ELEMENT FILE.xml|FILE.xwgt [--reset-na]\n"
                         "       xml_element fixture demo|max OUTPUT.xml\n");
    return 2;
}

// Whether the terminal takes UTF-8, as the locale of the environment says.
bool utf8Terminal() {
    static const bool utf8 = [] {
        std::setlocale(LC_CTYPE, "");
        const char* set = nl_langinfo(CODESET);
        return set != nullptr && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0);
    }();
    return utf8;
}

// An element's text (Windows-1252) in the terminal's character set.
std::string forTerminal(const std::string& text) {
    return utf8Terminal() ? platform::cp1252ToUtf8(text) : text;
}

int Fail(const std::string& what) {
    // File names in the messages are already the system's bytes.
    std::fprintf(stderr, "xml_element: %s\n", what.c_str());
    return 1;
}

bool Load(const char* path, std::unique_ptr<TElement>& element) {
    return LoadElement(element, platform::NativePath(path)) == kLoadOk && element;
}

void printLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::printf("%s\n", forTerminal(line).c_str());
}

// The old backup of a saved element goes to the user's trash, as it does from the window.
bool moveToTrash(const std::string& path) {
    if (recycleFileToTrash(path)) return true;
    std::fprintf(stderr, "xml_element: the old backup %s could not be moved to the trash\n",
                 path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string command = argv[1];
    classifiedProcessing = true; // the tool handles every element the files hold
    std::string error;
    if (command == "export" && argc == 4) {
        std::unique_ptr<TElement> element;
        if (!Load(argv[2], element)) return Fail(std::string("cannot open ") + argv[2]);
        if (!writeElementXmlFile(*element, platform::NativePath(argv[3]), error))
            return Fail(error);
        return 0;
    }
    if (command == "import" && argc == 4) {
        XmlImportResult result;
        if (!importXmlFile(platform::NativePath(argv[2]), result)) return Fail("import failed");
        printLines(result.lines);
        if (!SaveElementCopy(*result.element, platform::NativePath(argv[3])))
            return Fail(lastElementFileError());
        return 0;
    }
    if (command == "patch" &&
        (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--reset-na") == 0))) {
        std::unique_ptr<TElement> element;
        if (!Load(argv[2], element)) return Fail(std::string("cannot open ") + argv[2]);
        XmlPatchResult result;
        setRecycleFileHandler(moveToTrash);
        const bool applied =
            ApplyXmlWeightFile(*element, platform::NativePath(argv[3]), argc == 5, &result);
        printLines(result.lines);
        if (result.failed) return Fail("patch not applied");
        if (SaveElement(*element, true) != 0) return Fail(lastElementFileError());
        return applied ? 0 : 1;
    }
    if (command == "fixture" && argc == 4) {
        const std::string shape = argv[2];
        if (shape != "demo" && shape != "max") return Usage();
        std::unique_ptr<TElement> element =
            makeFixtureElement(shape == "demo" ? demoElementShape() : maximumElementShape());
        if (!writeElementXmlFile(*element, platform::NativePath(argv[3]), error))
            return Fail(error);
        return 0;
    }
    return Usage();
}
