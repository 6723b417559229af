#pragma once
// Speed reading: a module page with the less important sentences of its paragraphs and list
// items removed. Mode 1 (speed) keeps each paragraph's first sentence and every sentence with
// a sign of importance; mode 2 (super speed) keeps only sentences with a number or a word of
// the word list's first section, and drops images.
#include "platform/NativePath.h"

#include <string>
#include <string_view>
#include <vector>

namespace reader {

// The speed-read word list: entries of the word file, "---" between its first section and the
// rest, then the end marker "***" and, while the reader adds them, the current search words.
using SpeedWordList = std::vector<std::string>;

inline constexpr const char* kSpeedWordsEnd = "***";
inline constexpr const char* kSpeedWordsSection = "---";

// The list from the bytes of a word file: ";" lines skipped, "-" lines become "---", lines cut
// to 255 characters; the end marker appended.
SpeedWordList parseSpeedReadWords(std::string_view fileBytes);
// The list from a word file; empty (without the marker) when the file cannot be read.
SpeedWordList LoadSpeedReadWords(const platform::NativePath& fileName);
// Removes every entry after "***"; nothing without the marker.
void CutSpeedReadWords(SpeedWordList& words);

// Reduces the whole page (head and body) in place; mode 1 speed, 2 super speed.
void ReduceForSpeedRead(const SpeedWordList& words, int mode, std::string& html);

// Moves everything before the body tag into `head`; without a body tag, or with one at the
// very start, `head` is empty and the page unchanged.
void splitSpeedReadHead(std::string& html, std::string& head);
// The plain text of a page: head, tags and comments removed.
void StripHtmlTags(std::string& html);

// The share of the plain text removed, in whole percent: 100 - round(100 x after / before).
// 0 when the page had no plain text.
int speedReadReduction(size_t plainBefore, size_t plainAfter);

} // namespace reader
