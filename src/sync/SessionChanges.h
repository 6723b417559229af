#pragma once
// The report of the changes made to the open elements since they were opened ("Changes I've
// Made in this Session"): every change-log entry as one line of report markup, element by
// element. Texts from the elements are escaped, so a note or a name never acts as markup.
#include <string>

#include "registry/OpenElements.h"

namespace korva {

struct TElement;
struct TLogInfo;

// The whole report for the open elements.
std::string sessionChangesMarkup(const OpenElements& elements);
// Appends the section of one element.
void ElementChangesToMarkup(TElement& element, std::string& markup);
// Appends the line of one entry.
void LogEntryToMarkup(TElement& element, const TLogInfo& entry, std::string& markup);

} // namespace korva
