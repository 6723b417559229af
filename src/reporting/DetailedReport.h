#pragma once
// The Detailed Report's text: its layout file turned into a template of the text-template
// engine, the values of the open elements fed to it, and the generated text made ready for the
// viewers. Every value taken from an element is escaped for the layout's output (report markup
// or HTML), so that nothing a user typed acts as a code, a directive or a tag.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "registry/OpenElements.h"

namespace korva {

class TSpitTemplate;
struct TReportOpts;

enum class DetailedOutput { None, Markup, Ascii, Html };

struct DetailedLayout {
    DetailedOutput output = DetailedOutput::None;
    std::string templateText; // the template, lines joined with CR LF
    // Line breaks of the multi-line fields: T item notes, Q question texts, A actions.
    std::string breakT = "\\*";
    std::string breakQ = "\\*";
    std::string breakA = "\\*";
};

// The layout file's text (code-page bytes) as a template.
DetailedLayout convertDetailedLayout(std::string_view fileText);

// A title longer than 60 characters split into two trimmed lines (see the split rule); the
// second is empty for a shorter title.
void splitReportTitle(const std::string& title, std::string& first, std::string& second);

// A multi-line field for the report: the first "<<...>>" passage removed, `markLines` (when
// given) applied, line ends made CR, trailing CRs dropped, `fallback` when empty, each CR
// replaced by `lineBreak`. The text is escaped for `output` before the line breaks go in.
std::string cleanReportField(const std::string& text, const std::string& fallback,
                             const std::string& lineBreak, DetailedOutput output,
                             const std::function<void(std::string&)>& markLines = {});

// What a run's window does between the elements. All may be empty.
struct DetailedRunHooks {
    // Before each element that takes part (the status line, and messages let run).
    std::function<void()> scanning;
    // An element left marking errors: asks the question (the default asks it as it stands);
    // false cancels the report.
    std::function<bool(const TElement&)> confirmMarkingErrors;
    // Asked after each element: true ends the report with no output.
    std::function<bool()> cancelled;
};

// Feeds the engine the report-wide values and those of every open element that takes part
// of `elements` (the current one, or all with `includeAll`, each only with shown items).
// `currentElement` is the index of the main window's current element (-1 none). While
// classification processing is on, each element's items are portion-marked and ranked, its
// classification values added and its marking errors confirmed; this sets the element's highest
// marking rank and classification state. False when the run was cancelled.
bool addDetailedReportValues(TSpitTemplate& engine, const DetailedLayout& layout,
                             const TReportOpts& opts, const TFilter& filter,
                             const OpenElements& elements, int32_t currentElement,
                             const DetailedRunHooks& hooks = {});

// The generated text made ready for the viewer: CR LF before every "|A", a last page advance
// with nothing after it removed, and the report font in front.
std::string postProcessDetailedText(std::string text, const TReportOpts& opts);

// The report target of a run: destination pdScreen 0, pdPrinter 1, pdFile 2.
std::string detailedReportTarget(int32_t destination, const std::string& fileName);

// Whether the memory the system reports (a /proc/meminfo text) leaves room for a report: more
// than 30 MB available, or at least 15 MB with 30 MB together with free swap.
bool enoughMemoryForReport(std::string_view meminfo);

} // namespace korva
