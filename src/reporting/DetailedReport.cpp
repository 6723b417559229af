/*
 * Converts a layout file into template text, fills a token engine with the values of the elements
 * to print, and tidies the generated text afterwards. The converted layout comes first, because
 * its output kind and line breaks decide how values are escaped and joined. For an element, rows
 * go in from the top down: element, category, item, then questions and actions, with the id
 * returned for one row serving as the parent of the rows below it. With classification processing
 * on, the loaded marks and the list of marking errors are globals that are reset for each element,
 * so elements are fed one after another and errors are read before the next one starts.
 */
#include "reporting/DetailedReport.h"

#include <algorithm>
#include <cctype>

#include "filtering/FilterBits.h"
#include "filtering/FilterDefinition.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UserFlags.h"
#include "model/UteqDates.h"
#include "model/UteqFiles.h"
#include "platform/PlainText.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"
#include "reporting/ReportMarkup.h"
#include "reporting/ReportOptions.h"

namespace korva {

namespace {

// Expects a non-empty `from`; an empty one is found at every position, so the loop would not end.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement may contain the text it
    // replaces: "|A" can become "\r\n|A" without looping.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A value from an element as the layout's output needs it.
std::string Escaped(std::string_view value, DetailedOutput output) {
    // Markup and Ascii layouts share the markup escaping; Html alone differs.
    return output == DetailedOutput::Html ? escapeHtmlText(value) : escapeMarkupText(value);
}

// One layout line's brace directive as an engine command.
std::string braceCommand(std::string directive) {
    // Lower-casing lets directives match in any case, and it also means that loop and flag names
    // reach the command in lower case.
    directive = platform::toAsciiLower(platform::trimmed(directive));
    // An empty pair of braces disappears from the layout.
    if (directive.empty()) return {};
    // The bare closings must be caught before the general '/' case below, which would read "/if"
    // as the end of a loop named "if".
    if (directive == "/if" || directive == "/ifnot") return "~endif ";
    if (directive.rfind("/if ", 0) == 0)
        return "~endif:" + platform::trimmed(directive.substr(4)) + " ";
    if (directive.rfind("/ifnot ", 0) == 0)
        return "~endifnot:" + platform::trimmed(directive.substr(7)) + " ";
    // What is left after the two conditional closings ends a loop: "/ques" becomes "~endloop:ques
    // ".
    if (directive.front() == '/') return "~endloop:" + directive.substr(1) + " ";
    if (directive.rfind("if ", 0) == 0 || directive.rfind("ifnot ", 0) == 0) {
        // The blank between keyword and flag name becomes the colon the engine command uses: "if
        // incltnte" gives "~if:incltnte ".
        std::replace(directive.begin(), directive.end(), ' ', ':');
        return "~" + directive + " ";
    }
    // Any other word opens a loop of that name, so a misspelt keyword also ends up here:
    // "{ELEMENT}" gives "~loop:element ".
    return "~loop:" + directive + " ";
}

// The stored rating as printed: the number the item holds (1 Very Low .. 5 Very High), not the
// list position the editors show it at.
std::string ratingText(int32_t stored, bool impact) {
    static const char* const kNames[] = {"Very Low", "Low", "Moderate", "High", "Very High"};
    // Value 6 has a meaning for impacts alone and must be tested before the range check; as a
    // likelihood it prints as unknown.
    if (impact && stored == 6) return "-  (not applicable)";
    if (stored < 1 || stored > 5) return "?  (Unknown)";
    // The range check above keeps the index within 0 to 4: a stored 3 prints "3  (Moderate)".
    return std::to_string(stored) + "  (" + kNames[stored - 1] + ")";
}

// 'H' and 'X' share one text, and an unlisted letter gives an empty one. levelAbbreviation maps
// the same letters, so a new level has to be added to both.
std::string LevelText(char level) {
    std::string text;
    switch (level) {
    case 'H':
    case 'X':
        text = HighRiskText;
        break;
    case 'M':
        text = MedRiskText;
        break;
    case 'L':
        text = LowRiskText;
        break;
    case 'N':
        text = "Not Applicable";
        break;
    case 'T':
        text = "To Be Determined";
        break;
    default:
        break;
    }
    // Limits the configurable level texts to 30 characters; the two fixed texts are shorter and
    // pass whole.
    return text.substr(0, 30);
}

// Pairs the letters exactly as LevelText does, but returns the abbreviation at its full length.
std::string levelAbbreviation(char level) {
    switch (level) {
    case 'H':
    case 'X':
        return HighRiskAbrv;
    case 'M':
        return MedRiskAbrv;
    case 'L':
        return LowRiskAbrv;
    case 'N':
        return "N/A";
    case 'T':
        return "TBD";
    default:
        return {};
    }
}

std::string DateText(int32_t day) {
    return JulianToText(day);
}

std::string answerText(const TQuestion& q) {
    switch (q.answer) {
    case kAnswerYes:
        return "YES";
    case kAnswerNo:
        return "NO";
    case kAnswerPartial:
        // The partial value counts in tenths, so a digit 7 prints as "Partial-70%".
        return "Partial-" + std::to_string(q.partial) + "0%";
    case kAnswerNotApplicable:
        return "N/A";
    default:
        return "Unknown";
    }
}

// A case-sensitive substring search, so the callers upper-case the entry first. The catch-all
// value counts only when it is the entire list.
bool listHas(const std::string& list, const std::string& entry) {
    return list == kAllReportFields || list.find(entry) != std::string::npos;
}

// A text split at its first '|' (the line break of the classification texts).
std::pair<std::string, std::string> splitAtBar(const std::string& text) {
    // Only the first bar splits: "A|B|C" gives "A" and "B|C". Without a bar the second part is
    // empty, which the callers turn into a false EXISTS flag.
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return {text, std::string()};
    return {text.substr(0, bar), text.substr(bar + 1)};
}

// The level name at a marking rank of the loaded marks ("UNCLASSIFIED" at 0).
std::string LevelName(int32_t rank) {
    // A rank outside the loaded levels gives an empty name instead of reading past the list.
    if (rank < 0 || rank >= static_cast<int32_t>(gClassificationLevels.size())) return {};
    return gClassificationLevels[static_cast<size_t>(rank)];
}

// The letter inside the portion mark at a rank ("u" for the unclassified mark).
std::string markLetter(int32_t rank) {
    // Rank 0 and ranks past the loaded marks count as unclassified here, whereas LevelName returns
    // an empty text for the latter.
    if (rank <= 0 || rank >= static_cast<int32_t>(gPortionMarks.size())) return "u";
    const std::string& mark = gPortionMarks[static_cast<size_t>(rank)];
    // The character after the opening one is the letter, so "(s)" gives "s"; a mark too short to
    // hold one falls back to "u".
    return mark.size() >= 2 ? mark.substr(1, 1) : std::string("u");
}

// Lowers `rank` to `found` when that is a higher classification (a lower rank above 0).
void raiseRank(int32_t& rank, int32_t found) {
    // Zero means no rank on both sides: rank 3 with 2 found becomes 2, rank 0 takes any found
    // rank, and a found 0 changes nothing.
    if (found > 0 && (rank == 0 || found < rank)) rank = found;
}

// The portion marking of one item while classification processing is on.
struct ItemMarking {
    int32_t rank = 0;    // the item's highest marking rank (0 none)
    std::string ownMark; // the item's own mark, taken by lines before the first marked one
    // Every marked line of the item; a question text carries "\v(q)     " and its number.
    std::vector<std::string> lines;
};

// Feeds one element's values.
class ElementFeeder {
public:
    // Keeps references, so the arguments must outlive the feeder. The element is not just read:
    // marking writes its highestClass and classState. Ranks and ids start fresh because one feeder
    // serves one element.
    ElementFeeder(TSpitTemplate& engine, const DetailedLayout& layout, const TReportOpts& opts,
                  const TFilter& filter, TElement& element)
        : t_(engine), layout_(layout), opts_(opts), f_(filter), e_(element) {}

