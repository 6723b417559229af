#pragma once
// One run of the knowledge-base structure editor on an open element, without its window:
// the refusals before it opens, the snapshot it takes, the tree it shows, OK (the arrays
// written from the tree when its structure changed) and Cancel (the element exactly as it was
// when the editor opened).
//
// The snapshot is the element's file image, taken without the security key and kept in
// memory. Cancel reads it back into a fresh element and moves its records into the open
// element, which keeps its place in the list of open elements, its file, file names, open
// mode, security key and the fields that live only in memory (the change log as it stood at
// opening, edit locks, current users, display state).
#include <memory>
#include <string>

#include "model/Element.h"
#include "setup/KBMoves.h"
#include "setup/KBTree.h"

namespace korva::kb {

// Why the editor may not restructure this element; empty when it may. An element kept on an
// element server or an extract is refused: the arrays would be renumbered without the server
// or the master knowing. A user without the set-up right is refused too.
std::string restructureRefusal(const TElement& element, bool userIsAdmin);

class KBEditorSession {
public:
    // Takes the snapshot and builds the tree. `ok()` is false when the snapshot could not be
    // taken (the editor must not open then).
    explicit KBEditorSession(TElement& element);
    ~KBEditorSession();
    KBEditorSession(const KBEditorSession&) = delete;
    KBEditorSession& operator=(const KBEditorSession&) = delete;

    bool ok() const { return snapshotTaken_; }
    KBTree& tree() { return *tree_; }
    UndoRecord& undo() { return undo_; }
    TElement& element() { return element_; }

    // OK: false (nothing changed) while the structure is beyond a capacity.
    bool accept();
    // Cancel: the element back as it was at opening.
    void cancel();

private:
    void restoreKeptFields();

    TElement& element_;
    std::unique_ptr<KBTree> tree_;
    UndoRecord undo_;
    std::string snapshot_;
    bool snapshotTaken_ = false;
    bool closed_ = false;
    std::string keptKey_;
    std::string keptDemo_;
    ALogInfo keptLog_;
    int32_t keptLogCount_ = 0;
    uint8_t keptModified_ = 0;
};

} // namespace korva::kb
