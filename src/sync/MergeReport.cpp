// The texts of the merge report: field values as the report shows them, the escaping of
// record texts, and the filling of the report template.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "model/ItemCaptions.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "reporting/SpitTemplate.h"
#include "sync/Merge.h"

namespace korva {

namespace {

template <class T> T Read(const void* field) {
    T value{};
    std::memcpy(&value, field, sizeof(T));
    return value;
}

bool IsPersonCode(std::string_view code) {
    static constexpr std::string_view kPersonCodes[] = {"QPRF", "TINI", "TMON", "TAPP",
                                                        "RPRF", "RINI", "RMON", "RAPP",
                                                        "PPRF", "PINI", "PMON", "PAPP"};
    for (std::string_view person : kPersonCodes)
        if (code == person) return true;
    return false;
}

} // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string FieldValueText(TElement& reportElement, const std::string& code, char letter,
                           const void* field) {
    static constexpr std::string_view kDayCodes =
        "TBDT TSDT RBDT RSDT PBDT PSDT ADUE ACMP ABDT ASTD";
    std::string text;
    if (code.size() == 4 && kDayCodes.find(code) != std::string_view::npos) {
        text = JulianToText(Read<int32_t>(field));
    } else {
        switch (letter) {
        case '0':
            text = Read<uint8_t>(field) != 0 ? "true" : "false";
            break;
        case 'B':
            text = std::to_string(Read<uint8_t>(field));
            break;
        case 'I':
            text = std::to_string(Read<int32_t>(field));
            break;
        case 'w':
            text = std::to_string(Read<uint16_t>(field));
            break;
        case 'W':
            text = std::to_string(Read<uint32_t>(field));
            break;
        case 'D':
            text = JulianToText(Read<int32_t>(field));
            break;
        case 'R': {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%5.2f", static_cast<double>(Read<float>(field)));
            text = buffer;
            break;
        }
        case 'S':
        case 's':
            text = "\"" + HtmlEscape(*static_cast<const std::string*>(field)) + "\"";
            break;
        default:
            break;
        }
    }
    if (code == "QANS") {
        static constexpr const char* kAnswers[] = {"(Yes)", "(No)", "(Par)", "(Unk)", "(N/A)"};
        const uint8_t answer = Read<uint8_t>(field);
        if (answer < 5) text = kAnswers[answer];
    } else if (IsPersonCode(code)) {
        const uint32_t person = Read<uint32_t>(field);
        text = person == 0 ? "(---)" : "(" + HtmlEscape(PersonName(reportElement, person)) + ")";
    } else if (code.size() >= 3 && code.compare(code.size() - 3, 3, "UDF") == 0) {
        const uint16_t bits = Read<uint16_t>(field);
        const uint8_t bytes[2] = {static_cast<uint8_t>(bits & 0xFF),
                                  static_cast<uint8_t>(bits >> 8)};
        text = "[";
        for (int32_t n = 0; n < 6; ++n)
            text += TestBit(std::span<const uint8_t>(bytes, 2), n) ? "ABCDEFGH"[n] : '-';
        text += "]";
    }
    return text;
}

void FillMergeReport(const std::vector<TMergeFileReport>& reports, TSpitTemplate& report) {
    for (const TMergeFileReport& file : reports) {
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
