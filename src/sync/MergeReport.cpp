// The texts of the merge report: field values as the report shows them, and the filling of
// the report template.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "model/ItemCaptions.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"
#include "platform/SpitTemplate.h"
#include "sync/FieldTable.h"
#include "sync/Merge.h"

namespace korva {

namespace {

// Copies the bytes out because the field pointer carries no type or alignment promise; T must be
// trivially copyable, and the field must hold at least sizeof(T) bytes.
template <class T> T Read(const void* field) {
    T value{};
    std::memcpy(&value, field, sizeof(T));
    return value;
}

} // namespace

// Works in two steps: the merge letter picks how the bytes are read and gives a plain text, then
// the show kind may replace that text. An unlisted letter leaves the text empty unless the second
// step fills it. The value must therefore be wide enough for both reads.
std::string FieldValueText(TElement& reportElement, const TFieldDescriptor& field,
                           const void* value) {
    std::string text;
    switch (field.mergeLetter) {
    case '0':
        text = Read<uint8_t>(value) != 0 ? "true" : "false";
        break;
    case 'B':
        text = std::to_string(Read<uint8_t>(value));
        break;
    case 'I':
        text = std::to_string(Read<int32_t>(value));
        break;
    case 'w':
        text = std::to_string(Read<uint16_t>(value));
        break;
    case 'W':
        text = std::to_string(Read<uint32_t>(value));
        break;
    case 'D':
        text = JulianToText(Read<int32_t>(value));
        break;
    case 'R': {
        char buffer[64];
        // Width 5 pads short numbers on the left, so 1.5 becomes " 1.50"; even the largest float,
        // with 39 digits before the point, fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%5.2f", static_cast<double>(Read<float>(value)));
        text = buffer;
        break;
    }
    case 'S':
    case 's':
        text = "\"" + platform::escapeMarkup(static_cast<const TText*>(value)->str()) + "\"";
        break;
    default:
        break;
    }
    switch (field.show) {
    case FieldShow::Answer: {
        static constexpr const char* kAnswers[] = {"(Yes)", "(No)", "(Par)", "(Unk)", "(N/A)"};
        const uint8_t answer = Read<uint8_t>(value);
        // A value of 5 or more has no caption and keeps the text from the first switch.
        if (answer < 5) text = kAnswers[answer];
        break;
    }
    case FieldShow::Person: {
        const uint32_t person = Read<uint32_t>(value);
        // Zero means no person and needs no lookup. Names come from record data, so they are
        // escaped like the quoted texts above.
        text = person == 0 ? "(---)"
                           : "(" + platform::escapeMarkup(PersonName(reportElement, person)) + ")";
        break;
    }
    case FieldShow::FlagLetters: {
        const uint16_t bits = Read<uint16_t>(value);
        // Splits the word low byte first, whatever the machine's byte order, so bits 0 to 7 are
        // found in the first byte.
        const uint8_t bytes[2] = {static_cast<uint8_t>(bits & 0xFF),
                                  static_cast<uint8_t>(bits >> 8)};
        text = "[";
        // Only the first six bits are shown, with a dash for a clear one, so the text has eight
        // characters, brackets included.
        for (int32_t n = 0; n < 6; ++n)
            text += TestBit(std::span<const uint8_t>(bytes, 2), n) ? "ABCDEFGH"[n] : '-';
        text += "]";
        break;
    }
    case FieldShow::Value:
        break;
    }
    return text;
}

void fillMergeReport(const std::vector<TMergeFileReport>& reports, TSpitTemplate& report) {
    for (const TMergeFileReport& file : reports) {
        // The file's entry must be added before its rows, because the value returned here is the
        // parent that ties them to it. Texts go in as they are, since the rows already hold HTML.
        const int32_t item = report.AddListToken("Element", "elemname[]", file.elemname, 0);
        for (const TMergeReportRow& row : file.rows) {
            report.AddListToken("Data", "recNmbr[,]", row.recNmbr, item);
            report.AddListToken("Data", "fieldId[,]", row.fieldId, item);
            report.AddListToken("Data", "oldvalu[,]", row.oldvalu, item);
            report.AddListToken("Data", "actionc[,]", row.actionc, item);
            report.AddListToken("Data", "newvalu[,]", row.newvalu, item);
        }
        report.AddListToken("Element", "errmsg[]", file.errmsg, 0);
        report.AddListFlag("Element", "error[]", !file.errmsg.empty(), 0);
    }
}

} // namespace korva
