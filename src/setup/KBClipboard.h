#pragma once
// Copy and paste of knowledge-base nodes as text in the element's XML vocabulary:
//   "<xkorva clipboard>" CR LF, the copied node with its subtree, "</xkorva>".
// A copied group node gives its categories; a category its items and subcategories; a template
// its questions; questions, product risks and problems their action items.
//
// Pasted text comes from outside the program (another element, another copy of the program,
// any other application) and is treated as untrusted: it is parsed completely into detached
// records first (a malformed document, a value out of range or a text beyond the size limit
// refuses the whole paste), the records lose every identity and item number they carried (the
// element gives new ones), and the capacities of the element (categories and items per group,
// questions per element, actions per list) are checked for exactly what would be added. Only
// then does the tree change.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/KBTree.h"

namespace korva::kb {

// The largest clipboard text a paste reads.
constexpr size_t kMaxClipboardText = 64u * 1024u * 1024u;

// The clipboard text of a node and its subtree ("" for no node).
std::string copyNodeToXml(const KBTree& tree, const KBNode* node);

// What a paste asks of the user.
class PasteUi {
public:
    virtual ~PasteUi() = default;
    virtual void warning(const std::string& text) = 0;
    // The mixing warnings (optional, silence slot 6): true to go on.
    virtual bool confirm(const std::string& text) = 0;
    // Plain message ("Tag ignored: ...").
    virtual void message(const std::string& text) = 0;
};

struct PasteOutcome {
    bool pasted = false;        // the tree changed
    int32_t added = 0;          // top-level records placed
    std::string refusedBecause; // set when the whole paste was refused
};

// Pastes the clipboard text at the tree's focused node.
PasteOutcome pasteClipboardText(KBTree& tree, std::string_view text, PasteUi& ui);

// The messages of the checks.
extern const char* const kNothingToPaste;
extern const char* const kNoPasteLocation;
extern const char* const kInvalidContent;

} // namespace korva::kb