    // The order matters: the marks are loaded before anything is ranked, the element row is added
    // before the rows that need its id, and the class tokens come last because the items raise the
    // ranks on the way.
    void run() {
        if (marking_) startMarking();
        // The returned id is the parent of the category and source rows, so this row has to exist
        // before them.
        elementId_ = t_.AddListToken("ELEMENT", "ENAM[]", esc(e_.name), 0);
        if (marking_) classificationValues();
        const std::vector<std::string> labels = splitTextLines(e_.udfNames);
        bool anyField = false;
        for (int32_t i = 0; i < 8; ++i) {
            const std::string letter(1, static_cast<char>('A' + i));
            // Labels are stored one per line; an element with fewer than eight lines gets empty
            // labels, which are not printed.
            const std::string label = i < static_cast<int32_t>(labels.size()) ? labels[i] : "";
            const bool active = hasUdf(e_.udfActive, i);
            const bool printed = !label.empty() && active &&
                                 listHas(f_.rptUdfs, platform::toAsciiUpper(label) + '\xAC');
            udfPrinted_[static_cast<size_t>(i)] = printed;
            anyField = anyField || printed;
            t_.AddListToken("ELEMENT", "UDF" + letter + "Label[]", esc(label), 0);
            t_.AddListFlag("ELEMENT", "inclUDF" + letter + "[]", printed, 0);
        }
        t_.AddListFlag("ELEMENT", "inclUDFany[]", anyField, 0);
        bool anySelection = false;
        for (int32_t i = 0; i < kUserVarDefCount; ++i) {
            const std::string letter(1, static_cast<char>('A' + i));
            const TUserVarDef& def = e_.userVarDefs[static_cast<size_t>(i)];
            const bool printed =
                def.active && listHas(f_.rptUdss, platform::toAsciiUpper(def.name));
            // Read again in itemValues, where printed selections contribute their marks to the
            // element's rank; this loop must therefore run before the groups are fed.
            selectionPrinted_[static_cast<size_t>(i)] = printed;
            anySelection = anySelection || printed;
            t_.AddListToken("ELEMENT", "UDV" + letter + "Label[]", def.active ? esc(def.name) : "",
                            0);
            t_.AddListFlag("ELEMENT", "inclUDV" + letter + "[]", printed, 0);
        }
        t_.AddListFlag("ELEMENT", "inclUDVany[]", anySelection, 0);
        // True when at least one item-level field or user field is to be printed, so a layout can
        // drop the whole block otherwise.
        const bool anyField2 = f_.rptInitiate || f_.rptMonitor || f_.rptApprove ||
                               f_.rptBeginActivity || f_.rptLastUpdated || f_.rptRiskNotes ||
                               f_.rptLikelihood || f_.rptRiskDesc || f_.rptImpacts != 0 ||
                               anyField || anySelection;
        t_.AddListFlag("ELEMENT", "inclTANY[]", anyField2, 0);
        static const char* const kCatLoops[] = {"ACAT", "BCAT", "CCAT"};
        static const char* const kItemLoops[] = {"TEMP", "RISK", "PROB"};
        static const char* const kKindFlags[] = {"processRisks[]", "productRisks[]", "problems[]"};
        // The group index ties the three tables together: 0 feeds ACAT and TEMP, 1 BCAT and RISK,
        // 2 CCAT and PROB. Group 0 holds templates, the other two hold risks.
        for (int32_t g = 0; g < kGroupCount; ++g) {
            // The flag is added after the rows because group() learns while feeding whether any
            // item passed the filter.
            const bool shown = group(g, kCatLoops[g], kItemLoops[g]);
            t_.AddListFlag("ELEMENT", kKindFlags[g], shown, 0);
        }
        // These tokens have to wait for the groups: highestClass and tocRank_ reach their final
        // values with the last item.
        if (marking_) {
            t_.AddListToken("ELEMENT", "ESECCLASS[]", esc(LevelName(e_.highestClass)), 0);
            t_.AddListToken("ELEMENT", "ETOCCLASS[]", esc(LevelName(tocRank_)), 0);
            t_.AddListToken("ELEMENT", "ECLSCODE[]", esc(markLetter(e_.highestClass)), 0);
        }
    }

private:
    std::string esc(std::string_view value) const { return Escaped(value, layout_.output); }
    // Cleans a field without marking it, so its lines neither rank the item nor enter the marking
    // errors.
    std::string clean(const std::string& text, const std::string& lineBreak) const {
        return cleanReportField(text, "(None)", lineBreak, layout_.output);
    }
    // A multi-line field whose lines take portion marks while an item is being marked.
    std::string cleanMarked(const std::string& text, const std::string& fallback,
                            const std::string& lineBreak) {
        // item_ is null when classification processing is off; the field is then cleaned without
        // portion marks.
        if (item_ == nullptr) return cleanReportField(text, fallback, lineBreak, layout_.output);
        return cleanReportField(text, fallback, lineBreak, layout_.output,
                                [this](std::string& lines) { markLines(lines); });
    }

