#pragma once
// Import of a whole element from its XML form. The file is read in blocks of 51,200 bytes and
// scanned tag by tag; block readers push a tag back when it belongs to an enclosing block, so a
// missing "</template>" or "</question>" ends the record at the next record of the same or a
// higher level. What was read and what was passed over goes to the results list.
//
// The new element has no file: its name is "<" + the XML path without extension + ".K4e>".
// A failed import leaves no element behind.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "platform/NativePath.h"

namespace korva {

// Told the percentage of the file read whenever it changes; false cancels the import.
using XmlImportProgress = std::function<bool(int32_t percent)>;

struct XmlImportResult {
    std::unique_ptr<TElement> element; // set on success
    std::vector<std::string> lines;    // the results list
    std::vector<std::string> debugLog; // "start template", "end question (n)", ...
    std::string lastValidTag;
    bool cancelled = false;
};

// Reads the element from the file at `path`. Messages of failures are shown through ui():
// "File Not Found!", "Error, cannot open Files", "XML file contains no usable data! ...",
// "Malformed XML file! ...", "Unable to import XML file! ..." and the refusal of classified
// elements. True with `result.element` set when an element was built.
bool importXmlFile(const platform::NativePath& path, XmlImportResult& result,
                   const XmlImportProgress& progress = {});

// The same from bytes in memory; `path` gives the placeholder file name.
bool importXmlText(std::string_view text, const platform::NativePath& path, XmlImportResult& result,
                   const XmlImportProgress& progress = {});

// The placeholder file name of an element imported from `path`.
platform::NativePath importedElementFileName(const platform::NativePath& path);

} // namespace korva
