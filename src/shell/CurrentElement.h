#pragma once
// What making an element the current one changes in the main window: the label that names it
// and which element commands it allows.
#include <cstdint>
#include <string>

namespace korva {

struct TElement;

// The element's name with every "&" doubled (so that the label shows it rather than taking it
// for an accelerator), followed by "  [DEMO]" for a demonstration element (marker beginning
// with "<D>") and "  [MASTER]" for a master file.
std::string CurrentElementLabel(const TElement& element);

// The element commands as the current element allows them.
struct TElementCommandStates {
    bool saveElement = false;        // Save Element (menu and button)
    bool automaticDataEntry = false; // the automated-data-entry button
    bool baselining = false;
    bool notesUnread = false;    // the unread-notes marker (shown only with the notes button)
    bool saveAsMaster = false;   // Save Element as Master File
    bool createExtracts = false; // Create Extract-files
    bool mergeExtracts = false;  // Merge Extract-files
    bool masterCommandsVisible = false; // the three commands above are hidden for a server element
    bool patchFromXml = false;
    bool exportToXml = false;
    bool exportToXmlVisible = false;
    bool adminMessagesVisible = false; // the four administrator-message commands
    bool editPersonnel = false;        // Add/Edit Personnel
};

// The rules by the element's open mode, file type, server keeping and notes; `isAdmin` is
// whether the current user administers the element.
TElementCommandStates CurrentElementCommandStates(const TElement& element, bool isAdmin);

} // namespace korva
