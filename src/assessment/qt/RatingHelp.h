#pragma once
// The rating explanations of the item editors and the action editor: an HTML page of the
// program folder ("probability_help.html", "impact_help.html" or the files the settings name)
// shown by the report subsystem's HTML viewer in preview.
#include <cstdint>
#include <functional>
#include <string>

namespace korva {

// Delivers an HTML text to a report target (the "reports.showHtml" service).
using HtmlHelpViewer = std::function<bool(const std::string& html, std::string& target)>;

// Installed by the assessment subsystem's registration; an empty function removes it.
void setHtmlHelpViewer(HtmlHelpViewer viewer);
// True while a viewer is installed (the info buttons are enabled then).
bool htmlHelpViewerInstalled();

// The largest help page read.
inline constexpr uint64_t kHtmlHelpFileLimit = 4u * 1024u * 1024u;
inline constexpr const char* kHtmlHelpFailedMessage = "Unable to display help information.";

enum class HtmlHelpResult { Shown, NoFile, Failed };
// Reads the program folder's file `fileName` whole and shows it in preview ("PREVIEW:").
// NoFile when the folder has no such file; Failed when it cannot be read or shown.
HtmlHelpResult showHtmlHelpFile(const std::string& fileName);

} // namespace korva
