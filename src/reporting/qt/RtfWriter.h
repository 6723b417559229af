#pragma once
// The RTF of a RichReport: fonts, colours, bold, italic and underline runs, alignment, tab
// stops, indents, page breaks, one RTF section per report section with its margins, header
// and footer, page-number fields and pictures (as PNG).
#include <QByteArray>

namespace korva {

class RichReport;

QByteArray writeRtf(const RichReport& report);

} // namespace korva
