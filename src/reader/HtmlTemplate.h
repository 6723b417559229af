#pragma once
// The reader's HTML template engine: fills a template of the program folder (the module
// footer "tmpl_footer.htm") with named values. Directives are HTML comments starting
// "<!--#parse", so a template stays a valid page; values may also stand inline between two
// pairs of backquotes.
#include "platform/NativePath.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reader {

inline constexpr size_t kMaxTemplateSize = 65407;

class THtmlSpitTemplate {
public:
    // Reads the template file. A missing file leaves the template empty; one larger than
    // 65,407 bytes is refused (ok() false, error() says why).
    explicit THtmlSpitTemplate(const platform::NativePath& file);
    // A template held in memory (tests), with the path named in the provenance comment.
    static THtmlSpitTemplate fromText(std::string text, std::string path);

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    void AddToken(std::string_view name, std::string value);
    void AddStatusFlag(std::string_view name, bool flag);
    // Generates the page; the tokens and flags are released afterwards.
    std::string GetOutput();

    // Provenance details (fixed by tests): the program name, the user, the time.
    std::string programName = "VELTRUM";
    std::string userName;
    std::function<std::pair<std::string, std::string>()> timeAndDate; // "h:nna/p", date
    // Lets the user interface run while a long template is scanned.
    std::function<void()> pump;

private:
    THtmlSpitTemplate() = default;
    std::string Generate();
    const std::string* token(const std::string& name) const;
    const std::string* flag(const std::string& name) const;

    bool ok_ = true;
    std::string error_;
    std::string text_;
    std::string path_;
    std::vector<std::pair<std::string, std::string>> tokens_; // newest first
    std::vector<std::pair<std::string, std::string>> flags_;
};

// The substitution applied to the provenance comments (letters, digits, ":", ";", "\" and "."
// replaced from a fixed permuted alphabet).
std::string scrambleProvenance(std::string_view text);

} // namespace reader
