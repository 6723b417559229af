/*
 * Turns the field table into text lines, so a descriptor left out of field::kAll, as
 * SelectionValue is, gets none.
 */
#include "sync/FieldNames.h"

#include "sync/FieldTable.h"

namespace korva {

std::string fieldNamesText() {
    std::string text;
    const auto line = [&text](std::string_view code, std::string_view label) {
        text.append(code).append("=").append(label).append("\r\n");
    };
    for (const TFieldDescriptor* field : field::kAll) {
        line(field->code, field->label);
        if (field->reportCode() != field->code) line(field->reportCode(), field->label);
        // The merge names a problem's fields with 'P' in front.
        const char record = field->reportCode().front();
        // Testing the report code also catches the initial ratings: OLIK reports as ROLK and adds
        // POLK, while RWGT, which is not merged, adds nothing.
        if (field->mergeLetter != 0 && record == 'R')
            line("P" + std::string(field->reportCode().substr(1)), field->label);
    }
    for (const WholeRecordCode& record : kWholeRecordCodes) line(record.code, record.label);
    return text;
}

} // namespace korva
