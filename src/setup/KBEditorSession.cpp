#include "setup/KBEditorSession.h"

#include <algorithm>
#include <utility>

#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ScrambleStream.h"
#include "model/Settings.h"

namespace korva::kb {

std::string restructureRefusal(const TElement& element, bool userIsAdmin) {
    if (IsExtractElement(element))
        return "This element is an extract file: its knowledge base is changed in the master "
               "file it was made from.";
    if (IsServerElement(element))
        return "This element is kept on an element server: its knowledge base cannot be "
               "restructured here, as the server would not learn of the change.";
    const bool allowed =
        element.fileType == kFileTypeMaster ||
        (element.fileType == kFileTypeElement && (!IsServerElement(element) || userIsAdmin));
    if (!allowed) return "You do not have the right to modify the knowledge base of this element.";
    return {};
}

KBEditorSession::KBEditorSession(TElement& element) : element_(element) {
    // The key stays out of the snapshot and out of the element while the editor runs.
    keptKey_ = element_.securityKey;
    element_.securityKey.clear();
    element_.keyBuffer.fill('\0');
    element_.flags &= static_cast<uint16_t>(~kElementFlagSecurityKey);
    keptDemo_ = element_.demo;
    keptLog_ = element_.logInfo;
    keptLogCount_ = element_.logCount;
    keptModified_ = element_.modified;

    // A demonstration element's dates move when it is read; its snapshot carries no marker so
    // that reading it back moves nothing.
    element_.demo.clear();
    const TElementFileReport report = encodeElementFile(element_, snapshot_);
    element_.demo = keptDemo_;
    snapshotTaken_ = report.result == 0;
    if (!snapshotTaken_) {
        restoreKeptFields();
        closed_ = true;
        return;
    }
    tree_ = std::make_unique<KBTree>(element_);
    tree_->Build();
}

KBEditorSession::~KBEditorSession() {
    if (!closed_) cancel();
}

void KBEditorSession::restoreKeptFields() {
    if (!keptKey_.empty()) element_.flags |= kElementFlagSecurityKey;
    element_.securityKey = keptKey_;
    element_.keyBuffer.fill('\0');
    std::copy_n(keptKey_.begin(), std::min(keptKey_.size(), kSecurityKeyCapacity),
                element_.keyBuffer.begin());
}

bool KBEditorSession::accept() {
    if (closed_) return true;
    if (!checkStructure(*tree_).ok()) return false;
    if (tree_->itemsChanged || tree_->itemsDeleted) {
        if (!tree_->Rebuild()) return false;
    }
    restoreKeptFields();
    closed_ = true;
    return true;
}

void KBEditorSession::cancel() {
    if (closed_) return;
    closed_ = true;
    undo_.clear();
    tree_.reset(); // the tree's own records go with it

    std::unique_ptr<TElement> fresh = CreateElement();
    TMemoryElementStream stream(snapshot_);
    // The element is open already: its classification was accepted when it was opened.
    const bool classified = classifiedProcessing;
    classifiedProcessing = true;
    const int32_t read = ReadElementStream(fresh, stream);
    classifiedProcessing = classified;
    if (read != kLoadOk || !fresh) {
        // The image was written by this program a moment ago; should it still not read back,
        // the element stays as the editor left it rather than being lost.
        restoreKeptFields();
        return;
    }
    TElementData& back = *fresh;
    TElementData& live = element_;
    // Fields that live only in memory stay with the open element.
    std::swap(back.dataFile, live.dataFile);
    std::swap(back.fileName, live.fileName);
    std::swap(back.fileTag, live.fileTag);
    std::swap(back.tempFileName, live.tempFileName);
    std::swap(back.openMode, live.openMode);
    std::swap(back.overdueChecked, live.overdueChecked);
    std::swap(back.stream, live.stream);
    std::swap(back.scrambleKey, live.scrambleKey);
    std::swap(back.listed, live.listed);
    std::swap(back.rowCount, live.rowCount);
    std::swap(back.firstRow, live.firstRow);
    std::swap(back.expanded, live.expanded);
    std::swap(back.classBanner, live.classBanner);
    std::swap(back.highestClass, live.highestClass);
    std::swap(back.classState, live.classState);
    std::swap(back.editLocks, live.editLocks);
    std::swap(back.deferredCount, live.deferredCount);
    std::swap(back.deferred, live.deferred);
    std::swap(back.sentCount, live.sentCount);
    std::swap(back.currentUserIds, live.currentUserIds);
    std::swap(back.provisionalId, live.provisionalId);
    std::swap(back.streamPos, live.streamPos);
    back.logInfo = keptLog_;
    back.logCount = keptLogCount_;
    back.demo = keptDemo_;
    back.modified = keptModified_;

    live = std::move(back);
    element_.riskTypeRefs = {&element_.riskTypes[0], &element_.riskTypes[1],
                             &element_.riskTypes[2]};
    for (TRiskType& group : element_.riskTypes) {
        for (int32_t c = 0; c < kMaxCategories; ++c)
            if (TCategory* category = group.categories.Get(c)) category->owner = &element_;
        for (int32_t i = 0; i < kMaxItems; ++i)
            if (TItem* item = group.items.Get(i)) item->owner = &element_;
    }
    restoreKeptFields();
}

} // namespace korva::kb
