/*
 * Matches file names against mask lists and splits the filter string that supplies those masks. A
 * list is cut into single masks, each compared with the whole path or the last component by a
 * character matcher that calls itself after a "*". The functions keep no state between calls.
 */
#include "controls/FileMasks.h"

#include <algorithm>

#include "platform/PlainText.h"

namespace korva {

namespace {

// Whether `c` is in the set that starts after "[" at mask[pos]; `pos` moves past "]". False
// with pos = npos when the set is not closed.
bool inSet(char c, std::string_view mask, size_t& pos) {
    bool negate = false;
    if (pos < mask.size() && mask[pos] == '!') {
        negate = true;
        ++pos;
    }
    bool found = false;
    bool first = true;
    // The first character is a member even when it is "]", so "[]a]" holds "]" and "a".
    while (pos < mask.size() && (mask[pos] != ']' || first)) {
        first = false;
        char lo = platform::asciiUpper(mask[pos]);
        char hi = lo;
        // A "-" just before "]" is a plain member: "[a-]" holds "a" and "-". A reversed range such
        // as "[z-a]" holds nothing.
        if (pos + 2 < mask.size() && mask[pos + 1] == '-' && mask[pos + 2] != ']') {
            hi = platform::asciiUpper(mask[pos + 2]);
            pos += 3;
        } else {
            ++pos;
        }
        const char u = platform::asciiUpper(c);
        if (u >= lo && u <= hi) found = true;
    }
    if (pos >= mask.size()) {
        pos = std::string_view::npos;
        return false;
    }
    ++pos; // the "]"
    return found != negate;
}

// Compares name from n with mask from m, and succeeds only when both are used up.
bool matchFrom(std::string_view name, size_t n, std::string_view mask, size_t m) {
    while (m < mask.size()) {
        const char mc = mask[m];
        if (mc == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            // Tries each possible end of the run: for "a.b.c" against "*.c" the first "." fails at
            // "b", the second succeeds.
            for (size_t k = n; k <= name.size(); ++k)
                if (matchFrom(name, k, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (mc == '?') {
            ++n;
            ++m;
        } else if (mc == '[') {
            size_t pos = m + 1;
            if (!inSet(name[n], mask, pos)) return false;
            ++n;
            m = pos;
        } else {
            if (platform::asciiUpper(mc) != platform::asciiUpper(name[n])) return false;
            ++n;
            ++m;
        }
    }
    return n == name.size();
}

bool matchesOne(std::string_view fileName, std::string_view mask) {
    if (mask.find('/') == std::string_view::npos) {
        const size_t slash = fileName.find_last_of('/');
        if (slash != std::string_view::npos) fileName = fileName.substr(slash + 1);
    }
    return matchesMask(fileName, mask);
}

} // namespace

bool matchesMask(std::string_view name, std::string_view mask) {
    return matchFrom(name, 0, mask, 0);
}

bool MatchesMaskList(std::string_view fileName, std::string_view masksIn) {
    // The views below point into this copy, so it must outlive the loop. Commas are replaced
    // inside brackets too: "[a,b]" becomes the masks "[a" and "b]".
    std::string masks(masksIn);
    std::replace(masks.begin(), masks.end(), ',', ';');
    std::string_view rest = masks;
    size_t semi;
    while ((semi = rest.find(';')) != std::string_view::npos) {
        const std::string_view mask = rest.substr(0, semi);
        rest = platform::trimmedView(rest.substr(semi + 1));
        if (matchesOne(fileName, mask)) return true;
    }
    // The last mask has no separator after it; an empty one matches only an empty name.
    return matchesOne(fileName, rest);
}

FileFilter parseFilter(std::string_view filter) {
    FileFilter out;
    size_t bar;
    while ((bar = filter.find('|')) != std::string_view::npos) {
        const std::string_view description = filter.substr(0, bar);
        filter.remove_prefix(bar + 1);
        // Without a further bar, the masks run to the end of the string.
        const size_t next = filter.find('|');
        const std::string_view masks = filter.substr(0, next);
        out.descriptions.emplace_back(description);
        out.masks.emplace_back(masks);
        if (next == std::string_view::npos) {
            filter = {};
            break;
        }
        filter.remove_prefix(next + 1);
    }
    return out;
}

std::string masksForFileType(const FileFilter& filter, size_t index) {
    if (filter.masks.empty()) return "*.*";
    // An index past the end takes the last pair: with two pairs, 5 gives entry 1.
    std::string masks = filter.masks[std::min(index, filter.masks.size() - 1)];
    for (char& c : masks) c = platform::asciiUpper(c);
    return masks;
}

} // namespace korva
