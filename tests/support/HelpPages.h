#pragma once
// The pages of the help book as the build reads them (data/help), and what they say the
// programs have: menu paths ("File > Open Element/System") and keys ("Ctrl+S", "F12"), each
// with the page that names it, for tests that hold the pages to the programs' menus and keys.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace helppages {

struct Page {
    std::string file;    // "opening.html"
    std::string title;   // as in the contents
    bool reader = false; // a page of the reader's own part of the book
    std::string html;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every page the contents list, in their order. The reader's part is the top-level entry
// "Reading Help in Veltrum" and everything under it.
inline std::vector<Page> readPages(const std::string& folder) {
    std::vector<Page> pages;
    std::istringstream contents(readFile(folder + "/contents.txt"));
    bool reader = false;
    for (std::string line; std::getline(contents, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const bool top = line[0] != ' ';
        const size_t bar = line.find('|');
        const std::string title = line.substr(line.find_first_not_of(' '), bar);
        if (top) reader = title.rfind("Reading Help in Veltrum", 0) == 0;
        if (bar == std::string::npos) continue;
        Page page;
        page.file = line.substr(bar + 1);
        page.title = title.substr(0, title.find('|'));
        page.reader = reader;
        page.html = readFile(folder + "/" + page.file);
        pages.push_back(std::move(page));
    }
    return pages;
}

// The text of some HTML: tags as blanks, the entities the pages use decoded, blanks folded.
inline std::string plainText(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (const char c : html) {
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>' && inTag) {
            inTag = false;
            text += ' '; // table cells and lines stay apart
        }
    }
    for (const auto& [entity, character] : {std::pair<std::string, std::string>{"&gt;", ">"},
                                            {"&lt;", "<"},
                                            {"&nbsp;", " "},
                                            {"&amp;", "&"}}) {
        for (size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + character.size()))
            text.replace(at, entity.size(), character);
    }
    std::string folded;
    for (const char c : text) {
        const char b = (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
        if (b == ' ' && (folded.empty() || folded.back() == ' ')) continue;
        folded += b;
    }
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    return folded;
}

// A bold run or a link of a page: its plain text, and the program a "(Korva4)" or "(Veltrum)"
// right after it names.
struct Run {
    std::string text;
    std::string program;
};

inline std::vector<Run> boldAndLinkTexts(const std::string& html) {
    std::vector<Run> runs;
    static const std::regex run(R"(<(B|A)(\s[^>]*)?>([\s\S]*?)</\1>(\s*\((Korva4|Veltrum)\))?)",
                                std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), run);
         it != std::sregex_iterator(); ++it)
        runs.push_back({plainText((*it)[3].str()), (*it)[5].str()});
    return runs;
}

// A menu path a page names, "Menu > Item [> Item]", as its parts (without a trailing "...").
struct MenuPath {
    std::vector<std::string> parts;
    std::string program; // "Korva4" or "Veltrum" when the page says whose menu it is
    std::string text() const {
        std::string path;
        for (const std::string& part : parts) path += (path.empty() ? "" : " > ") + part;
        return path;
    }
};

inline std::vector<MenuPath> menuPaths(const std::string& html) {
    std::vector<MenuPath> paths;
    for (const Run& run : boldAndLinkTexts(html)) {
        const std::string& text = run.text;
        if (text.find(" > ") == std::string::npos) continue;
        MenuPath path{{}, run.program};
        for (size_t from = 0;;) {
            const size_t at = text.find(" > ", from);
            std::string part = text.substr(from, at == std::string::npos ? at : at - from);
            while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
            path.parts.push_back(part);
            if (at == std::string::npos) break;
            from = at + 3;
        }
        bool whole = true;
        for (const std::string& part : path.parts) whole = whole && !part.empty();
        if (whole) paths.push_back(path);
    }
    return paths;
}

// The key chords in a text: "Ctrl+S", "Ctrl+Alt+B", "Shift+F6", "F12", "Alt+PgUp".
inline std::vector<std::string> chords(const std::string& text) {
    std::vector<std::string> found;
    static const std::regex chord(
        R"(\b((?:(?:Ctrl|Alt|Shift)\+)+(?:F[0-9]{1,2}|PgUp|PgDn|Up|Down|[A-Z0-9])|F[0-9]{1,2})\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), chord);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

// A key a page gives a command: a bold caption or menu path followed by its key in
// parentheses, "<B>Save Element</B> (Ctrl+S, or the disk tool button)".
struct KeyClaim {
    std::string what; // the caption or path, as plain text
    std::string chord;
};

inline std::vector<KeyClaim> keyClaims(const std::string& html) {
    std::vector<KeyClaim> claims;
    static const std::regex claim(R"(<B>([^<]+)</B>\s*\(([^)]*)\))", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), claim);
         it != std::sregex_iterator(); ++it) {
        const std::string inside = plainText((*it)[2].str());
        // Only a key that opens the parentheses belongs to the caption before them.
        const std::vector<std::string> keys = chords(inside);
        if (keys.empty() || inside.rfind(keys.front(), 0) != 0) continue;
        claims.push_back({plainText((*it)[1].str()), keys.front()});
    }
    return claims;
}

// The text of a page between a heading and the next heading of the same level.
inline std::string section(const std::string& html, const std::string& heading) {
    const size_t at = html.find(heading);
    if (at == std::string::npos) return {};
    const size_t end = html.find("<H3>", at + heading.size());
    return html.substr(at, end == std::string::npos ? end : end - at);
}

// A caption as the pages write it: no mnemonic marks, no trailing "..." or blanks.
inline std::string plainCaption(const std::string& caption) {
    std::string plain;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 >= caption.size() || caption[i + 1] != '&') continue;
            ++i; // "&&" shows one "&"
        }
        plain += caption[i];
    }
    while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
    while (!plain.empty() && plain.front() == ' ') plain.erase(plain.begin());
    return plain;
}

} // namespace helppages
