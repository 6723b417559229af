/*
 * Opens a finished report file with the desktop's associated program, and talks the user through
 * the cases where that does not work. OfferToViewFile asks first and hands over to
 * OpenWithAssociatedProgram, which checks the file, looks up a program, falls back on the one for
 * text files, and then starts it. Each way out of that method other than a successful start or the
 * user's Cancel shows one final message. The desktop starter may be null, which is handled like a
 * desktop with no associations.
 */
#include "reporting/LaunchFile.h"

#include <cctype>

#include "model/References.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

constexpr const char* kNoDefault = "The desktop has no default application for this file type.";
constexpr const char* kNoProgram = "No program on this desktop is set to open this kind of file.";
constexpr const char* kOwnFile =
    "It is not valid to cite another KORVA file as a reference.\r\rUnable to open file.";

void Error(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

// A program's file name without folder and last extension.
std::string ProgramName(const std::string& program) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept. Only the last extension goes, and a name starting with its only dot stays whole.
    std::string name = program.substr(program.find_last_of('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Compared without regard to case, folder or last extension: "/opt/korva4-x.bin" becomes KORVA4-X
// and matches, while KORVA40 does not.
bool isThisProgram(const std::string& program) {
    const std::string name = platform::toAsciiUpper(ProgramName(program));
    return name == "KORVA4" || name.starts_with("KORVA4-");
}

} // namespace

void OfferToViewFile(const platform::NativePath& fileName, const std::string& kind,
                     const std::string& program) {
    const std::string name = platform::pathText(fileName.fileName());
    const int answer = platform::ui().messageBox(platform::MessageKind::Confirmation,
                                                 kind + " file created.\r\r[" + name +
                                                     "]\r\rView report now in " + program + "?",
                                                 "", platform::buttons::YesNo);
    if (answer == platform::idYes) OpenWithAssociatedProgram(fileName);
}

void OpenWithAssociatedProgram(const platform::NativePath& file) {
    const std::string& fileName = file.bytes();
    if (!platform::fileSystem().isRegularFile(file)) {
        Error("File not found!");
        return;
    }
    TDesktopStarter* starter = currentDesktopStarter();
    std::string program = starter != nullptr ? starter->associatedProgram(fileName) : "";
    if (program.empty()) {
        // TEMP.TXT only serves as a name with the text extension for the lookup; nothing is
        // written to it here. With no starter or no text program the name below stays empty and
        // the method gives up.
        const std::string textProgram =
            starter != nullptr ? starter->associatedProgram(platform::tempFolder() + "TEMP.TXT")
                               : "";
        std::string name = ProgramName(textProgram);
        if (name.empty()) {
            Error(std::string(kNoDefault) + "\r\rUnable to open document.");
            return;
        }
        // The name is known to be non-empty here, and the cast keeps toupper defined for bytes
        // above 127.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        const int answer = platform::ui().messageBox(
            platform::MessageKind::Warning,
            std::string(kNoDefault) + "\r\rOpen the file using " + name + " instead?", "",
            platform::buttons::OKCancel);
        if (answer != platform::idOk) return;
        program = textProgram;
    } else if (isThisProgram(program)) {
        Error(kOwnFile);
        return;
    }
    int32_t errorCode = 0;
    if (starter != nullptr && starter->openWith(program, fileName, errorCode)) return;
    // A program file that could not be started (not there, or not a program) is named by the
    // start's own texts; a desktop entry or the desktop's opener that could not open the file
    // means that nothing here opens files of this kind (a desktop without its opening tools),
    // and the user is told where the file is to open it some other way.
    const bool programFile = program.find('/') != std::string::npos;
    // A slash marks a program file as opposed to a desktop entry's name. When the error code has
    // no text of its own, control falls through to the general message below.
    if (programFile && errorCode != 0) {
        if (const std::string text = WinExecErrorText(errorCode); !text.empty()) {
            platform::ui().messageBox(platform::MessageKind::Warning, text, "",
                                      platform::buttons::Abort);
            return;
        }
    }
    platform::ui().messageBox(platform::MessageKind::Information,
                              noProgramToOpenText(platform::pathText(fileName)), "",
                              platform::buttons::OK);
}

std::string noProgramToOpenText(const std::string& file) {
    return std::string(kNoProgram) + "\r\rThe file is here:\r[" + file + "]";
}

} // namespace korva