    // --- Classification marking ---

    // The element's marks become the loaded marks; its rank and errors start again.
    void startMarking() {
        if (classified_) {
            LoadElementMarkings(e_, false);
        } else {
            // An element that is not classified knows a single mark, so a line carrying any other
            // one is listed as a marking error.
            gPortionMarks = {kUnclassifiedMark};
            gClassificationLevels = {kUnclassifiedLevel};
        }
        // Ranks are only ever raised while feeding, so a value left from an earlier report would
        // otherwise survive.
        e_.highestClass = 0;
        e_.classState = 2; // classified data present
        // The caller inspects this list after the run and must find the errors of this element
        // alone.
        gMarkingErrors.clear();
    }

    void classificationValues() {
        const TSecClassInfo& info = e_.secClassInfo;
        // An unclassified element counts as originally classified here, whatever its classType
        // says.
        t_.AddListFlag("ELEMENT", "ORIGCLASS[]", !classified_ || info.classType == 'O', 0);
        t_.AddListToken("ELEMENT", "ECLASSREASON[]", esc(ClassificationReasonText(e_)), 0);
        // The text may hold two printed lines divided by a bar; the flag further down tells the
        // layout whether the second one exists.
        const auto [by1, by2] = splitAtBar(info.classifiedBy);
        t_.AddListToken("ELEMENT", "ECLASSBY1[]", esc(by1), 0);
        t_.AddListToken("ELEMENT", "ECLASSBY2[]", esc(by2), 0);
        t_.AddListFlag("ELEMENT", "EXISTSCLASSBY2[]", !by2.empty(), 0);
        const auto [declass1, declass2] = splitAtBar(info.declassify);
        t_.AddListToken("ELEMENT", "EDECLASS1[]", esc(declass1), 0);
        t_.AddListToken("ELEMENT", "EDECLASS2[]", esc(declass2), 0);
        // Sources count only where the element is classified, as the SOURCES loop does.
        const size_t sources =
            classified_ ? std::min<size_t>(info.sourceCount, info.sources.size()) : 0;
        t_.AddListFlag("ELEMENT", "CLSSOURCES[]", sources > 0, 0);
        // The count was capped to the size of the array above, so a stored count that is too large
        // cannot index past it.
        for (size_t i = 0; i < sources; ++i) {
            const auto [name1, name2] = splitAtBar(info.sources[i].name);
            const auto [date1, date2] = splitAtBar(info.sources[i].declassify);
            t_.AddListToken("SOURCES", "SCLASSBY1[,]", esc(name1), elementId_);
            t_.AddListToken("SOURCES", "SCLASSBY2[,]", esc(name2), elementId_);
            t_.AddListFlag("SOURCES", "EXISTSSCLASSBY2[,]", !name2.empty(), elementId_);
            t_.AddListToken("SOURCES", "SDECLASS1[,]", esc(date1), elementId_);
            t_.AddListToken("SOURCES", "SDECLASS2[,]", esc(date2), elementId_);
            t_.AddListFlag("SOURCES", "EXISTSSDECLASS2[,]", !date2.empty(), elementId_);
        }
    }

    // Unmarked lines take the mark above them (or the item's own); the marks found rank the
    // item, and every line is kept for the check of undefined marks.
    void markLines(std::string& text) {
        // The text is changed in place, and ownMark and rank are handed over from the current
        // item. Fields therefore have to be marked in the order they are fed, since a mark can
        // carry over to later lines.
        PortionMarkLines(e_, text, item_->ownMark, item_->rank);
        // Blank lines need no mark and are left out, otherwise they would be reported as
        // undefined.
        for (const std::string& line : splitTextLines(text))
            if (!platform::trimmed(line).empty()) item_->lines.push_back(line);
    }

