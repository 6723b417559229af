#include "filtering/FilterText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

#include "filtering/FilterDefinition.h"
#include "model/TextLines.h"
#include "model/UteqText.h"
#include "platform/Fs.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

constexpr char kEscape = '\x1B';
constexpr const char* kUnitLetters = "WMY";
constexpr size_t kShownValueLength = 64; // of a bad value quoted in a message

// ---------------------------------------------------------------------------------------------
// Escaping of free-text values

std::string EscapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == kFilterStateSeparator)
            out += "\x1Bg";
        else if (c == '\n')
            out += "\x1Bn";
        else if (c == kEscape)
            out += "\x1B"
                   "e";
        else
            out += c;
    }
    return out;
}

std::string UnescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == kEscape && i + 1 < value.size()) {
            const char code = value[i + 1];
            if (code == 'g' || code == 'n' || code == 'e') {
                out += code == 'g' ? kFilterStateSeparator : code == 'n' ? '\n' : kEscape;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Writing

class TokenWriter {
public:
    explicit TokenWriter(bool asFile) : separator_(asFile ? "\r\n" : "`") {}

    void Token(std::string_view token) {
        text_.append(token);
        text_.append(separator_);
    }
    void Flag(const char* keyword, uint8_t value) {
        if (value) Token(keyword);
    }
    void Bit(const char* keyword, uint8_t set, int32_t bit) {
        if (set & FilterBit(bit)) Token(keyword);
    }
    void Value(const char* keyword, std::string_view value) {
        text_.append(keyword);
        text_ += '=';
        text_.append(value);
        text_.append(separator_);
    }
    void TextValue(const char* keyword, std::string_view value) {
        Value(keyword, EscapeValue(value));
    }
    std::string Take() { return std::move(text_); }

private:
    std::string separator_;
    std::string text_;
};

// ---------------------------------------------------------------------------------------------
// Reading

// A decimal integer with an optional sign, leading blanks allowed.
bool ParseDecimal(std::string_view text, int32_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

void ReportBadValue(std::string_view token, const char* what) {
    std::string shown(token.substr(0, kShownValueLength));
    if (token.size() > kShownValueLength) shown += "...";
    platform::ui().messageBox(platform::MessageKind::Error,
                              "'" + shown + "' is not a valid " + what + ".", "",
                              platform::buttons::OK);
}

bool IsKnownHeader(std::string_view token) {
    const std::string upper = ToUpper(token);
    return upper == "KFSV3" || upper == "KORVA FILTER FILE (FORMAT 2)" ||
           upper == "KORVA FILTER FILE (FORMAT 3)";
}

// Sets one field from a token; false (after reporting it) when the value is unusable.
bool ApplyToken(std::string_view token, TFilter& filter) {
    std::string key(token.substr(0, 4));
    key.resize(4, ' ');
    key = ToUpper(key);
    const FilterKeyword* keyword = FindFilterKeyword(key);
    if (!keyword) return true; // section markers, empty and unknown tokens
    const size_t equals = token.find('=');
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : token.substr(equals + 1);

    switch (keyword->kind) {
    case FilterKeywordKind::Flag:
        filter.*keyword->byteField = 1;
        break;
    case FilterKeywordKind::Bit:
        filter.*keyword->byteField |= FilterBit(keyword->value);
        break;
    case FilterKeywordKind::Choice:
        filter.*keyword->byteField = keyword->value;
        break;
    case FilterKeywordKind::Text:
        filter.*keyword->textField = CutFilterText(UnescapeValue(value), keyword->capacity);
        break;
    case FilterKeywordKind::Count: {
        int32_t count = 0;
        if (!ParseDecimal(value, count)) {
            ReportBadValue(value, "integer value");
            return false;
        }
        // The date tests negate the past counts: the one value without a negative is moved
        // to its neighbour, a window just as wide.
        filter.*keyword->countField = std::max(count, -std::numeric_limits<int32_t>::max());
        break;
    }
    case FilterKeywordKind::Unit: {
        const size_t position =
            value.empty() ? std::string_view::npos : std::string_view(kUnitLetters).find(value);
        filter.*keyword->byteField =
            position == std::string_view::npos ? kUnitDays : static_cast<uint8_t>(position + 1);
        break;
    }
    case FilterKeywordKind::Byte: {
        int32_t number = 0;
        if (!ParseDecimal(value, number)) {
            ReportBadValue(value, "integer value");
            return false;
        }
        if (number < 0 || number > std::numeric_limits<uint8_t>::max()) {
            ReportBadValue(value, "impact area");
            return false;
        }
        filter.*keyword->byteField = static_cast<uint8_t>(number);
        break;
    }
    case FilterKeywordKind::Ignored:
        break;
    }
    return true;
}

} // namespace

std::string FilterStateAsStr(const TFilter& f, bool asFile) {
    TokenWriter w(asFile);
    if (asFile) {
        w.Token(kFilterFileHeader);
        w.TextValue("DESC", f.description);
        w.Token("[Filter Options]");
    } else {
        w.Token(kFilterStateHeader);
        w.Token("[0]");
    }
    if (f.combineOp == kCombineOr) w.Token("POR");
    if (f.combineOp == kCombineAnd) w.Token("PAND");

    w.Token(asFile ? "[Include/Exclude]" : "[1]");
    w.Flag("HIDE", f.page1Hide);
    w.Flag("LOW", f.levelLow);
    w.Flag("MED", f.levelMedium);
    w.Flag("HIGH", f.levelHigh);
    w.Flag("TBD", f.levelTbd);
    w.Flag("NA", f.levelNa);
    w.Flag("IPRC", f.groupProcess);
    w.Flag("IPRD", f.groupProduct);
    w.Flag("IPRB", f.groupProblem);
    w.Flag("IACT", f.activeTemplates);
    w.Flag("ISAC", f.upcomingTemplates);
    w.TextValue("IUDS", f.udsMarked);

    w.Token(asFile ? "[Query Filter]" : "[2]");
    w.Flag("SHO2", f.page2Show);
    if (const std::string_view phrase = TrimmedView(f.searchPhrase); !phrase.empty())
        w.TextValue("SRCH", phrase);
    w.Bit("SNTE", f.searchFields, kSearchNotes);
    w.Bit("SQTX", f.searchFields, kSearchText);
    w.Bit("SREF", f.searchFields, kSearchReference);
    w.Bit("SACT", f.searchFields, kSearchActions);
    w.Bit("SNAM", f.searchFields, kSearchNames);
    if (const std::string_view name = TrimmedView(f.personName); !name.empty())
        w.TextValue("NAME", name);
    w.Bit("NINI", f.personRoles, kRoleInitiate);
    w.Bit("NAPP", f.personRoles, kRoleApprove);
    w.Bit("NMON", f.personRoles, kRoleMonitor);
    w.Bit("NPRF", f.personRoles, kRolePerform);
    const std::pair<const char*, int32_t> counts[] = {
        {"NALC", f.nextActionDueLastCount}, {"NANC", f.nextActionDueNextCount},
        {"LULC", f.lastUpdatedLastCount},   {"BALC", f.beginActivityLastCount},
        {"BANC", f.beginActivityNextCount},
    };
    for (const auto& [keyword, count] : counts)
        if (count != 0) w.Value(keyword, std::to_string(count));
    const std::pair<const char*, uint8_t> units[] = {
        {"NALU", f.nextActionDueLastUnit}, {"NANU", f.nextActionDueNextUnit},
        {"LULU", f.lastUpdatedLastUnit},   {"BALU", f.beginActivityLastUnit},
        {"BANU", f.beginActivityNextUnit},
    };
    for (const auto& [keyword, unit] : units)
        if (unit >= kUnitWeeks && unit <= kUnitYears)
            w.Value(keyword, std::string(1, kUnitLetters[unit - 1]));
    w.Flag("OVRD", f.overdue);
    w.Flag("NOVR", f.notOverdue);
    w.Flag("CMPL", f.completed);
    w.Flag("NCMP", f.notCompleted);

    w.Token(asFile ? "[Condition Filter]" : "[3]");
    w.Flag("SHO3", f.page3Show);
    w.Bit("LIKU", f.likelihoods, 0);
    for (int32_t l = 1; l <= 5; ++l) w.Bit(("LIK" + std::to_string(l)).c_str(), f.likelihoods, l);
    w.Bit("CYES", f.compliance, kAnswerYes);
    w.Bit("CNO", f.compliance, kAnswerNo);
    w.Bit("CPAR", f.compliance, kAnswerPartial);
    w.Bit("CUNK", f.compliance, kAnswerUnknown);
    w.Bit("CNA", f.compliance, kAnswerNotApplicable);
    if (f.impactArea != 0) w.Value("IMPT", std::to_string(f.impactArea));
    w.Bit("IMPU", f.impacts, 0);
    for (int32_t i = 1; i <= 5; ++i) w.Bit(("IMP" + std::to_string(i)).c_str(), f.impacts, i);
    w.Bit("IMPN", f.impacts, 6);
    w.Flag("AMSG", f.adminMsg);
    if (!f.udfMarked.empty()) w.TextValue("UFM3", ToUpper(f.udfMarked));
    if (!f.udfNotMarked.empty()) w.TextValue("UFN3", ToUpper(f.udfNotMarked));

    w.Token(asFile ? "[Report Options]" : "[4]");
    w.Flag("TINI", f.rptInitiate);
    w.Flag("TMON", f.rptMonitor);
    w.Flag("TAPP", f.rptApprove);
    w.Flag("TBDT", f.rptBeginActivity);
    w.Flag("TUPD", f.rptLastUpdated);
    w.Flag("TNTE", f.rptRiskNotes);
    w.Flag("QCMP", f.rptCompliant);
    w.Flag("QWGT", f.rptWeight);
    w.Flag("QREF", f.rptReference);
    w.Flag("QPRF", f.rptPerformer);
    w.Flag("QUPD", f.rptQuestionUpdated);
    w.Flag("QNTE", f.rptQuestionNotes);
    w.Flag("INAQ", f.rptNaQuestions);
    static const char* const kActions[] = {"ACTX", "ACTC", "ACTI", "ACTA"};
    if (f.rptActions <= kReportActionsAll) w.Token(kActions[f.rptActions]);
    w.Flag("ADSC", f.rptActionDesc);
    w.Bit("RPRF", f.rptImpacts, 0);
    w.Bit("RSAF", f.rptImpacts, 1);
    w.Bit("RCST", f.rptImpacts, 2);
    w.Bit("RSCD", f.rptImpacts, 3);
    w.Flag("RLIK", f.rptLikelihood);
    w.Flag("RDSC", f.rptRiskDesc);
    if (!f.rptUdfs.empty()) w.TextValue("UDF4", ToUpper(f.rptUdfs));
    if (!f.rptUdss.empty()) w.TextValue("UDS4", ToUpper(f.rptUdss));
    return w.Take();
}

bool ParseFilterText(std::string_view text, TFilter& filter) {
    TFilter parsed;
    InitFilter(parsed);
    parsed.page1Hide = 0;
    parsed.page2Show = 0;
    parsed.page3Show = 0;
    parsed.personRoles = 0;

    std::string tokens = ReplaceAll(text, "\r\n", std::string(1, kFilterStateSeparator));
    tokens += kFilterStateSeparator;

    std::string_view rest = tokens;
    bool first = true;
    while (!rest.empty()) {
        const size_t end = rest.find(kFilterStateSeparator);
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (first) {
            first = false;
            if (!IsKnownHeader(token)) {
                platform::ui().messageBox(platform::MessageKind::Warning, kOlderFilterFormatMessage,
                                          "", platform::buttons::Cancel);
                return false;
            }
            continue;
        }
        if (!ApplyToken(token, parsed)) return false;
    }
    filter = std::move(parsed);
    return true;
}

bool LoadFilterFile(const std::string& path, TFilter& filter) {
    auto denied = [] {
        platform::ui().messageBox(platform::MessageKind::Warning, kFilterFileAccessDenied, "",
                                  platform::buttons::OK);
        return false;
    };
    // Non-blocking, so that a named pipe given as a filter file cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return denied();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > kMaxFilterFileSize) {
        ::close(fd);
        return denied();
    }
    std::string text;
    char buffer[8192];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > kMaxFilterFileSize) { // the file grew while it was read
            failed = true;
            break;
        }
    }
    ::close(fd);
    if (failed) return denied();
    return ParseFilterText(text, filter);
}

bool SaveFilterFile(const std::string& path, const TFilter& filter) {
    if (platform::writeFileAtomically(path, FilterStateAsStr(filter, true), nullptr)) return true;
    platform::ui().messageBox(platform::MessageKind::Warning, kFilterFileSaveDenied, "",
                              platform::buttons::OK);
    return false;
}

std::string ProposedFilterFileName(std::string_view description) {
    return TakeLeft(CleanFileName(description), 120) + kFilterFileExtension;
}

} // namespace korva
