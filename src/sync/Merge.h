#pragma once
// Merging extract files back into the element they were written from, the master, object by
// object. One merge run takes a list of extract files; each is merged in turn into the master,
// and every field it settles, every person it adds and every action item it adds or removes
// gives a row of the merge report.
//
// A field is settled by comparing three versions of its record. The extract's version is
// compared with the version the extract started from: the extract's base copy, kept when the
// extract was written (ExtractBase.h), or, for an extract without one, the master as it stood
// when the run began (the start copy). Only what the extract changed reaches the master, and
// only where the master still holds the starting value; where both sides changed a field the
// master keeps its value and the report shows the conflict. Without a base copy the master's
// edits made after the extract was written cannot be told from the extract's, so the rows that
// would overwrite or remove master data are unverified: they are named in the report and, unless
// the user chooses otherwise, not applied.
//
// An extract is a file from outside: only the records inside its scope (the items and
// questions of its person, with their action items, and the person's own personnel record)
// are taken; anything else it holds is refused and reported. A file whose new persons would
// overflow the master's personnel list is refused whole.
//
// The run keeps a whole copy of the master from its start, so Cancel gives the master back
// exactly, its modified flag included.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/Element.h"
#include "platform/NativePath.h"
#include "registry/OpenElements.h"

namespace korva {

class TSpitTemplate;
struct TFieldDescriptor;

// One row of the merge report, already HTML: record texts are escaped, the report's own
// markup added.
struct TMergeReportRow {
    std::string recNmbr;
    std::string fieldId;
    std::string oldvalu;
    std::string actionc;
    std::string newvalu;
};

// The report of one extract file.
struct TMergeFileReport {
    std::string elemname; // the file's name without its folder, escaped
    std::string errmsg;   // empty when the file merged without remarks
    std::vector<TMergeReportRow> rows;
};

// Texts of the report that say why a file or a record was not taken.
inline constexpr const char* kMergeFailedToOpen = "*failed to open*";
inline constexpr const char* kMergeIncompatible = "*incompatible extract file*";
inline constexpr const char* kMergeMismatches = "*objectID mismatches occurred*";
inline constexpr const char* kMergeManyMismatches =
    "*many objectID mismatches* (incompatible extract file?)";
inline constexpr const char* kMergeNoMatches = "*no objectID matches* (incompatible extract file?)";
inline constexpr const char* kMergeTooManyPersons =
    "*too many persons*: the master's personnel list cannot take the persons this extract "
    "adds; nothing of this file was merged";
inline constexpr const char* kMergeNoBase =
    "*no base copy*: no copy of this extract as it was written was found, so changes made in the "
    "master since cannot be told from the extract's; rows marked [unverified, not applied] "
    "were left as the master has them";
inline constexpr const char* kMergeNoBaseApplied =
    "*no base copy*: no copy of this extract as it was written was found; rows marked "
    "[unverified] were applied at the user's choice and may overwrite changes made in the "
    "master after the extract was written";
inline constexpr const char* kMergeWrongPerson =
    "*not this person's extract*: the file does not match the base copy written for the person "
    "its header names; nothing of this file was merged";
inline constexpr const char* kMergeRefusedRecords =
    "*records outside the extract's scope were refused*";
inline constexpr const char* kMergeIgnored = "***IGNORED***";
inline constexpr const char* kMergeConflict = "***CONFLICT***";
inline constexpr const char* kMergeRefused = "***REFUSED***";
inline constexpr const char* kMergeUnverified = "&nbsp;<i>[unverified]</i>";
inline constexpr const char* kMergeUnverifiedHeld = "&nbsp;<i>[unverified, not applied]</i>";

// True when the extract can be merged into the element: a header version of 8 or more, file
// type 3 (extract) and the element's identity.
bool CheckExtractCompatibility(const TElement& element, const TElement& extract);

// The report text of a value of `field` (HTML-escaped), by its merge letter and the way the
// field is shown: day numbers as dates, numbers, quoted texts, answers, persons by their name
// in `reportElement`, user-defined field letters.
std::string FieldValueText(TElement& reportElement, const TFieldDescriptor& field,
                           const void* value);

// One merge run over a master element.
class TMergeRun {
public:
    // Takes the start copy of the master (its modified flag is kept apart for Undo). The
    // master is one of `elements`, or stands outside them (its extracts' selections then stand
    // as they are).
    TMergeRun(const OpenElements& elements, std::unique_ptr<TElement>& master);
    ~TMergeRun();
    TMergeRun(const TMergeRun&) = delete;
    TMergeRun& operator=(const TMergeRun&) = delete;

    // Whether the rows of an extract without a base copy that would overwrite or remove master
    // data are applied. Off by default: they are reported as not applied (heldRows), and the
    // user may choose to run the merge again with them.
    bool applyUnverified = false;
    // The rows held back so far because they could not be verified.
    int32_t heldRows() const { return heldRows_; }

    // Finds the base copy of an extract (ExtractBase.h by default: beside the master's file,
    // then in the user's data folder); tests may replace it.
    std::function<std::unique_ptr<TElement>(const TElement& extract)> findBase;

    // Merges one extract file into the master and appends its report.
    void mergeFile(const platform::NativePath& path);
    // Merges an extract already in memory (its records are rewritten to the master's person
    // identities on the way); `displayName` names it in the report.
    void mergeExtract(TElement& extract, const std::string& displayName);

    // Copies the start copy back over the master: contents, persons, actions and the modified
    // flag as before the run.
    void undo();

    const std::vector<TMergeFileReport>& reports() const { return reports_; }
    // True when anything was taken into the master.
    bool changedMaster() const { return changedMaster_; }
    const TElement& startCopy() const { return *start_; }

private:
    struct Context;
    friend struct Context;

    OpenElements elements_;
    std::unique_ptr<TElement>& master_;
    std::unique_ptr<TElement> start_;
    uint8_t masterModified_ = 0;
    bool changedMaster_ = false;
    int32_t heldRows_ = 0;
    std::vector<TMergeFileReport> reports_;
};

// Fills the report template: per file the "Element" loop's "elemname", "errmsg" and "error",
// and its rows in the "Data" loop with the file's value as parent. The names carry the level
// selector of their loop ("elemname[]" in the outer loop, "recNmbr[,]" in the inner one).
void fillMergeReport(const std::vector<TMergeFileReport>& reports, TSpitTemplate& report);

} // namespace korva