    // A line whose mark the element does not define names the item (and the question) in the
    // marking errors, each once.
    void checkMarks(const std::string& title) {
        // Local to one call, so repeats are suppressed within an item, while two items of the same
        // title are both listed.
        std::vector<std::string> listed;
        const auto list = [&](const std::string& entry) {
            if (std::find(listed.begin(), listed.end(), entry) != listed.end()) return;
            listed.push_back(entry);
            gMarkingErrors.push_back(entry);
        };
        for (const std::string& line : item_->lines) {
            const std::string mark = GetPortionMark(line);
            // A line passes when it has a mark and that mark is among the loaded ones; a missing
            // mark is an error like an unknown one.
            if (!mark.empty() && portionMarkIndex(mark, gPortionMarks) >= 0) continue;
            // The item's title goes in first even if the bad line belongs to a question, so the
            // question entry follows its item.
            list(title);
            const size_t tab = line.find('\v');
            // Question texts were stored with "\v(q)     " and the number, so question 3 is listed
            // as "(q)     3 (Question)". Lines of other fields have no such tail and name just the
            // item.
            if (tab != std::string::npos) list(line.substr(tab + 1) + " (Question)");
        }
    }

    // Feeds the items that pass the primary filter and starts a category row whenever the category
    // differs from that of the previous shown item. Items must therefore be stored category by
    // category, or a category would be repeated. The result tells whether any item was shown.
    bool group(int32_t g, const std::string& catLoop, const std::string& itemLoop) {
        TRiskType& grp = e_.riskTypes[static_cast<size_t>(g)];
        // Starts at a value no valid category index has, so the first shown item opens a category
        // row.
        int32_t lastCategory = -1;
        int32_t categoryId = 0;
        bool any = false;
        bool first = true;
        for (int32_t i = 0; i < grp.itemCount; ++i) {
            TItem* item = grp.items.Get(i);
            if (item == nullptr || !filterbits::Test(grp.filterBits[fmPrimary], item->position))
                continue;
            any = true;
            if (item->catIndex != lastCategory) {
                lastCategory = item->catIndex;
                // catIndex counts from 1 while the list counts from 0. A missing category still
                // gets a row, with an empty caption, so its items have a parent.
                const TCategory* category = grp.categories.Get(item->catIndex - 1);
                categoryId = t_.AddListToken(
                    catLoop, "CNAM[,]",
                    esc(category != nullptr ? CategoryCaption(g, *category) : std::string()),
                    elementId_);
                // Restarts with every category row, so FirstTemplate marks the first shown item of
                // a category and not of the whole group.
                first = true;
            }
            itemValues(g, grp, *item, itemLoop, categoryId, first);
            first = false;
        }
        return any;
    }

    void itemValues(int32_t g, TRiskType& grp, TItem& item, const std::string& loop, int32_t parent,
                    bool first) {
        const std::string title = FormatItemTitle(item, false);
        ItemMarking marking;
        if (marking_) {
            // Points at a local variable, so finishMarking has to run before this method ends; an
            // early return in between would leave a dangling pointer.
            item_ = &marking;
            // Lines ahead of the first marked one count as unclassified unless the item has a mark
            // of its own.
            marking.ownMark = kUnclassifiedMark;
            if (classified_) {
                const std::string own = secMarkLine(e_, FindSecMarkIndex(e_, item.classified));
                if (!own.empty()) marking.ownMark = own;
                RankPortionMark(GetPortionMark(title), gPortionMarks, marking.rank);
                // Titles alone feed the table-of-contents rank; marks in notes or questions do
                // not.
                RankPortionMark(GetPortionMark(title), gPortionMarks, tocRank_);
            }
            // The title is checked for an undefined mark like any other line of the item.
            marking.lines.push_back(title);
        }
        std::string line1, line2;
        splitReportTitle(title, line1, line2);
        // This id becomes the parent of the question and action rows, while the remaining tokens
        // of the item hang on the category like this one.
        const int32_t id = t_.AddListToken(loop, "TNAM[,,]", esc(line1), parent);
        const auto token = [&](const std::string& name, const std::string& value) {
            t_.AddListToken(loop, name + "[,,]", value, parent);
        };
        const auto flag = [&](const std::string& name, bool value) {
            t_.AddListFlag(loop, name + "[,,]", value, parent);
        };
        token("TNAM2", esc(line2));
        flag("inclTNAM2", !line2.empty());
        flag("FirstTemplate", first);
        token("TRiskLevel", esc(LevelText(item.level)));
        token("TRiskLvl", esc(levelAbbreviation(item.level)));
        // Notes that are not printed are cleaned without marking, so they cannot raise the item's
        // class or cause a marking error.
        token("TNTE", f_.rptRiskNotes ? cleanMarked(item.notes, "(None)", layout_.breakT)
                                      : clean(item.notes, layout_.breakT));
        // Cleaned again with an empty fallback, because the printed value holds "(None)" for empty
        // notes; no marking is passed, so the lines are not collected twice.
        flag("emptyTNTE", cleanReportField(item.notes, "", "", layout_.output).empty());
        token("TINI", esc(PersonName(e_, item.initialize)));
        token("TMON", esc(PersonName(e_, item.monitor)));
        token("TAPP", esc(PersonName(e_, item.approve)));
        token("TBDT", DateText(item.begActivityDate));
        token("TUPD", DateText(item.lastUpdate));
        for (int32_t k = 0; k < 8; ++k)
            flag(std::string("UDF") + static_cast<char>('A' + k), hasUdf(item.udf, k));
        for (int32_t k = 0; k < kUserVarDefCount; ++k) {
            const TUserVarDef& def = e_.userVarDefs[static_cast<size_t>(k)];
            const std::vector<std::string> options = splitTextLines(def.optionTexts);
            const int32_t at = FindUdsOptionIndex(e_, k, item.udv[static_cast<size_t>(k)]);
            // The option index counts from 1; zero or an index past the option list prints
            // "(Unknown)".
            const std::string text = at > 0 && at <= static_cast<int32_t>(options.size())
                                         ? options[static_cast<size_t>(at - 1)]
                                         : "(Unknown)";
            token(std::string("UDV") + static_cast<char>('A' + k), esc(text));
            // The marks of printed selections rank the element itself.
            if (classified_ && selectionPrinted_[static_cast<size_t>(k)])
                RankPortionMark(GetPortionMark(text), gPortionMarks, e_.highestClass);
        }
        token("RLIK", ratingText(item.probability, false));
        token("RPRF", ratingText(item.perfImpact, true));
        token("RSAF", ratingText(item.safeImpact, true));
        token("RCST", ratingText(item.costImpact, true));
        token("RSCD", ratingText(item.schdImpact, true));
        const int32_t choice = f_.rptActions;
        // Templates bring their questions with them; for the other groups the value is a risk with
        // a description and actions of its own.
        if (g == 0) {
            auto* templ = asTemplate(&item);
            token("TINF", esc(templ != nullptr ? templ->tempInfo.str() : std::string()));
            if (templ != nullptr) questions(grp, *templ, id);
        } else if (auto* risk = asProdRisk(&item)) {
            riskValues(g, *risk, loop, parent, id, choice);
        }
        // Comes after the questions and actions, since their lines also rank the item and are
        // checked for undefined marks.
        if (marking_) finishMarking(loop, parent, title);
    }

