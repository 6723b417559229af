#pragma once
// The layout of previous-generation element files ("KORVA 3", versions 4 to 7), shared by
// the converter and the fixture writer of the tests.
//
// A file is a clear header of kHeaderLength bytes; everything from there on is scrambled under
// the file's key (ScrambleBytes, positions counted from the start of the file). Records are
// found through tables of int32 file positions; longer texts are chains of blocks, each of
// `blockSize` text bytes followed by the int32 position of the next block (0 or less ends the
// chain). Short strings are a length byte followed by their capacity in bytes. Numbers are
// little-endian; real48 is a 6-byte float (exponent byte biased by 129, then a 39-bit
// mantissa with the sign in the top bit of the last byte).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korva::previous_file {

inline constexpr std::string_view kProgramId = "KORVA 3";
inline constexpr uint8_t kOldestVersion = 4;
inline constexpr uint8_t kNewestVersion = 7;
inline constexpr uint8_t kFileType = 2;

// ---- Header (clear) ----
inline constexpr int32_t kHeaderLength = 205;
inline constexpr size_t kProgramIdOffset = 0;        // string[30]
inline constexpr size_t kVersionOffset = 31;         // uint8
inline constexpr size_t kFileTypeOffset = 32;        // uint8
inline constexpr size_t kNameOffset = 46;            // string[64]
inline constexpr size_t kPersonnelCountOffset = 97;  // uint16
inline constexpr size_t kPersonnelTableOffset = 99;  // int32
inline constexpr size_t kCategoryCountOffset = 103;  // uint16
inline constexpr size_t kCategoryTableOffset = 105;  // int32
inline constexpr size_t kTemplateCountOffset = 109;  // uint16
inline constexpr size_t kTemplateTableOffset = 111;  // int32
inline constexpr size_t kMilestoneDatesOffset = 119; // 4 x int32
inline constexpr size_t kKeyOffset = 135;            // uint32: scramble key, or key block position
inline constexpr size_t kFlagsOffset = 139;          // uint8
inline constexpr size_t kBlockSizeOffset = 140;      // uint16 (not read in version 4)
inline constexpr size_t kNotesPositionOffset = 158;  // int32
inline constexpr size_t kNotesLengthOffset = 162;    // uint16
inline constexpr size_t kMilestoneTextOffset = 164;  // int32, 0 none
inline constexpr uint8_t kFlagSecured = 0x02;
inline constexpr uint8_t kFlagNotifyNotes = 0x04;
inline constexpr size_t kKeyBlockSize = 129; // string[128]
inline constexpr int32_t kVersion4BlockSize = 512;
inline constexpr size_t kNameCapacity = 64;

// ---- Category record ----
inline constexpr size_t kCategorySize = 40;
inline constexpr size_t kCategoryNameOffset = 0; // string[32]
inline constexpr size_t kCategoryNameCapacity = 32;
inline constexpr size_t kCategoryNumberOffset = 33;
inline constexpr size_t kCategoryWeightOffset = 34;
inline constexpr size_t kCategoryItemCountOffset = 35;
inline constexpr size_t kCategoryFirstItemOffset = 37;

