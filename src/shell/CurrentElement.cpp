/*
 * Builds the main window's label for an element and decides its command states from the element's
 * fields and the administrator flag. Both functions only read the element and return fresh values,
 * so they have to be called again after it changes.
 */
#include "shell/CurrentElement.h"

#include "model/Element.h"

namespace korva {

namespace {

// The open mode of an element opened from an Internet address.
constexpr uint8_t kOpenedFromInternet = 4;

} // namespace

std::string CurrentElementLabel(const TElement& element) {
    std::string label;
    label.reserve(element.name.size() + 12);
    // The name R&D in a master file becomes "R&&D  [MASTER]".
    for (const char c : element.name) {
        label += c;
        if (c == '&') label += '&';
    }
    if (element.demo.rfind("<D>", 0) == 0) label += "  [DEMO]";
    if (element.fileType == kFileTypeMaster) label += "  [MASTER]";
    return label;
}

TElementCommandStates currentElementCommandStates(const TElement& element, bool isAdmin) {
    TElementCommandStates states;
    const bool writable = element.openMode == kOpenModeWritable;
    const bool server = IsServerElement(element);
    states.saveElement = writable;
    states.automaticDataEntry = writable;
    // Both the open mode and the file type must fit; writing access is not required, as read-only
    // mode passes too.
    states.baselining =
        (element.openMode == kOpenModeReadOnly || writable ||
         element.openMode == kOpenedFromInternet) &&
        (element.fileType == kFileTypeElement || element.fileType == kFileTypeMaster);
    states.notesUnread = element.notesViewed == 0;
    states.saveAsMaster = element.fileType == kFileTypeElement;
    states.createExtracts = element.fileType == kFileTypeMaster && !server;
    states.mergeExtracts = element.fileType == kFileTypeMaster && writable;
    states.masterCommandsVisible = !server;
    states.patchFromXml = writable && !element.fileName.empty();
    states.exportToXml = states.patchFromXml;
    states.exportToXmlVisible = !server;
    states.adminMessagesVisible = isAdmin;
    // An administrator may edit in every case, other users only in an ordinary element file that
    // is not kept on a server.
    states.editPersonnel = isAdmin || (!server && element.fileType == kFileTypeElement);
    return states;
}

} // namespace korva