    // Closes the marking of one item: its final class is printed, the element's rank is raised to
    // it, and undefined marks are listed.
    void finishMarking(const std::string& loop, int32_t parent, const std::string& title) {
        t_.AddListToken(loop, "TSECCLASS[,,]", esc(LevelName(item_->rank)), parent);
        raiseRank(e_.highestClass, item_->rank);
        checkMarks(title);
        // The marking belongs to itemValues and ends with it; clearing the pointer stops later
        // fields from being marked against a dead item.
        item_ = nullptr;
    }

    void riskValues(int32_t g, TProdRisk& risk, const std::string& loop, int32_t parent, int32_t id,
                    int32_t choice) {
        const auto token = [&](const std::string& name, const std::string& value) {
            t_.AddListToken(loop, name + "[,,]", value, parent);
        };
        const auto flag = [&](const std::string& name, bool value) {
            t_.AddListFlag(loop, name + "[,,]", value, parent);
        };
        const TItem& item = risk;
        // Product-risk descriptions are portion-marked; problem descriptions print as typed.
        token("RDSC", g == 1 ? cleanMarked(risk.desc, "(None)", layout_.breakT)
                             : clean(risk.desc, layout_.breakT));
        token("TPRF", esc(PersonName(e_, item.perform)));
        const std::string refFile = platform::trimmed(risk.refFiles);
        token("RRFN", esc(refFile));
        flag("RrefFile", !refFile.empty());
        // The flag covers the choices that list several actions; for the next action alone (choice
        // 1) it stays false.
        const bool hasActions = (choice == 2 || choice == 3) && risk.actions.count > 0;
        flag(g == 1 ? "RHasActions" : "PHasActions", hasActions);
        // The commas show the depth of a row: risk actions lie directly below the item and take
        // three, question actions lie one level deeper and take four.
        actions(risk.actions, g == 1 ? "RACTION" : "PACTION", g == 1 ? "RA" : "PA", "[,,,]", id);
    }

    // Question rows hang on the template's row. The filter goes by the question's own number, but
    // the printed number is its place in the template, so gaps stay visible when questions are
    // filtered out.
    void questions(TRiskType& grp, TTemplate& templ, int32_t parent) {
        for (int32_t q = 0; q < templ.questionCount; ++q) {
            TQuestion* question = templateQuestion(grp, templ, q);
            if (question == nullptr ||
                !filterbits::Test(grp.questionFilterBits[fmPrimary], question->number))
                continue;
            // Questions answered as not applicable are left out altogether, with their actions and
            // marks, unless the filter asks for them.
            if (!f_.rptNaQuestions && question->answer == kAnswerNotApplicable) continue;
            const auto token = [&](const std::string& name, const std::string& value) {
                return t_.AddListToken("QUES", name + "[,,,]", value, parent);
            };
            const auto flag = [&](const std::string& name, bool value) {
                t_.AddListFlag("QUES", name + "[,,,]", value, parent);
            };
            // For a template shown as "X", the second question prints as "X.2"; the id returned is
            // the parent of its actions.
            const int32_t id =
                token("QNUM", esc(FormatRiskId(templ) + "." + std::to_string(q + 1)));
            const std::string text = QuestionText(templ, *question);
            token("QTXT", esc(text));
            if (item_ != nullptr) {
                if (classified_) RankPortionMark(GetPortionMark(text), gPortionMarks, item_->rank);
                // The tail behind \v is what checkMarks uses to name the question; the printed
                // QTXT token above is fed without it.
                item_->lines.push_back(text + "\v(q)     " + std::to_string(q + 1));
            }
            token("QNTE", f_.rptQuestionNotes
                              ? cleanMarked(question->notes, "(None)", layout_.breakQ)
                              : clean(question->notes, layout_.breakQ));
            flag("emptyQNTE", cleanReportField(question->notes, "", "", layout_.output).empty());
            token("QANS", answerText(*question));
            // A question that does not apply carries no weight, whatever its stored maximum.
            token("QWGT", question->answer == kAnswerNotApplicable
                              ? "0"
                              : std::to_string(question->maxWeight));
            token("QREF", cleanMarked(question->reference, "(None)", layout_.breakQ));
            const std::string refFile = cleanReportField(question->refFile, "", "", layout_.output);
            token("QRFN", refFile);
            flag("QrefFile", !refFile.empty());
            token("QPRF", esc(PersonName(e_, question->perform)));
            const int32_t choice = f_.rptActions;
            flag("QHasActions", (choice == 2 || choice == 3) && question->actions.count > 0);
            token("QUPD", DateText(question->lastUpdate));
            actions(question->actions, "ACTION", "A", "[,,,,]", id);
        }
    }

