#pragma once
// Module page assembly and the small text routines the reader's pages share: image links of
// viewable images, the book's common head merged into a page, child link tables of headings,
// HTML encoding, and the reading of link addresses clicked in a page.
#include "reader/GraphList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

// Makes the viewable images of a page open the image viewer: each IMG of the graph list is
// copied to `imageFolder` under its plain name and its SRC pointed there; tags without BORDER
// get " Border=0"; a viewable image outside a link is wrapped in a "ViewGraf://" link.
void LinkViewableImages(std::string& html, const GraphList& graphs,
                        const platform::NativePath& imageFolder);

// Removes the first upper-case "<STYLE" ... "</STYLE>" of a head.
std::string StripStyleBlock(std::string_view head);

// Puts the book's common head into the page's head (replacing the page's own upper-case style
// block), or gives the page a head holding it.
std::string MergeHeadBlock(std::string_view page, std::string_view bookHead);

// Inserts `insert` before the first "</HTML>" (any case); nothing without one.
void insertBeforeHtmlEnd(std::string& html, std::string_view insert);

// The whole page as the viewer gets it: images linked (when `graphs` is given), `insert`
// before the end, the common head merged. Empty for an empty page.
std::string assembleModulePage(std::string html, std::string_view insert, const GraphList* graphs,
                               const platform::NativePath& imageFolder, std::string_view bookHead);

// The table of links to the children of a heading; empty without children.
std::string BuildChildLinkTable(const std::vector<std::string>& childTitles);

// The HTML 4.01 name of a character ("&lt;"), empty when it has none.
std::string CharToHtmlEntity(char ch);
std::string HtmlEncode(std::string_view text);
std::string UnescapeSpaces(std::string_view text);
// The text from its first letter or digit.
std::string SkipNonAlnumPrefix(std::string_view text);
std::string StripFileExt(std::string_view name);
std::string FileBaseName(std::string_view path);

// Whether one IMG tag of the page is marked VIEWABLE=1.
bool HasViewableImage(std::string_view html);

// Splits a page before its body: the head part (up to the "<BODY" tag, any case) and the rest.
void SplitHtmlHead(std::string_view html, std::string& head, std::string& body);

// The summary page of a library row: the summary with its heading after the first BODY tag.
std::string summaryWithHeading(std::string_view summary, std::string_view title);
inline constexpr const char* kNoSummaryPage =
    "<HTML><h1>Note:</h1><p>This book has no summary. </HTML>";

// What a click on a link asks for.
struct LinkTarget {
    enum Kind { ModuleLink, Search, ViewImage, External } kind = External;
    std::string book;   // ModuleLink: a book file named in the link (upper case), or empty
    std::string module; // ModuleLink: a module title (upper case), or empty
    std::string anchor; // ModuleLink: a place in the module ("/#name" after the title), as written
    std::string text;   // Search: the search text; ViewImage: the image name
    std::string url;    // External: the address as clicked
};
LinkTarget classifyLink(std::string_view url, bool fromText);

// Whether an external address may be handed to the desktop (after the user confirms): web
// pages and mail only; anything that could start a program or open a local file is refused.
bool isSafeExternalLink(std::string_view url);

// The search request file of a "VQSEARCH" link.
std::string searchRequestText(std::string_view search);

} // namespace reader
