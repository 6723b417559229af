// make_fields OUTPUT: writes the list of field names shipped beside Korva4 ("FIELDS.TXT"), made
// from the field table, so that every field code the reports and dialogs show has its label.
#include <cstdio>
#include <string>

#include "platform/FileSystem.h"
#include "sync/FieldNames.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fields OUTPUT\n");
        return 2;
    }
    // Written whole or not at all: an earlier list stays until the new one is complete.
    const platform::FsResult written =
        platform::fileSystem().writeFile(platform::NativePath(argv[1]), korva::fieldNamesText());
    if (!written) {
        std::fprintf(stderr, "make_fields: %s\n", written.message.c_str());
        return 1;
    }
    return 0;
}