    // Feeds actions by the report's choice: 1 gives the next due action, 2 those not completed, 3
    // all of them, and any other value nothing. Prefix and level let one method serve the
    // question, risk and problem loops.
    void actions(const TActionItemList& list, const std::string& loop, const std::string& prefix,
                 const std::string& level, int32_t parent) {
        const int32_t choice = f_.rptActions;
        const auto add = [&](const std::string& text, const std::string& due,
                             const std::string& done, const std::string& description) {
            t_.AddListToken(loop, prefix + "TXT" + level, text, parent);
            t_.AddListToken(loop, prefix + "DUE" + level, due, parent);
            t_.AddListToken(loop, prefix + "CMP" + level, done, parent);
            t_.AddListFlag(loop, prefix + "hasDescription" + level, !description.empty(), parent);
            t_.AddListToken(loop, prefix + "DSC" + level, description, parent);
        };
        // Texts and descriptions are marked like other item fields, so an action can raise the
        // class of its item.
        const auto addAction = [&](const TActionItem& a) {
            add(cleanMarked(a.text, "", layout_.breakA), DateText(a.dueDate), DateText(a.completed),
                cleanMarked(a.description, "", layout_.breakA));
        };
        // Takes the smaller of the stored count and the list's real size, so neither can lead past
        // the end.
        const int32_t count =
            std::min<int32_t>(list.count, static_cast<int32_t>(list.items.size()));
        if (choice == 1) {
            const TActionItem* next = list.nextDueIndex >= 0 && list.nextDueIndex < count
                                          ? list.items[static_cast<size_t>(list.nextDueIndex)].get()
                                          : nullptr;
            if (next != nullptr) {
                addAction(*next);
            } else {
                // With no next action a row of "(None)" is still added, so the layout has
                // something to print.
                add("(None)", "(None)", "", "");
            }
            return;
        }
        if (choice != 2 && choice != 3) return;
        for (int32_t a = 0; a < count; ++a) {
            const TActionItem* action = list.items[static_cast<size_t>(a)].get();
            // A completion day of 0 means still open, and only choice 2 cares about it; empty
            // slots are skipped either way.
            if (action == nullptr || (choice == 2 && action->completed != 0)) continue;
            addAction(*action);
        }
    }

