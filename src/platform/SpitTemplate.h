#pragma once
// The text-template engine: a template text becomes an output text by substituting named
// values (``NAME``), repeating marked passages once per list entry (~loop:NAME ... ~endloop)
// and leaving out passages whose flag is false (~if:FLAG ... ~endif). Everything that is not
// a command or a token passes to the output byte for byte, so one engine serves report markup,
// HTML and plain text alike.
//
// Values are inserted as values: the output of a token is never scanned again, so a value can
// never act as a command.
//
// Texts are Windows-1252 byte strings; names are upper-cased on entry.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// Korva4 carries the full engine; Veltrum's update check uses a smaller variant: no plain tokens
// or status flags, a missing template file shown in a box instead of raised, no progress
// callback and no cancel.
enum class SpitVariant { Korva4, Veltrum };

// A template file that cannot be found (Korva4 variant).
class SpitFileNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSpitTemplate {
public:
    // With `fromFile` false, `source` is the template text; with it true, a file name (relative
    // names are taken in the program folder).
    TSpitTemplate(bool fromFile, std::string_view source,
                  SpitVariant variant = SpitVariant::Korva4);

    // Plain tokens and status flags; a second one of the same name is appended, lookups find
    // the first. The Veltrum variant offers neither: the calls are ignored there.
    void AddToken(std::string_view name, std::string_view value);
    void AddStatusFlag(std::string_view name, bool value);
    // One value of a list token or list flag of a loop; returns the value's item id, which
    // children name as their parent (0: none).
    int32_t AddListToken(std::string_view loopName, std::string_view tokenName,
                         std::string_view value, int32_t parentId);
    int32_t AddListFlag(std::string_view loopName, std::string_view flagName, bool value,
                        int32_t parentId);
    // Drops every token, flag, list and loop; item ids are never handed out again.
    void Clear();
    // Every list starts again from its first value.
    void ResetLists();

    // Expands the template (and writes it whole to `fileName` when not empty); then Clear.
    // False when the generation failed (its message was shown, the output is empty).
    bool Generate(std::string& output, const std::string& fileName);
    std::string GenerateToString();

    // Called when the output outgrows its buffer: the buffer's size in KB, and a flag that
    // cancels the generation (the result is then empty). Korva4 only.
    std::function<void(int32_t sizeKB, bool& cancel)> OnProgress;
    bool Cancelled = false;
    // When set, a fault of the template (a token or command not closed, or a name with other
    // characters) is handed here with its position in the text, for the caller's own message,
    // instead of the engine's message box.
    std::function<void(size_t position)> OnFault;

    const std::string& text() const { return text_; }
    const std::string& fileName() const { return fileName_; }

    // Starting size of the output buffer and its growth step (characters).
    static constexpr size_t kInitialOutput = 48000;
    static constexpr size_t kOutputGrowth = 64000;

private:
    struct ListValue {
        std::string text;
        bool flag = false;
        int32_t id = 0;
        int32_t parentId = 0;
        bool hasChildren = false;
    };
    struct ListHeader {
        std::string name;
        int32_t loop = 0;
        bool isFlag = false;
        size_t current = 0;
        std::vector<ListValue> values;
    };
    struct LoopInfo {
        std::string name;
        bool finished = false;
    };
    struct OpenLoop {
        int32_t loop = 0;
        bool parentHasChildren = false;
        size_t start = 0;
    };
    struct ItemRef {
        int32_t header = -1;
        int32_t value = -1;
    };
    struct Command;
    class Run;

    int32_t findLoop(const std::string& name) const;
    int32_t loopFor(const std::string& name);
    int32_t headerFor(int32_t loop, const std::string& name, bool isFlag);

    SpitVariant variant_;
    std::string text_;
    std::string fileName_;
    std::vector<std::pair<std::string, std::string>> tokens_;
    std::vector<std::pair<std::string, bool>> flags_;
    std::vector<ListHeader> headers_;
    std::vector<LoopInfo> loops_;
    std::vector<ItemRef> itemRefs_;
    int32_t nextId_ = 1;
    int32_t lastLoop_ = -1;
    int32_t lastHeader_ = -1;
};

} // namespace korva
