#pragma once
// Preparing HTML files for a handbook. A handbook holds its pages in the books' 8-bit code
// page (Windows-1252), and its modules link to each other by title, so pages written for the
// web are converted from the character set they declare and their links between files of the
// book are pointed at the modules made from those files.
#include <map>
#include <string>
#include <string_view>

namespace reader::fixtures {

// The character set a page declares in a META tag (charset="..." or a Content-Type with
// "charset=..."), lower case; empty when it declares none.
std::string declaredCharset(std::string_view html);

struct PageConversion {
    std::string html;    // the page in the code page
    std::string charset; // what the page was read as: "utf-8", "windows-1252" or a declared one
    bool unknownCharset = false; // the declared set is unknown here: read as UTF-8 or as it was
};

// The page in the code page: read in its declared character set, or as UTF-8 when it declares
// none and is valid UTF-8, or as the code page already; characters the code page lacks become
// numeric character references ("&#8212;"), and a declared character set is rewritten to
// "windows-1252". Bytes that are not valid in the page's set are kept as they are.
PageConversion convertPageToCodePage(std::string_view html);

// A title for the contents: character references decoded where the code page has the
// character ('?' where it does not), blanks and line breaks as single blanks. A title written
// in the contents file keeps its blanks as written (`foldBlanks` false): windows ask for their
// help topics by exact title.
std::string plainTitle(std::string_view title, bool foldBlanks = true);

// Points the page's links to other files of the book at their modules: `href="other.html#x"`
// becomes `href="VQLink://Other Title/#x"`, and a link to a place in the page itself
// `href="#x"`. `pagePath` is the page's path inside the book's folder; `titles` maps such
// paths (as "sub/page.html") to module titles. Other links stay as they are.
std::string linkPagesToModules(std::string_view html, std::string_view pagePath,
                               const std::map<std::string, std::string>& titles);

// Marks every picture of the page viewable (" VIEWABLE=1" added to each <IMG> tag that has no
// VIEWABLE attribute), so that the reader's View Image command and the click on a picture open
// the picture viewer. A tag that says VIEWABLE already keeps its value.
std::string markImagesViewable(std::string_view html);

// A path inside the book's folder in the form `titles` uses: "." and ".." resolved, "/" as
// separator; empty when it leaves the folder.
std::string bookRelativePath(std::string_view path);

} // namespace reader::fixtures