    TSpitTemplate& t_;
    const DetailedLayout& layout_;
    const TReportOpts& opts_;
    const TFilter& f_;
    TElement& e_;
    int32_t elementId_ = 0;
    std::array<bool, 8> udfPrinted_{};
    // Filled by run() and read by itemValues.
    std::array<bool, kUserVarDefCount> selectionPrinted_{};
    // Classification processing: marks, ranks and the marking errors.
    const bool marking_ = classifiedProcessing;
    // Reads marking_, so it must stay declared after it: members are initialised in the order of
    // declaration.
    const bool classified_ = marking_ && (e_.flags & kElementFlagClassified) != 0;
    // The rank found in the item titles of this element, printed as ETOCCLASS.
    int32_t tocRank_ = 0;
    ItemMarking* item_ = nullptr; // the item being marked
};

// Uses the same filter test as ElementFeeder's group(), so an element without a single row is
// skipped beforehand. A change to one test belongs in the other too.
bool hasShownItems(const TElement& element) {
    for (const TRiskType& grp : element.riskTypes) {
        for (int32_t i = 0; i < grp.itemCount; ++i) {
            const TItem* item = grp.items.Get(i);
            if (item != nullptr && filterbits::Test(grp.filterBits[fmPrimary], item->position))
                return true;
        }
    }
    return false;
}

} // namespace

DetailedLayout convertDetailedLayout(std::string_view fileText) {
    DetailedLayout layout;
    const std::vector<std::string> lines = splitTextLines(fileText);
    size_t header = 0;
    while (header < lines.size() && (lines[header].empty() || lines[header][0] != '#')) ++header;
    // Lines ahead of the first one starting with '#' are ignored; without such a line the layout
    // keeps its defaults and has no template text.
    if (header >= lines.size()) return layout;
    const std::string kind = platform::toAsciiUpper(lines[header]);
    // The kinds are tested in turn, so the last match wins if a header names several; a header
    // naming none keeps the default output.
    if (kind.find("#QMKRTF:") != std::string::npos) layout.output = DetailedOutput::Markup;
    if (kind.find("#ASCII:") != std::string::npos) layout.output = DetailedOutput::Ascii;
    if (kind.find("#HTML:") != std::string::npos) layout.output = DetailedOutput::Html;
    // Stand-ins for escaped braces while the directives are converted.
    constexpr char kOpen = '\x01';
    constexpr char kClose = '\x02';
    std::string text;
    for (size_t i = header + 1; i < lines.size(); ++i) {
        std::string line = platform::trimmed(lines[i]);
        // A line starting with ';' is a comment. It is emptied and not removed, so it still yields
        // a blank line in the template.
        if (!line.empty() && line[0] == ';') line.clear();
        // Escaped braces become control characters first, otherwise the search below would take
        // them for directives.
        line = Replace(Replace(line, "\\{", std::string(1, kOpen)), "\\}", std::string(1, kClose));
        std::string converted;
        for (size_t pos = 0; pos < line.size();) {
            const size_t open = line.find('{', pos);
            const size_t close = open == std::string::npos ? open : line.find('}', open + 1);
            // A '{' without a closing brace on the same line is kept as plain text, together with
            // the rest of the line.
            if (close == std::string::npos) {
                converted += line.substr(pos);
                break;
            }
            converted += line.substr(pos, open - pos);
            converted += braceCommand(line.substr(open + 1, close - open - 1));
            pos = close + 1;
        }
        // |CRSUB<kind><separator><text>|
        for (size_t at = platform::toAsciiUpper(converted).find("|CRSUB"); at != std::string::npos;
             at = platform::toAsciiUpper(converted).find("|CRSUB", at)) {
            // Offsets count from the bar: six characters of "|CRSUB", then the kind, one
            // separator, and the text from offset 8. In "|CRSUBT:xy|" the kind is T and the text
            // "xy".
            const size_t end = converted.find('|', at + 8);
            // A definition that is cut short ends the search and stays in the line.
            if (at + 8 > converted.size() || end == std::string::npos) break;
            const char which = platform::asciiUpper(converted[at + 6]);
            const std::string value = converted.substr(at + 8, end - at - 8);
            if (which == 'T') layout.breakT = value;
            if (which == 'Q') layout.breakQ = value;
            if (which == 'A') layout.breakA = value;
            // The definition is a setting and must not be printed. The next search starts at the
            // same position, where the following text has moved up.
            converted.erase(at, end - at + 1);
        }
        // Restored after all directives are converted, so these braces can no longer be read as
        // one.
        std::replace(converted.begin(), converted.end(), kOpen, '{');
        std::replace(converted.begin(), converted.end(), kClose, '}');
        // The second condition keeps blank lines at the top, where the collected text is still
        // empty.
        if (!text.empty() || i > header + 1) text += "\r\n";
        text += platform::trimmed(converted);
    }
    layout.templateText = text;
    return layout;
}

// Splits a long title into two printed lines, preferring a blank near the end of the first; both
// parts come back trimmed.
void splitReportTitle(const std::string& title, std::string& first, std::string& second) {
    if (title.size() <= 60) {
        first = platform::trimmed(title);
        second.clear();
        return;
    }
    // Positions are 1-based: character n is title[n - 1].
    size_t n = 0;
    // Searches backwards, so the last blank among characters 49 to 60 wins. With blanks at 50 and
    // 57 the first line takes characters 1 to 57 and loses its end blank to the trimming.
    for (size_t pos = 60; pos >= 49; --pos) {
        if (title[pos - 1] == ' ') {
            n = pos;
            break;
        }
    }
    // With no blank in that range the break falls at character 48 if that is one, else the word is
    // cut after character 55. The title has more than 60 characters here, so these positions
    // exist.
    if (n == 0) n = title[47] == ' ' ? 48 : 55;
    first = platform::trimmed(title.substr(0, n));
    second = platform::trimmed(title.substr(n));
}

// Order matters here: hidden text goes first, then marks are added, line ends are unified, and
// escaping comes before the layout's own line breaks.
std::string cleanReportField(const std::string& source, const std::string& fallback,
                             const std::string& lineBreak, DetailedOutput output,
                             const std::function<void(std::string&)>& markLines) {
    std::string text = source;
    // Removes the first "<<...>>" passage with its brackets: "a<<x>>b" becomes "ab". An unclosed
    // one stays, and so do later ones.
    if (const size_t open = text.find("<<"); open != std::string::npos) {
        if (const size_t close = text.find(">>", open + 2); close != std::string::npos)
            text.erase(open, close + 2 - open);
    }
    // The callback sees the text before line ends are unified and may change it, so the emptiness
    // test below judges the marked text.
    if (markLines) markLines(text);
    // The pair is replaced first; done the other way round, "\r\n" would turn into two breaks.
    text = Replace(Replace(text, "\r\n", "\r"), "\n", "\r");
    while (text.size() >= 2 && text.back() == '\r') text.pop_back();
    // The trimming loop above stops at one character, so a field made of line breaks alone arrives
    // here as a single "\r". The fallback is returned as passed, without escaping.
    if (text.empty() || text == "\r") return fallback;
    text = Escaped(text, output);
    // The break is layout code, not content; inserted before the escaping, it would be printed
    // literally.
    return Replace(text, "\r", lineBreak);
}

// Feeds the report-wide values first and then the elements. False means the user stopped; values
// fed up to then stay in the engine, so the caller should not use them as a full report.
bool addDetailedReportValues(TSpitTemplate& engine, const DetailedLayout& layout,
                             const TReportOpts& opts, const TFilter& filter,
                             const OpenElements& elements, int32_t currentElement,
                             const DetailedRunHooks& hooks) {
    const DetailedOutput out = layout.output;
    const std::string logo = ProgramFolder() + (opts.color ? "logo.wmf" : "logo_bw.wmf");
    // The cover needs both a title and a logo file. An .svg of the same name is enough, though the
    // token below names the .wmf.
    engine.AddStatusFlag("InclCover",
                         !platform::trimmed(opts.title).empty() &&
                             (platform::isRegularFile(logo) ||
                              platform::isRegularFile(logo.substr(0, logo.size() - 4) + ".svg")));
    engine.AddToken("logoFile", logo);
    engine.AddToken("reportTitle", Escaped(platform::trimmed(opts.title), out));
    std::string view;
    ImpactAreaName(opts.impactType, view);
    engine.AddToken("riskView", Escaped(view, out));
    const std::pair<const char*, uint8_t> fields[] = {
        {"inclTINI", filter.rptInitiate},      {"inclTMON", filter.rptMonitor},
        {"inclTAPP", filter.rptApprove},       {"inclTBDT", filter.rptBeginActivity},
        {"inclTUPD", filter.rptLastUpdated},   {"inclTNTE", filter.rptRiskNotes},
        {"inclRLIK", filter.rptLikelihood},    {"inclRDSC", filter.rptRiskDesc},
        {"inclQNTE", filter.rptQuestionNotes}, {"inclQANS", filter.rptCompliant},
        {"inclQWGT", filter.rptWeight},        {"inclQREF", filter.rptReference},
        {"inclQPRF", filter.rptPerformer},     {"inclQUPD", filter.rptQuestionUpdated},
        {"inclADSC", filter.rptActionDesc},
    };
    for (const auto& [name, value] : fields) engine.AddStatusFlag(name, value != 0);
    const char* const impacts[] = {"inclRPRF", "inclRSAF", "inclRCST", "inclRSCD"};
    // The impacts are single bits from the top down: 0x80 for RPRF, 0x40 for RSAF, 0x20 for RCST
    // and 0x10 for RSCD.
    for (int32_t i = 0; i < 4; ++i)
        engine.AddStatusFlag(impacts[i], (filter.rptImpacts & (0x80u >> i)) != 0);
    // Choice 1 sets this flag as well as inclActions, which is true for every choice but 0.
    engine.AddStatusFlag("NextActionOnly", filter.rptActions == 1);
    engine.AddStatusFlag("inclActions", filter.rptActions != 0);
    engine.AddStatusFlag("inclTOC", opts.printTOC);
    engine.AddStatusFlag("tmplPgBrks", opts.templatePageBreak);
    engine.AddToken("fontName", Escaped(opts.fontName, out));
    engine.AddToken("fontSize", std::to_string(opts.fontSize));
    for (int32_t i = 0; i < elements.size(); ++i) {
        TElement* element = elements.at(i);
        // Without includeAll only the current element is printed.
        if (element == nullptr || (i != currentElement && !opts.includeAll)) continue;
        if (!hasShownItems(*element)) continue;
        if (hooks.scanning) hooks.scanning();
        ElementFeeder(engine, layout, opts, filter, *element).run();
        // Must follow the run directly, since the next element clears the error list. A hook
        // replaces the built-in question when one is set.
        if (classifiedProcessing && !gMarkingErrors.empty()) {
            const bool goOn = hooks.confirmMarkingErrors
                                  ? hooks.confirmMarkingErrors(*element)
                                  : ConfirmMarkingErrors(*element) == platform::idOk;
            if (!goOn) return false;
        }
        // Cancelling takes effect between elements; one that has started is fed to its end.
        if (hooks.cancelled && hooks.cancelled()) return false;
    }
    return true;
}

std::string postProcessDetailedText(std::string text, const TReportOpts& opts) {
    // Puts bar directives starting with A, such as |ADVPAGE|, on a line of their own.
    text = Replace(text, "|A", "\r\n|A");
    const size_t last = text.rfind("|ADVPAGE|");
    // A page advance with nothing printed after it would leave an empty last page. A |GENTOC|
    // further on keeps it.
    if (last != std::string::npos && text.find("|GENTOC|", last) == std::string::npos) {
        bool onlyDirectives = true;
        bool inBars = false;
        // Starts behind the nine characters of "|ADVPAGE|". Each bar toggles inBars, so letters
        // inside directives do not count as printed text.
        for (size_t i = last + 9; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '|') {
                inBars = !inBars;
            } else if (!inBars && std::isalnum(static_cast<unsigned char>(c))) {
                onlyDirectives = false;
                break;
            }
        }
        if (onlyDirectives) text.erase(last, 9);
    }
    // The font directive goes in front of everything, so it applies from the first line.
    return "|FONT:" + opts.fontName + ";" + std::to_string(opts.fontSize) + "|\r\n" + text;
}

