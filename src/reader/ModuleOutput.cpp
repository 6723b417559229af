/*
 * Builds the HTML for printing and exporting modules, and keeps the ticks of a module selection.
 * The print side makes separate pages whose numbers agree because contents and headers both use
 * "module.page". The export side joins pages into one file: exportHtml trims each page, has
 * makeLinksLocal point its links at anchors in the same file, then hands it to an image callback.
 * Contents list, anchors and links meet because they take their names from anchorName.
 * CustomModuleList turns a ModuleSet into rows and the ticked rows back into a ModuleSet.
 */
#include "reader/ModuleOutput.h"

#include "platform/PlainText.h"
#include "reader/HandbookFormat.h"
#include "reader/HtmlUtil.h"
#include "reader/PageAssembly.h"

#include <algorithm>
#include <array>

namespace reader::output {

// A month outside 1 to 12 gives an empty name instead of reading past the table, so (2004, 13, 7)
// yields " 07, 2004" with its leading space. The day is padded but not range-checked.
std::string coverDate(int32_t year, int32_t month, int32_t day) {
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* name = month >= 1 && month <= 12 ? kMonths[static_cast<size_t>(month - 1)] : "";
    std::string d = std::to_string(day);
    if (d.size() < 2) d.insert(0, "0");
    return std::string(name) + " " + d + ", " + std::to_string(year);
}

// Both titles are encoded here, but the date goes in as it comes, so callers pass text that is
// already valid HTML, such as the result of coverDate.
std::string coverPageHtml(std::string_view coverTitle, std::string_view bookTitle,
                          std::string_view date, bool withPicture) {
    // These two blank paragraphs stand above the picture and again below it; without a picture the
    // second pair goes too.
    const std::string empty2 = "<P align=center>&nbsp;</P><P align=center>&nbsp;</P>";
    const std::string picture =
        withPicture
            ? "<P align=center><IMG SRC=\"VQLogo.jpg\" border=0 width=379 height=382></P>" + empty2
            : std::string();
    return "<HTML><HEAD><TITLE>Cover page</TITLE></HEAD><BODY><P align=center><FONT size=6>" +
           HtmlEncode(coverTitle) + "</FONT></P><P align=center>(From: " + HtmlEncode(bookTitle) +
           ")</P>" + empty2 + picture +
           "<P align=center><FONT size=5>Veltrum</FONT></P><P align=center><FONT size=5>" +
           std::string(date) + "</FONT></P></BODY></HTML>";
}

// A title's number is its position in the list, counted from 1: the third title gets "3.1", the
// same text as pageHeaderText(3, 1). The numbers fit the printed pages only if the modules are
// printed in the order of `titles`.
std::string contentsPageHtml(std::string_view bookTitle, const std::vector<std::string>& titles) {
    std::string html = "<HTML><HEAD><TITLE>" + HtmlEncode(bookTitle) +
                       "</TITLE></HEAD><BODY><TABLE border=0 cellpadding=10 cellspacing=1 "
                       "width=\"100%\"><COL><COL align=char char=\".\">";
    for (size_t k = 0; k < titles.size(); ++k)
        html += "<TR><TD noWrap>" + HtmlEncode(titles[k]) + "</TD><TD width=75>" +
                std::to_string(k + 1) + ".1</TD></TR>";
    return html + "</TABLE></BODY></HTML>";
}

std::string pageHeaderText(int32_t module, int32_t page) {
    return std::to_string(module) + "." + std::to_string(page);
}

// The heading case comes first because a heading needs no stored text: its page is built from the
// title and child titles even when the entry has no text position.
std::optional<std::string> buildModulePage(const Handbook& book, const ModuleDirEntry& entry,
                                           const std::vector<std::string>& childTitles) {
    if (entry.normalisedKind() == 2)
        return "<HTML><HEAD><TITLE>" + entry.title + "</TITLE></HEAD><BODY BGCOLOR=\"" +
               ColorToHtml(book.headingColor()) + "\"><H1>" + entry.title + "</H1>" +
               BuildChildLinkTable(childTitles) + "</TABLE> </Center></BODY></HTML>";
    // A negative number must stop here, since the cast below would turn it into a huge module
    // number.
    if (entry.textPos == format::kNoTextPos || entry.moduleNo < 0) return std::nullopt;
    const std::string_view text = book.moduleText(static_cast<uint32_t>(entry.moduleNo));
    // Text shorter than the directory entry promises counts as unreadable: 120 bytes for a
    // textLength of 500 give no page. A negative length is raised to 0 first, as the cast would
    // otherwise make it enormous and refuse every text.
    if (text.size() < static_cast<size_t>(std::max(entry.textLength, 0))) return std::nullopt;
    return std::string(text);
}

// The title keeps its letter case, so a link has to be built from the listed title and not from
// the spelling found in the link.
std::string anchorName(std::string_view title) {
    return "VQAnchor_" + HtmlEncode(title);
}

// Edits the page in place, one "VQLINK" at a time. After a rewrite the search goes on from the
// place where the word stood, because offsets behind it have moved.
void makeLinksLocal(std::string& page, const std::vector<std::string>& listedTitles) {
    size_t at = 0;
    size_t from = 0;
    while ((at = platform::findIgnoringAsciiCase(page, "VQLINK", from)) != std::string::npos) {
        from = at;
        size_t t = at + 6;
        while (t < page.size() && (page[t] == ':' || page[t] == '/')) ++t;
        size_t end = t;
        while (end < page.size() && page[end] != '/' && page[end] != '"' && page[end] != '>') ++end;
        const std::string target = UnescapeSpaces(std::string_view(page).substr(t, end - t));
        const std::string* listed = nullptr;
        // A target with ".HB4" names another book, so it is not compared with the titles.
        // Otherwise the title may appear in the link plain or HTML-encoded, and both forms are
        // tried. If several titles match, the last one is used.
        if (platform::toAsciiUpper(target).find(".HB4") == std::string::npos)
            for (const auto& title : listedTitles)
                if (platform::equalsIgnoringAsciiCase(title, target) ||
                    platform::equalsIgnoringAsciiCase(HtmlEncode(title), target))
                    listed = &title;
        if (listed) {
            // The address runs to its closing quote (or the tag's end when unquoted).
            size_t close = page.find_first_of("\">", end);
            if (close == std::string::npos) close = page.size();
            page.replace(at, close - at, "#" + anchorName(*listed));
            continue;
        }
        // Not in this file: the link's text stays, underlined.
        const size_t open = page.rfind('<', at);
        const size_t gt = page.find('>', at);
        if (open == std::string::npos || gt == std::string::npos) {
            // Without this step past the word the next search would find it again and the loop
            // would not end.
            from = at + 6; // the word in plain text, outside any tag
            continue;
        }
        page.replace(open, gt + 1 - open, "<u>");
        // open + 3 is the first character after the new "<u>", so this finds the tag that follows
        // the link's text.
        const size_t next = page.find('<', open + 3);
        if (next == std::string::npos) {
            page += "</u>";
        } else if (page.compare(next, 3, "</A") == 0 || page.compare(next, 3, "</a") == 0) {
            // The link's own end tag turns into the end of the underline; if it lacks its ">", the
            // rest of the page is replaced.
            const size_t close = page.find('>', next);
            page.replace(next, (close == std::string::npos ? page.size() : close + 1) - next,
                         "</u>");
        } else {
            // Another tag comes before the link's end, so the underline closes in front of it and
            // covers only the text up to there.
            page.insert(next, "</u>");
        }
    }
}

std::string exportHtml(std::string_view bookTitle, std::string_view headText,
                       const std::vector<ExportModule>& modules,
                       const std::function<void(std::string& page)>& linkImages) {
    std::string out = "<HTML><HEAD><TITLE>" + HtmlEncode(bookTitle) + "</TITLE>" +
                      std::string(headText) + "</HEAD>";
    std::vector<std::string> listed;
    // A single module gets no contents list and `listed` stays empty, so makeLinksLocal finds no
    // match and its module links become underlined text.
    if (modules.size() > 1) {
        out += "<p><strong>Contents</strong></p>\r\n<ol>\r\n";
        for (const auto& m : modules) {
            out += "<li><a href=\"#" + anchorName(m.title) + "\">" + HtmlEncode(m.title) +
                   "</a></li>\r\n";
            listed.push_back(m.title);
        }
        out += "</ol>\r\n";
    }
    for (const auto& m : modules) {
        if (!m.page) continue;
        std::string page = *m.page;
        // Cuts the page's own head and its closing HTML tag, because the export file has one of
        // each around all pages. The 7 is the length of "</HEAD>".
        const size_t head = platform::findIgnoringAsciiCase(page, "</HEAD>");
        if (head != std::string::npos) page.erase(0, head + 7);
        const size_t end = platform::findIgnoringAsciiCase(page, "</HTML");
        if (end != std::string::npos) page.erase(end);
        makeLinksLocal(page, listed);
        // The anchor goes in after the link pass, so a title in it is not searched for links.
        page.insert(0, "<a name=\"" + anchorName(m.title) + "\"></a>");
        if (linkImages) linkImages(page);
        out += page + "\r\n";
    }
    return out + "</HTML>\r\n";
}

void linkExportImages(std::string& page, const GraphList& graphs,
                      const platform::NativePath& folder) {
    // Upper-casing ASCII letters keeps the length, so offsets found in this copy also hold in
    // `page`, which stays unchanged until the end.
    const std::string upper = platform::toAsciiUpper(page);
    std::string out;
    size_t copied = 0;
    for (size_t at = upper.find("<IMG"); at != std::string::npos; at = upper.find("<IMG", at + 4)) {
        const size_t close = upper.find('>', at);
        if (close == std::string::npos) break;
        // Cutting the text at `close` keeps the search from taking the SRC of a later tag.
        const size_t src = upper.substr(0, close).find("SRC=", at);
        if (src == std::string::npos) continue;
        const size_t a = upper.find('"', src);
        const size_t b =
            a == std::string::npos || a > close ? std::string::npos : upper.find('"', a + 1);
        if (b == std::string::npos || b > close) continue;
        const std::string name = page.substr(a + 1, b - a - 1);
        std::string written;
        // A picture that can't be extracted keeps its address, as does one whose SRC has no quotes
        // inside the tag.
        if (!graphs.extract(name, folder, &written)) continue;
        // `copied` is the first byte of `page` not yet in `out`. For <IMG SRC="pic.bmp"> the
        // quotes are at 9 and 17: bytes 0 to 9 are copied, the new name follows, and copying goes
        // on at 17 with the closing quote.
        out.append(page, copied, a + 1 - copied);
        out += plainFileName(written);
        copied = b;
    }
    out.append(page, copied, std::string::npos);
    page = std::move(out);
}

// `working_` is copied from `given_`, not from the moved-out parameter; this relies on `given_`
// being declared before it in the class.
CustomModuleList::CustomModuleList(ModuleSet given, std::vector<std::string> titles,
                                   std::vector<bool> noPrint)
    : given_(std::move(given)), working_(given_), titles_(std::move(titles)),
      noPrint_(std::move(noPrint)) {
    // Gives each title a flag, so list can index by module number; modules without a flag count as
    // printable.
    noPrint_.resize(titles_.size(), false);
    list(false);
}

// The no-print flags matter only when listing all: a module in the given set is shown even if it
// is flagged. Ticks come from `working_`, so that must be current before the call.
void CustomModuleList::list(bool all) {
    rows_.clear();
    for (uint32_t m = 0; m < titles_.size(); ++m) {
        const bool show = all ? !noPrint_[m] : moduleInSet(given_, m);
        if (show) rows_.push_back({m, moduleInSet(working_, m)});
    }
}

void CustomModuleList::setTicked(size_t row, bool ticked) {
    if (row < rows_.size()) rows_[row].ticked = ticked;
}

void CustomModuleList::checkAll(bool ticked) {
    for (auto& r : rows_) r.ticked = ticked;
}

// The ticks have to be read before list clears the rows. Only listed rows count: with 1 and 2
// given, a tick set on 5 in the full list is lost after switching to the given set and back.
void CustomModuleList::displayAll(bool all) {
    working_ = result();
    list(all);
}

// The set has as many bytes as the given one, and addModule ignores numbers beyond it: a two-byte
// set holds modules 0 to 15.
ModuleSet CustomModuleList::result() const {
    ModuleSet set(given_.size(), 0);
    for (const auto& r : rows_)
        if (r.ticked) addModule(set, r.module);
    return set;
}

} // namespace reader::output
