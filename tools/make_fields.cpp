// make_fields OUTPUT: writes the list of field names shipped beside Korva4 ("FIELDS.TXT"), made
// from the field table, so that every field code the reports and dialogs show has its label.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sync/FieldNames.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fields OUTPUT\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string temporary = path + ".part";
    const std::string text = korva::fieldNamesText();
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
            std::filesystem::remove(temporary);
            std::fprintf(stderr, "make_fields: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary);
        std::fprintf(stderr, "make_fields: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