std::string detailedReportTarget(int32_t destination, const std::string& fileName) {
    // The placeholder name in any case stands for no file name.
    const std::string name =
        platform::toAsciiUpper(fileName) == "<PREVIEW>" ? std::string() : fileName;
    // Destination 0 prefixes the name for the preview, 1 ignores it and goes to the printer, and
    // any other value writes to the named file.
    if (destination == 0) return std::string(kPreviewPrefix) + name;
    if (destination == 1) return kPrinterTarget;
    return name;
}

// Reads the memory figures from text in the "Key:   123 kB" form and decides whether a report may
// start.
bool enoughMemoryForReport(std::string_view meminfo) {
    const auto field = [&](std::string_view key) -> int64_t {
        const size_t at = meminfo.find(key);
        if (at == std::string_view::npos) return -1;
        int64_t kb = 0;
        bool digits = false;
        // Stays within the key's line, so a value missing there is not taken from the next one.
        for (size_t i = at + key.size(); i < meminfo.size() && meminfo[i] != '\n'; ++i) {
            if (std::isdigit(static_cast<unsigned char>(meminfo[i]))) {
                kb = kb * 10 + (meminfo[i] - '0');
                digits = true;
            } else if (digits) {
                // The first character after the number ends it, which leaves out the unit.
                break;
            }
        }
        // Figures are in kilobytes: "MemAvailable: 2048 kB" gives 2097152. A missing key or number
        // gives -1.
        return digits ? kb * 1024 : -1;
    };
    const int64_t physical = field("MemAvailable:");
    if (physical < 0) return true; // nothing to go by: do not refuse
    // A missing swap figure counts as none, so its -1 does not reduce the sum.
    const int64_t swap = std::max<int64_t>(0, field("SwapFree:"));
    // The limits are 30 and 15 MiB. More than 30 available is enough; from 15 up, swap may make up
    // the rest, so 20 with 12 of swap passes, while 10 fails whatever the swap.
    return physical > 31457280 || (physical >= 15728640 && physical + swap >= 31457280);
}

} // namespace korva