// ---- Template record ----
constexpr size_t TemplateSize(uint8_t version) {
    return version >= 7 ? 116 : 109;
}
inline constexpr size_t kTemplateNameOffset = 0; // string[46]
inline constexpr size_t kTemplateNameCapacity = 46;
inline constexpr size_t kTemplateInitializeOffset = 47;
inline constexpr size_t kTemplateWeightOffset = 50;
inline constexpr size_t kTemplateMonitorOffset = 51;
inline constexpr size_t kTemplateApproveOffset = 53;
inline constexpr size_t kTemplateLevelOffset = 55;
inline constexpr size_t kTemplateLastUpdateOffset = 60;
inline constexpr size_t kTemplateBegActivityOffset = 64;
inline constexpr size_t kTemplateStartDateOffset = 68;
inline constexpr size_t kTemplateBeginPctOffset = 72; // real48
inline constexpr size_t kTemplateBeginMsOffset = 78;
inline constexpr size_t kTemplateCostOffset = 79; // impacts on a doubled scale
inline constexpr size_t kTemplateSchdOffset = 83;
inline constexpr size_t kTemplatePerfOffset = 87;
inline constexpr size_t kTemplateAffectsOffset = 91; // cost, schedule, performance
inline constexpr size_t kTemplateInfoLengthOffset = 94;
inline constexpr size_t kTemplateNotesLengthOffset = 96;
inline constexpr size_t kTemplateChainOffset = 98;
inline constexpr size_t kTemplateQuestionCountOffset = 102;
inline constexpr size_t kTemplateFirstQuestionOffset = 104;
inline constexpr size_t kTemplatePresenceOffset = 109; // version 7: 7 bytes
inline constexpr size_t kPresenceBytes = 7;

// ---- Question record ----
// Version 4 has no perform field: its last-update date follows the chain position directly.
constexpr size_t QuestionSize(uint8_t version) {
    return version >= 5 ? 1177 : 1175;
}
inline constexpr size_t kQuestionFutureOffset = 0; // string[255]
inline constexpr size_t kQuestionCurrentOffset = 256;
inline constexpr size_t kQuestionCompliantOffset = 512; // int16
inline constexpr size_t kQuestionAnswerOffset = 514;
inline constexpr size_t kQuestionMaxWeightOffset = 515; // int16
inline constexpr size_t kQuestionPlaceholderSize = 5;   // compliant, answer, maximum weight
inline constexpr size_t kQuestionRefFileOffset = 517;   // string[255]
inline constexpr size_t kQuestionKeywordOffsets[3] = {773, 902, 1031};
inline constexpr size_t kQuestionKeywordCapacities[3] = {128, 128, 126};
inline constexpr size_t kQuestionSecondWeightOffset = 1158; // int16
inline constexpr size_t kQuestionNotesLengthOffset = 1160;
inline constexpr size_t kQuestionActionCountOffset = 1162;
inline constexpr size_t kQuestionChainOffset = 1163;
inline constexpr size_t kQuestionPerformOffset = 1171; // versions 5 to 7
constexpr size_t questionLastUpdateOffset(uint8_t version) {
    return version >= 5 ? 1173 : 1171;
}
inline constexpr size_t kShortStringCapacity = 255;
// Each question whose chain position is 0 takes the next running position, this far apart.
inline constexpr int32_t kRunningChainStep = 516;
// The separator of reference and notes in a question's chain.
inline constexpr std::string_view kReferenceSeparator = "\r\n``";

// ---- Action record ----
constexpr size_t ActionSize(uint8_t version) {
    return version >= 5 ? 139 : 137;
}
inline constexpr size_t kActionTextOffset = 0; // string[128]
inline constexpr size_t kActionTextCapacity = 128;
inline constexpr size_t kActionDueOffset = 129;
inline constexpr size_t kActionCompletedOffset = 133;
inline constexpr size_t kActionDescLengthOffset = 137; // versions 5 to 7

// ---- Personnel record ----
inline constexpr size_t kPersonSize = 556;
struct PersonField {
    size_t offset;
    size_t capacity;
};
inline constexpr PersonField kPersonName{0, 32};
inline constexpr PersonField kPersonPhone{33, 20};
inline constexpr PersonField kPersonFax{54, 20};
inline constexpr PersonField kPersonEmail{75, 255};
inline constexpr PersonField kPersonAddress1{331, 60};
inline constexpr PersonField kPersonAddress2{392, 60};
inline constexpr PersonField kPersonAddress3{453, 60};
inline constexpr PersonField kPersonOther{514, 40};
inline constexpr size_t kPersonNameTypeOffset = 555;

} // namespace korva::previous_file
