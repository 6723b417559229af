#pragma once
// The geometry and fixed texts of the password box. The box is laid out in dialog units of
// its font, so it grows with the font: X is the average character width (the width of the 52
// letters "A".."Z" "a".."z" in one line, divided by 52), Y the height of that line. Every
// position is a multiple of X / 4 or Y / 8, rounded to the nearest pixel.
#include <cstdint>
#include <string_view>

namespace korva {

// The letters whose width gives the average character width.
inline constexpr std::string_view kDialogUnitSample =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The most characters the edit field takes.
inline constexpr int32_t kPasswordQueryMaxLength = 255;

inline constexpr std::string_view kPasswordQueryOkText = "&Ok";
inline constexpr std::string_view kPasswordQueryCancelText = "&Cancel";
// Every typed character is shown as this one.
inline constexpr char kPasswordQueryMaskChar = '*';

struct TPasswordQueryRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0; // 0: the widget's own height
};

struct TPasswordQueryLayout {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    TPasswordQueryRect label; // left and top only; the label is sized to its text
    TPasswordQueryRect edit;  // left, top and width; the field keeps its own height
    TPasswordQueryRect okButton;
    TPasswordQueryRect cancelButton;
};

// Average character width of a font whose sample line is `sampleWidth` pixels wide.
int32_t AverageCharWidth(int32_t sampleWidth);

// The layout for a font with average character width `charWidth` and line height
// `lineHeight`.
TPasswordQueryLayout computePasswordQueryLayout(int32_t charWidth, int32_t lineHeight);

} // namespace korva
