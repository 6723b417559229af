#pragma once
// Copies of whole elements and of single items.
//
// The deep copy copies an element with all its records into a second element: a new one
// (`allocate` true), or an existing element of the same shape whose records are overwritten in
// place (`allocate` false: the merge of extract files copies its backup back over the master
// this way when the user cancels). A copy is an element in memory only: it has no file name,
// no open file, no autosave file and is not in the list of open elements; the records it does
// not copy keep the destination's values (zero in a new copy). A new copy's object index is
// empty until it is rebuilt; a copy back over an existing element rebuilds it.
//
// The item copies copy one template, product risk, problem or action item into a scratch record;
// the item editors keep the item as it was loaded that way.
#include "model/Element.h"

#include <cstdint>
#include <memory>

namespace korva {

// Copies `source` into `dest`. With `allocate` a new element replaces whatever `dest` held;
// without, `dest` must hold an element (false when it is empty: nothing is copied) and its
// records are overwritten in place, missing ones being created.
bool DeepCopyElement(bool allocate, const TElement& source, std::unique_ptr<TElement>& dest);

// The steps of the deep copy. Each creates the destination record when `allocate` is set or
// when the destination slot is empty (or holds a record of another type), and otherwise
// overwrites it in place. `element` is the destination element, the owner of copied items.
void DeepCopyElementHeader(bool allocate, const TElement& source, TElement& dest);
void DeepCopyPersonnel(bool allocate, const TPersonnel& source, std::unique_ptr<TPersonnel>& dest,
                       TElement& element);
void DeepCopyMilestone(const TMilestone& source, TMilestone& dest);
void DeepCopyRiskType(bool allocate, int32_t group, const TRiskType& source, TRiskType& dest,
                      TElement& element);
void DeepCopyCategory(bool allocate, const TCategory& source, std::unique_ptr<TCategory>& dest,
                      TElement& element);
void DeepCopyTemplate(bool allocate, const TTemplate& source, std::unique_ptr<TTemplate>& dest,
                      TElement* element);
void DeepCopyQuestion(bool allocate, const TQuestion& source, std::unique_ptr<TQuestion>& dest);
void DeepCopyActionItem(bool allocate, const TActionItem& source,
                        std::unique_ptr<TActionItem>& dest);
// Product risks and problems (a problem stays a problem).
void DeepCopyProdRisk(bool allocate, const TProdRisk& source, std::unique_ptr<TProdRisk>& dest,
                      TElement* element);
void DeepCopySecClassInfo(const TSecClassInfo& source, TSecClassInfo& dest);
void DeepCopyBytes(const Abyte& source, Abyte& dest);

// The item copies: `dest` is reset first and then receives the fields the editors compare.
// Not copied: `riskidnum`, `classified`, `bytes`, the read flag of the administrator message
// and, for templates, the question link.
void CopyTemplate(const TTemplate& source, TTemplate& dest, TElement* element);
// Product risks and problems; `dest` ends with exactly the source's actions.
void CopyProdRisk(const TProdRisk& source, TProdRisk& dest, TElement* element);
void CopyActionItem(const TActionItem& source, TActionItem& dest);

} // namespace korva
