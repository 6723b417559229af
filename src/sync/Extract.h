#pragma once
// Extract files per person: an element split into one extract file for each person of its
// personnel list, holding the items in which that person has a role, so that the person can
// work on them apart and the results can be merged back (Merge.h).
//
// An extract file is an element file of file type 3 named after the element and the person,
// carrying the person's identity and the element's identity; it holds only the records of the
// element's extract scope (the results of the extract-scope filter for that person), the rest
// as placeholders. Every extract written is also kept as its base copy (ExtractBase.h).
//
// The element leaves the extraction as it entered it: its name, file type, person, modified
// flag and extract-scope results are put back whatever happens on the way (a file that cannot
// be written, an exception), and the primary filter and the main display are as before.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "model/Element.h"
#include "platform/NativePath.h"
#include "registry/OpenElements.h"

namespace korva {

// The root field's rule: the text is cut at its first ".K4E" and at its first ".K4X" (any
// letter case) and loses its leading blanks.
std::string cutRootExtensions(std::string_view text);

// The root proposed for an element file: its name without the last extension (all of it when
// it has none), with the root rule applied.
std::string proposedExtractRoot(std::string_view fileName);

// A name chosen in the save dialog as root: from its first "(" to its first ")" removed when
// both are there in that order, blanks around the rest stripped.
std::string rootFromChosenName(std::string_view chosen);

// The name part of the person in an extract file name: trimmed and cleaned for a file name.
std::string extractPersonPart(std::string_view personName);

// The extract file of a person: root + " (" + cleaned name + ").k4x". The root is a path as
// the system writes it; the person's name is converted from the element's code page.
platform::NativePath extractFilePath(std::string_view root, std::string_view personName);

// The example the dialog shows: root + " (" + the first non-blank person name, or
// "personnel-name" + ").k4x" (code-page text).
std::string extractExampleName(std::string_view root, const TElement& element);

// Applies the extract-scope filter for the person to the element at `elementIndex` of
// `elements` (through the primary filter, as the extraction does).
void applyExtractScope(const OpenElements& elements, int32_t elementIndex,
                       std::string_view personName);

// The identities of the items and questions the person's extract would hold, computed on the
// element at `elementIndex` of `elements`; its extract-scope results are left as they were.
void collectPersonScope(const OpenElements& elements, int32_t elementIndex,
                        std::string_view personName, std::unordered_set<uint32_t>& ids);

// What the extraction asks of its window.
struct TExtractHost {
    std::function<void(const std::string&)> addLine;     // a new progress line
    std::function<void(const std::string&)> replaceLine; // the last progress line, completed
    // The overwrite question for an existing file (code-page text of its name); answers idYes,
    // idNo, idCancel or idYesToAll. The default asks through the program's message box.
    std::function<int(const std::string& fileName)> askOverwrite;
    std::function<void()> pump; // lets window messages run (Cancel may act here)
};

// Writes one extract per person of the element at `elementIndex` of `elements`
// (doAutoExtraction with extractByPersonnel). `root` is the full root path. Stops at the next
// person once `cancelled` is set (files written before stay). Returns the number of files
// written.
int32_t DoAutoExtraction(const OpenElements& elements, int32_t elementIndex, std::string_view root,
                         TExtractHost& host, bool& cancelled);

} // namespace korva
