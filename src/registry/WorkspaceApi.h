#pragma once
// What commands and services need of the program's workspace: the registries the parts of the
// program fill at start-up, the current element, the refresh every command ends with, and
// opening files. The shell's workspace implements it; each subsystem registers its commands
// and services against this interface only, so nothing below the shell needs the shell.
//
// No Qt here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/NativePath.h"
#include "registry/CommandRegistry.h"
#include "registry/OpenElements.h"
#include "registry/ServiceRegistry.h"

namespace korva {

struct TElement;

// The enabling states of the element commands for the current element.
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

class Workspace {
public:
    Workspace() : commands_(*this, services_) {}
    virtual ~Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    CommandRegistry& commands() { return commands_; }
    const CommandRegistry& commands() const { return commands_; }
    ServiceRegistry& services() { return services_; }
    const ServiceRegistry& services() const { return services_; }

    virtual bool hasElements() const = 0;
    // The list of open elements, in the order they were opened.
    virtual OpenElements openElements() const = 0;
    // The element commands (filters, reports, the session's changes) wait for the first element
    // opened and stop when the last one is closed.
    virtual bool elementCommandsEnabled() const { return hasElements(); }
    // The position of the current element in the list of open elements, -1 for none.
    virtual int32_t currentElementIndex() const = 0;
    // The current element, nullptr when there is none.
    virtual TElement* currentElement() const = 0;
    virtual const TElementCommandStates& commandStates() const = 0;
    // Whether the display shows the classification markings of its rows.
    virtual bool displayShowsClassified() const = 0;
    // The refresh every command ends with; `recompute` recomputes the levels and the filters.
    virtual void refresh(bool recompute) = 0;
    // The refresh after OK in a filter dialog that stored and applied the edited filter of kind
    // `filterKind` (0 main, 1 highlight, 3 additional): the results of refresh(true), done
    // without the work a filter change does not need.
    virtual void refreshAfterFilterChange(uint8_t filterKind) {
        (void)filterKind;
        refresh(true);
    }
    // The open dispatcher: opens the named files (native paths) as the user's choice.
    virtual void openFiles(const std::vector<platform::NativePath>& names) = 0;
    // Opens element files (native paths) in the given order and makes them the open elements'
    // last entries; `serverFileId` is passed on to cached server elements, `fromSystem` tells
    // that a system file names them; `recompute` refreshes with recomputation afterwards.
    virtual void openElementList(const std::vector<platform::NativePath>& names, bool recompute,
                                 int32_t serverFileId, bool fromSystem) = 0;
    // Makes the element at `index` current without a row (-1: none).
    virtual void setCurrentElementIndex(int32_t index) = 0;

    // Every element enters and leaves the list of open elements through the workspace.
    // Appends `element`, taking it; nullptr (the caller keeps it) when the list is full.
    virtual TElement* addElement(std::unique_ptr<TElement>& element) = 0;
    // Takes the element at `index` out of the list (the later ones move up) into `removed`,
    // for the caller to close; false when there is none at `index`.
    virtual bool removeElement(int32_t index, std::unique_ptr<TElement>& removed) = 0;

private:
    ServiceRegistry services_; // before the commands, which ask it
    CommandRegistry commands_;
};

} // namespace korva
