#pragma once
// The small risk matrix of the item editors, painted with a QPainter: likelihood labels down the
// left, impact labels under the columns, the axis pointer, the risk zones of the element's
// thresholds for the group, the grid, the frame and the marker where the item stands. Reads the
// element and the settings; changes nothing. The geometry is assessment/RiskMatrix.h.
#include <cstdint>

class QPainter;

namespace korva {

struct TElement;

// Paints the matrix of group `kind` (0 process risks, 1 product risks, 2 problems) with its
// left edge at `left`, its bottom edge at `bottom` and cells of `cellSize` pixels (the editors
// pass 20, 219 and 41). likelihoodOrCompliance is a product risk's or problem's likelihood or
// a process risk's compliance in percent; `impact` the impact of the active area; `level` the
// item's level letter. The painter's pen and brush end black, solid, width 1 and unchanged.
void DrawRiskMatrix(QPainter& painter, const TElement& element, int kind, int left, int bottom,
                    int cellSize, int likelihoodOrCompliance, int impact, char level);

} // namespace korva
