#pragma once
// The XML form of an element: the exporter that writes a whole element, and the per-record
// builders that the structure editor's clipboard shares with it.
//
// The document is single-byte text declared as ISO-8859-1, one field per line, lines ending in
// CR LF, elements without attributes. The model's texts are Windows-1252; its characters 0x80
// to 0x9F have no ISO-8859-1 meaning, so they are written as numeric references of their
// Windows-1252 characters ("&#x20AC;" for the euro sign), which the readers turn back into the
// same bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "platform/NativePath.h"

namespace korva {

// The escaped value: trailing CR, LF and blanks removed; "&", "<", ">" and the double quote as
// entities, CR as "&#x0085;", LF and character 4 deleted, 0x80 .. 0x9F as numeric references.
std::string xmlEscape(std::string_view value);

// One field line: 2 x depth blanks, <name>, the escaped value, </name>, CR LF.
std::string XmlElementLine(int32_t depth, std::string_view name, std::string_view value);
void appendXmlElementLine(std::string& out, int32_t depth, std::string_view name,
                          std::string_view value);

// The element the builders consult for person names, the active user-defined selections and
// the classified flag (nullptr: none; persons then have no names).
void SetXmlElement(TElement* element);
TElement* xmlElement();

// Value encodings shared with the readers.
std::string xmlFraction(float value);                // "%7.5f", "0.0" when not a number
constexpr double kXmlFractionPrecision = 0.5e-5;     // the rounding of XmlFraction
std::string xmlLetterBits(uint8_t bits, int32_t n);  // letters of bits 0 .. n - 1 (bit 0 = $80)
std::string xmlHistoryText(const THistory& history); // 12 hexadecimal digits per entry
std::string xmlAnswerWord(uint8_t answer);           // "Yes" .. "N/A"

// Per-record field lists, without block tags, idnum and objectId.
std::string CategoryXmlText(const TCategory& category, int32_t depth);
std::string TemplateXmlText(const TTemplate& item, int32_t depth);
std::string RiskXmlText(const TProdRisk& item, int32_t depth);
std::string QuestionXmlText(const TQuestion& question, int32_t depth);
std::string ActionXmlText(const TActionItem& action, int32_t depth, bool withRatings);

// Called once per item written with the number written so far and the element's item total.
using XmlProgress = std::function<void(int32_t done, int32_t total)>;

// The whole document of the element.
std::string elementToXmlText(TElement& element, const XmlProgress& progress = {});

// The file name an export without a path uses: the element's file name with its extension
// replaced by ".xml" (or ".xml" appended).
platform::NativePath defaultXmlExportPath(const TElement& element);

// Writes the element to `path` (empty: DefaultXmlExportPath) and tells the user the outcome:
// the refusal without a file name, the overwrite question for an existing file, "File
// exported as : ..." or "XML file could not be created !". The file is written whole or not
// at all. True when the file was written.
bool ExportElementToXml(TElement& element, const platform::NativePath& path,
                        const XmlProgress& progress = {});

// Writes without asking or telling anything (tools, tests); false with `error` set on failure.
bool writeElementXmlFile(TElement& element, const platform::NativePath& path, std::string& error);

} // namespace korva
