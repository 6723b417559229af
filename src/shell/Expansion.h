#pragma once
// Expanding and collapsing the tree of the main grid.
namespace korva {

struct TElement;

// Sets the element's expanded flag, its three groups' flags and every category's flag.
void ExpandElement(TElement& element, bool expanded);

} // namespace korva
