/*
 * Classifies file names by extension, decides whether a choice of names can be opened together,
 * and words the answers the user sees. A name's extension gives its kind, and openFilesRefusal
 * counts kinds to refuse or accept the choice as a whole. The message builders convert a name to
 * display text and set it in a fixed sentence, with carriage returns as line breaks. Shared state
 * is read in one place, the search through the table of open elements, and nothing here changes
 * that table.
 */
#include "shell/OpenDispatch.h"

#include <algorithm>

#include "model/Element.h"
#include "model/ModelState.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"

namespace korva {

namespace {

std::string Quoted(std::string_view name) {
    return "\"" + shownFileName(name) + "\"";
}

} // namespace

std::string fileExtension(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot in a folder name is no extension: in "C:\a.b\file" the last dot is at 4 and the last
    // slash at 6, so the result is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    // Upper-casing lets openKindOf compare with capital literals alone; "plan.ksf " with its
    // trailing blank gives ".KSF".
    return platform::toUpperCp1252(
        platform::trimmedView(name.substr(dot), platform::kBlanksTabsAndLineEnds));
}

TOpenKind openKindOf(std::string_view name) {
    const std::string extension = fileExtension(name);
    if (extension == ".KSF") return TOpenKind::System;
    if (extension == ".K4E" || extension == ".K4X" || extension == ".K4M" || extension == ".K4C" ||
        extension == ".KEF" || extension == ".KSV4") {
        return TOpenKind::Element;
    }
    if (extension == ".K4S") return TOpenKind::Refused;
    return TOpenKind::Skipped;
}

std::string openFilesRefusal(const std::vector<platform::NativePath>& names, bool otherWindowActive,
                             bool firstShowOver) {
    // This refusal stands alone and skips the counting. Below, every name that is not a system
    // file counts as another file, even one of a refused or skipped kind, so two ".ksf" names and
    // one ".txt" produce both messages.
    if (otherWindowActive && firstShowOver) return kOnlyFromMainDisplayMessage;
    int32_t systems = 0;
    int32_t others = 0;
    for (const auto& name : names) {
        if (openKindOf(name.fileName()) == TOpenKind::System) {
            ++systems;
        } else {
            ++others;
        }
    }
    std::string message;
    if (systems >= 2) message = kMultipleSystemsMessage;
    if (systems >= 1 && others >= 1) {
        if (!message.empty()) message += "\r\r";
        message += kSystemWithOthersMessage;
    }
    return message;
}

std::string shownFileName(std::string_view name) {
    std::string shown = platform::pathText(name);
    for (size_t at = shown.find("%20"); at != std::string::npos; at = shown.find("%20", at)) {
        shown.replace(at, 3, " ");
        // Steps past the blank just written: "a%20b" is found at 1, becomes "a b", and the search
        // goes on at 2.
        ++at;
    }
    return shown;
}

std::string alreadyOpenMessage(std::string_view name) {
    return "File <<" + platform::pathText(name) + ">> is already open.";
}

std::string openResultMessage(int32_t result, std::string_view name, std::string_view reason) {
    // Empty without a reason, so codes 1 and 2 can append it unconditionally; codes 3 to 5 ignore
    // the reason.
    const std::string why = reason.empty() ? std::string() : "\r\r" + std::string(reason);
    switch (result) {
    case 1:
        return "File " + Quoted(name) + " could not be opened !" + why;
    case 2:
        return "File " + Quoted(name) + " is an incorrect element file !" + why;
    case 3:
        return "File " + Quoted(name) + " could not be downloaded !";
    case 4:
        return "File " + Quoted(name) + " could not be found !";
    case 5:
        return "File " + Quoted(name) +
               " could not be opened !\rThe file is currently locked by the KORVA "
               "Synchroniser\rand cannot be opened.  Please try again later. Contact\ryour "
               "KORVA administrator if you believe that you have\rgotten this message in error "
               "(for instance, if you are\ropening the file in the middle of the day).";
    default:
        return {};
    }
}

std::string refusedTypeMessage(std::string_view name) {
    return "File " + Quoted(name) +
           " could not be opened !\rKORVA cannot open files of the type \".K4s\".";
}

std::string readOnlyWarning(std::string_view elementName) {
    return "You have opened a read-only file!  [" + std::string(elementName) +
           "]\r\rYou can make changes to this element, but you\rwill have to save it as a "
           "different file.";
}

std::string unreadNotesQuestion(std::string_view elementName) {
    return "Element:  " + std::string(elementName) +
           "\r\rThis element includes important notes - view them now?";
}

bool sameElementFile(const platform::NativePath& a, const platform::NativePath& b) {
    const platform::NativePath first(
        platform::trimmedView(a.bytes(), platform::kBlanksTabsAndLineEnds));
    const platform::NativePath second(
        platform::trimmedView(b.bytes(), platform::kBlanksTabsAndLineEnds));
    // Two empty names do not match, so an element without a file name is not taken for the file of
    // an empty name.
    return !first.empty() && !second.empty() && platform::fileSystem().sameFile(first, second);
}

int32_t openElementWithFileName(const platform::NativePath& name) {
    for (int32_t index = 0; index < gElementCount; ++index) {
        // Slots below gElementCount may be empty, hence the null check; the first match wins.
        const TElement* element = gElements[static_cast<size_t>(index)].get();
        if (element != nullptr && sameElementFile(element->fileName, name)) return index;
    }
    return -1;
}

int32_t expansionAfterOpen(int32_t setting) {
    if (setting == 2) return 1;
    if (setting == 1) return 0;
    return -1;
}

std::vector<platform::NativePath> sortedFileNames(std::vector<platform::NativePath> names) {
    // In the order the user reads them: by their shown text, regardless of case.
    std::stable_sort(names.begin(), names.end(),
                     [](const platform::NativePath& a, const platform::NativePath& b) {
                         // Keys are built anew for each comparison and the names themselves stay
                         // unchanged. Names with equal keys keep their given order because the
                         // sort is stable.
                         return platform::toUpperCp1252(platform::pathText(a)) <
                                platform::toUpperCp1252(platform::pathText(b));
                     });
    return names;
}

} // namespace korva
