#pragma once
// The reading side of the XML element format: the string tag scanner, the value parsers, the
// program-wide item-number registry and one field reader per kind of record. A field reader
// takes one field (its tag already lower-cased, its content already unescaped), stores the
// decoded value into the record and tells whether it knew the tag.
//
// A value that does not fit its field, history digits that are not hexadecimal and a
// transaction date that is not a date throw XmlRangeError, which ends the import or the patch.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

// Day number of the date-time origin (30 December 1899).
inline constexpr int32_t kDateTimeJulianOffset = 2415019;

struct XmlRangeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The unescaped content of a field: CR dropped, LF a blank, "&#160;" dropped, "&#x0085;" CR LF,
// references of Windows-1252 characters back to their bytes, then &quot; &gt; &lt; &amp;.
std::string xmlUnescape(std::string_view text);
// The same into `out`, which may be the string `text` views: the text is then decoded in place.
void xmlUnescapeInto(std::string_view text, std::string& out);

// Position of `needle` (lower case) in `text` from `from`, ignoring ASCII case; npos when absent.
size_t findNoCase(std::string_view text, std::string_view needle, size_t from = 0);

// Scanner over a text held in memory. Next() takes the next element from the front: its tag
// (lower-cased, attributes dropped; a self-closing tag keeps its "/") and its content (trimmed,
// not unescaped). An element without its closing tag shows the error box "Closing tag ... not
// found!" (once for the scanner's text, however many follow) and scanning goes on after its
// opening tag. An empty tag: nothing is left.
//
// A closing tag is found by one pass over the element's content. Once an element's closing tag
// is missing, the rest of the text is matched in one pass instead, so that a text of unclosed
// elements is read in time linear in its size, not searched to its end for each of them.
//
// With `trimContent` false the content is given as it stands between the tags, outer blanks
// included (the patch reads texts as the import does, blanks and all).
class XmlTagScanner {
public:
    explicit XmlTagScanner(std::string_view text, bool trimContent = true)
        : text_(text), trim_(trimContent) {}
    bool Next(std::string& tag, std::string_view& content);
    std::string_view Rest() const { return text_.substr(pos_); }

private:
    // Every opening tag from `from` on with the start of its closing tag (npos: none).
    void matchRest(size_t from);
    size_t matchedClose(size_t open) const;

    std::string_view text_;
    size_t pos_ = 0;
    bool trim_ = true;
    bool reported_ = false;
    bool matched_ = false;
    std::vector<std::pair<size_t, size_t>> matches_; // by the position of the opening '<'
};

// True when elements named `tag` (lower case) nest more than `limit` deep in `text`, counted
// as the scanner counts them ("<tag>" or "<tag ..." opens, "</tag>" closes, any case), in one
// pass and without keeping anything: a reader refuses such a text before its nesting costs
// memory and time.
bool nestsDeeperThan(std::string_view text, std::string_view tag, int32_t limit);

// The scanner on a string: the element is removed from the front of `text`.
void ReadNextXmlTag(std::string& text, std::string& tag, std::string& content);

int32_t ParseXmlInt(std::string_view text, int32_t min, int32_t max, int32_t defaultValue);
uint32_t ParseXmlUnsigned(std::string_view text); // throws XmlRangeError outside 0 .. 2^32 - 1
int32_t ParseXmlDate(std::string_view text);
double ParseXmlFraction(std::string_view text);
uint32_t ParseXmlPerson(const TElement& element, std::string_view text);
uint8_t ParseXmlLetterBits(std::string_view text);
// Answer code of an answer word; Unknown when not recognised.
uint8_t parseXmlAnswer(std::string_view text);

// The item-number registry.
void ResetRiskIdRegistry();
bool RegisterRiskIdNum(int32_t number);
// The registry's numbers, and the registry set back to them (a trial run leaves no trace).
std::vector<int32_t> riskIdRegistryContents();
void restoreRiskIdRegistry(const std::vector<int32_t>& numbers);

// A strict unsigned number (decimal, or "$" hexadecimal) from 0 to 4294967295.
bool tryParseXmlUnsigned(std::string_view text, uint32_t& value);

// Forget the person names looked up so far (after persons were renamed, added or removed).
void invalidateXmlPersonCache();

bool ReadXmlHeaderField(std::string_view tag, std::string_view value, TElement& element);
bool ReadXmlMilestoneField(std::string_view tag, std::string_view value, TMilestone& milestone);
bool ReadXmlPersonnelField(std::string_view tag, std::string_view value, TPersonnel& person);
bool ReadXmlUserVarDefField(std::string_view tag, std::string_view value, TUserVarDef& definition);
bool ReadXmlOptionField(std::string_view tag, std::string_view value, int32_t& code,
                        std::string& text);
bool ReadXmlTransactionField(std::string_view tag, std::string_view value, TTransaction& tx);
bool ReadXmlCategoryField(std::string_view tag, std::string_view value, TElement& element,
                          TCategory& category);
bool ReadXmlTemplateField(std::string_view tag, std::string_view value, TElement& element,
                          TTemplate& item);
bool ReadXmlGroupField(std::string_view tag, std::string_view value, TElement& element,
                       int32_t group);
bool ReadXmlRiskField(std::string_view tag, std::string_view value, TElement& element,
                      TProdRisk& item);
bool ReadXmlQuestionField(std::string_view tag, std::string_view value, TElement& element,
                          TQuestion& question);
bool ReadXmlActionField(std::string_view tag, std::string_view value, TElement& element,
                        bool withRatings, TActionItem& action);
bool ReadXmlSecClassField(std::string_view tag, std::string_view value, TSecClassInfo& info);
bool ReadXmlSecSourceField(std::string_view tag, std::string_view value, std::string& declassify,
                           std::string& name);
bool ReadXmlSecClassDefField(std::string_view tag, std::string_view value, int32_t& code,
                             std::string& marker, std::string& text);

// The patch's program-wide switches: N/A answers become Unknown before a question is patched
// (set by ApplyXmlWeightFile), and SetQuestionWeight turned a Partial answer into Unknown.
extern bool gXmlResetNotApplicable;
extern bool gXmlPartialReset;

// Back to program start: empty registry, no cached persons, no builder element, switches off.
void resetXmlState();

} // namespace korva
