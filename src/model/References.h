#pragma once
// Opening what items and questions cite (files and web addresses, one per line in `refFiles`
// and `refFile`), and starting the handbook reader for help.
//
// References come from element files, which may have been written by anyone: only web and
// mail addresses (http, https, mailto) and existing documents that are not programs or scripts
// are opened, always through the desktop's own opener or a program started with an argument
// list, never through a shell.
//
// The desktop side (browser, associated programs, starting the reader) is reached through
// TDesktopStarter, which the Qt part installs; tests install a scripted one.
#include "model/Element.h"
#include "platform/UiServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class TDesktopStarter {
public:
    virtual ~TDesktopStarter() = default;
    // Opens a web or mail address with the user's browser or mail program; false on failure.
    virtual bool openAddress(const std::string& url) = 0;
    // The program that opens the file on this desktop (a desktop-entry name such as
    // "org.gnome.TextEditor.desktop"); "" when no program is associated with its type. The
    // file need not exist: its name decides.
    virtual std::string associatedProgram(const std::string& path) = 0;
    // Opens the file with `program` (from AssociatedProgram). On failure returns false with a
    // program-start error code (2 file not found, 3 path not found; see WinExecErrorText).
    virtual bool openWith(const std::string& program, const std::string& path,
                          int32_t& errorCode) = 0;
    // Starts a program file with an argument list, detached. Failure as for OpenWith.
    virtual bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                              int32_t& errorCode) = 0;
};

// The optional-warning box (a message with "Do not show me this message again."), which belongs
// to the common controls; the program installs ShowOptionalWarning here at start. Without it
// the text is shown as a plain message box unless `dontShow` is set.
using OptionalWarningFunction =
    std::function<int32_t(std::string_view text, platform::MessageKind kind,
                          platform::MessageButtons buttons, bool& dontShow)>;
extern OptionalWarningFunction OptionalWarningHook;

// Installs the desktop side (not owned); nullptr removes it. Returns the previous one. With
// none installed nothing can be opened: every open fails with error code 2.
TDesktopStarter* setDesktopStarter(TDesktopStarter* starter);
// The desktop side installed now; nullptr when none is.
TDesktopStarter* currentDesktopStarter();

// The longest parameter text passed to the reader.
inline constexpr size_t kHelpParametersLimit = 255;
// The warning flag that silences the long "File not found!" explanation.
inline constexpr int32_t kWarningFileNotFound = 11;

// True when the upper-cased text starts with "HTTP:", "HTTPS:", "URL:" or "WWW.", or contains
// ".COM", ".ORG", ".NET", ".MIL", ".EDU" or ".US" anywhere.
bool IsUrl(std::string_view text);

// The address OpenUrl opens: every "\" becomes "/", the first "URL:" (any case) is removed, and
// "http://" is put in front unless "HTTP://" or "HTTPS://" appears (any case) or the address
// is a "mailto:" address.
std::string urlToOpen(std::string_view url);

// True for an address this program may hand to the browser: it starts with "http://",
// "https://" or "mailto:" (any case), has something after the scheme and holds no control
// characters.
bool isOpenableAddress(std::string_view url);

// Opens a web address (rewritten by UrlToOpen) in the browser. An address of another kind is
// refused with an error box. True when the browser was asked.
bool OpenUrl(std::string_view url);

// Opens a web address (element text), or an existing document (a native path) with its
// associated program. Programs and scripts are refused (error box). True when the desktop
// was asked to open it.
bool ShellOpenDocument(const std::string& path);

// The file a reference names, as a native path: the element text in UTF-8, every "\" a "/"; a
// reference that does not start with "\\" or
// "/" and has no ":" as its second character is taken relative to the folder of the
// element's file.
std::string referencePath(const TElement& element, std::string_view reference);

// True for a file name with the extension of one of this program's own files (elements,
// extracts, masters, cached server elements, knowledge models, autosave files, system files,
// previous-version elements).
bool isKorvaFileName(std::string_view path);

// True when the file must not be opened as a document: a file with an execute permission, a
// desktop entry, a script (it starts with "#!"), a native program (it starts with the ELF
// mark), or a name with the extension of a script or of a program for another system.
bool isProgramFile(const std::string& path);

// Opens a cited file or web address: a web address in the browser (unless a file of that name
// exists beside the element); a file with its associated program, after the checks and with the
// messages of the reference rules. Nothing in the element changes.
void OpenReference(const TElement& element, std::string_view reference);

// The reader's parameter text for a help topic (a handbook module title; empty opens the
// handbook at its start): open="help", then mdl="topic" when there is a topic, then noSplash
// and nomem; cut to 255 characters.
std::string helpParameters(std::string_view topic);

// Splits a parameter text into arguments: blanks and control
// characters separate arguments except inside double quotes; the quotes themselves are
// dropped.
std::vector<std::string> splitParameters(std::string_view parameters);

// The handbook reader's program file: "Veltrum" beside the program (any spelling of the
// name), else in a folder "Veltrum" beside the program's folder (again any spelling: the build
// tree keeps it in "veltrum", an installation in "Veltrum"). Empty when there is none.
std::string findReaderProgram();

// Starts the handbook reader (FindReaderProgram) on the program's handbook "help.hb4" at
// `topic`, with a warning when either is missing or the reader does not start.
void ShowHelp(std::string_view topic);

} // namespace korva
