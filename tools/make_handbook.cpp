// make_handbook: writes a handbook (.HB4) from a folder of HTML files, with its word index,
// and a graph list (.GRF) of the folder's images beside it.
//
//   make_handbook <folder> <out.hb4> [--title TEXT] [--no-index] [--author TEXT]
//                 [--subject TEXT] [--docid TEXT] [--summary FILE]
//   make_handbook --synthetic <modules> <seed> <out.hb4>
//
// The contents come from "contents.txt" in the folder when it exists: one line per node,
// indented by two blanks (or a tab) per level, "Title|file.html" for a module with text and
// "Title" alone for a heading without text; a module with children becomes a heading with
// text. Without it every .htm/.html file is a top-level module, in name order, titled by its
// <TITLE> (or its file name).
//
// Each page is converted from the character set it declares (or from UTF-8 when it declares
// none and is valid UTF-8) into the handbook's code page, characters the code page lacks
// written as character references; links between the pages become links between modules, and
// every picture is marked viewable.
#include "Corpus.h"
#include "HandbookWriter.h"
#include "HtmlPages.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace reader::fixtures;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string titleOf(const std::string& html, const std::string& fallback) {
    const std::string low = platform::toAsciiLower(html);
    const size_t a = low.find("<title>");
    const size_t b = low.find("</title>");
    if (a == std::string::npos || b == std::string::npos || b < a) return fallback;
    std::string t = html.substr(a + 7, b - a - 7);
    for (char& c : t)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    const size_t s = t.find_first_not_of(' ');
    const size_t e = t.find_last_not_of(' ');
    return s == std::string::npos ? fallback : t.substr(s, e - s + 1);
}

bool isImage(const fs::path& p) {
    const std::string ext = platform::toAsciiLower(p.extension().string());
    return ext == ".png" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" ||
           ext == ".svg";
}

int usage() {
    std::cerr
        << "usage: make_handbook <folder> <out.hb4> [--title TEXT] [--no-index] [--author TEXT]\n"
           "                     [--subject TEXT] [--docid TEXT] [--summary FILE]\n"
           "       make_handbook --synthetic <modules> <seed> <out.hb4>\n";
    return 2;
}

bool writeBook(const BookSpec& spec, const fs::path& out) {
    std::string bytes, error;
    IndexStats stats;
    if (!writeHandbook(spec, bytes, &error, &stats)) {
        std::cerr << "make_handbook: " << error << "\n";
        return false;
    }
    if (!writeAll(out, bytes)) {
        std::cerr << "make_handbook: cannot write " << out << "\n";
        return false;
    }
    std::cout << out.string() << ": " << spec.modules.size() << " modules, " << stats.words
              << " index words (" << stats.cutWords << " occurrences cut to 26 bytes), "
              << bytes.size() << " bytes\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--synthetic") {
        CorpusOptions options;
        options.modules = std::atoi(argv[2]);
        options.seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
        options.vocabulary = std::clamp(options.modules * 4, 500, 30000);
        if (options.modules < 1 || options.modules > 65535) return usage();
        return writeBook(makeSyntheticCorpus(options).book, argv[4]) ? 0 : 1;
    }
    if (argc < 3) return usage();
    const fs::path folder = argv[1];
    const fs::path out = argv[2];
    BookSpec spec;
    spec.title = folder.filename().string();
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--title" && i + 1 < argc)
            spec.title = argv[++i];
        else if (a == "--no-index")
            spec.withIndex = false;
        else if (a == "--author" && i + 1 < argc)
            spec.author = argv[++i];
        else if (a == "--subject" && i + 1 < argc)
            spec.subject = argv[++i];
        else if (a == "--docid" && i + 1 < argc)
            spec.documentId = argv[++i];
        else if (a == "--summary" && i + 1 < argc)
            spec.summary = readAll(argv[++i]);
        else
            return usage();
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "make_handbook: " << folder << " is not a folder\n";
        return 1;
    }
    std::map<size_t, std::string> pagePaths; // module index to the page's path in the folder
    const fs::path contents = folder / "contents.txt";
    if (fs::exists(contents)) {
        std::istringstream lines(readAll(contents));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t level = 0, i = 0;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
                if (line[i] == '\t') {
                    ++level;
                    ++i;
                } else if (i + 1 < line.size() && line[i + 1] == ' ') {
                    ++level;
                    i += 2;
                } else {
                    ++i;
                }
            }
            line = line.substr(i);
            if (line.empty()) continue;
            BookModule m;
            m.level = static_cast<uint8_t>(std::min<size_t>(level, 255));
            const size_t bar = line.find('|');
            m.title = plainTitle(convertPageToCodePage(line.substr(0, bar)).html, false);
            if (bar != std::string::npos) {
                const fs::path file = folder / line.substr(bar + 1);
                m.html = readAll(file);
                if (m.html.empty()) {
                    std::cerr << "make_handbook: cannot read " << file << "\n";
                    return 1;
                }
                m.kind = 1;
                pagePaths[spec.modules.size()] = bookRelativePath(line.substr(bar + 1));
            } else {
                m.kind = 2;
            }
            spec.modules.push_back(std::move(m));
        }
        for (size_t i = 0; i + 1 < spec.modules.size(); ++i)
            if (spec.modules[i + 1].level > spec.modules[i].level && spec.modules[i].kind == 1)
                spec.modules[i].kind = 3;
    } else {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string ext = platform::toAsciiLower(entry.path().extension().string());
            if (entry.is_regular_file() && (ext == ".html" || ext == ".htm"))
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            BookModule m;
            m.html = readAll(file);
            pagePaths[spec.modules.size()] = file.filename().string();
            spec.modules.push_back(std::move(m));
        }
    }
    // The pages in the code page, titled; then their links to each other.
    std::map<std::string, std::string> titles;
    std::set<std::string> seenTitles;
    int sharedTitles = 0;
    for (size_t i = 0; i < spec.modules.size(); ++i) {
        BookModule& m = spec.modules[i];
        if (m.html.empty()) continue;
        const PageConversion page = convertPageToCodePage(m.html);
        if (page.unknownCharset)
            std::cerr << "make_handbook: " << pagePaths[i] << ": unknown character set \""
                      << declaredCharset(m.html) << "\", read as " << page.charset << "\n";
        m.html = page.html;
        if (m.title.empty())
            m.title =
                plainTitle(titleOf(m.html, fs::path(pagePaths[i]).stem().string())).substr(0, 128);
        if (!seenTitles.insert(platform::toAsciiUpper(m.title)).second) ++sharedTitles;
        titles.emplace(pagePaths[i], m.title);
    }
    if (sharedTitles > 0)
        std::cerr << "make_handbook: " << sharedTitles
                  << " pages share their title with an earlier one; links to them open the "
                     "first\n";
    for (size_t i = 0; i < spec.modules.size(); ++i)
        if (!spec.modules[i].html.empty())
            spec.modules[i].html =
                markImagesViewable(linkPagesToModules(spec.modules[i].html, pagePaths[i], titles));
    if (!writeBook(spec, out)) return 1;

    std::vector<std::pair<std::string, std::string>> images;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && isImage(entry.path()) &&
            entry.path().filename().string().size() <= 128)
            images.emplace_back(entry.path().filename().string(), readAll(entry.path()));
    if (!images.empty()) {
        std::sort(images.begin(), images.end());
        fs::path grf = out;
        grf.replace_extension(".GRF");
        if (!writeAll(grf, writeGraphList(images))) {
            std::cerr << "make_handbook: cannot write " << grf << "\n";
            return 1;
        }
        std::cout << grf.string() << ": " << images.size() << " images\n";
    }
    return 0;
}
