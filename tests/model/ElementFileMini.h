#pragma once
// A small element file put together byte by byte, with knobs that make it older, odd or
// broken. The element: two persons, one milestone, one pending transaction; process risks in
// two categories (category 2 a child of category 1) with two templates holding questions 1-2
// and 3; one product risk with one action; no problems.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Scramble.h"
#include "model/UteqDates.h"
#include "platform/ByteStream.h"

namespace minifile {

constexpr uint32_t kPerson1 = 0x30001;
constexpr uint32_t kPerson2 = 0x30002;
constexpr uint32_t kMilestone = 0x30010;
constexpr uint32_t kCategory1 = 0x30020;
constexpr uint32_t kCategory2 = 0x30021;
constexpr uint32_t kRiskCategory = 0x30022;
constexpr uint32_t kTemplate1 = 0x30030;
constexpr uint32_t kTemplate2 = 0x30031;
constexpr uint32_t kQuestion1 = 0x30040;
constexpr uint32_t kRisk = 0x30050;
constexpr uint32_t kAction = 0x30060;
constexpr uint32_t kLastId = 0x30060;

inline int32_t UpdateDate() {
    return korva::EncodeJulian(2020, 1, 15);
}

struct Layout {
    std::string programId = "KORVA 4";
    uint8_t version = 13;
    uint8_t fileType = 2;
    uint16_t flags = 0;
    int32_t headerLength = 217;
    int32_t personnelCount = 2;
    int32_t milestoneCount = 1;
    int32_t pendingCount = 1;
    int32_t notesLength = -1; // stored length of the element's notes; -1 the true one
    int32_t optionCount = 2;  // of selection definition 0
    uint16_t categoryCount = 2;
    uint16_t itemCount = 2;
    int32_t questionCount = 3;
    int32_t riskQuestionCount = 0;        // question count in the product-risk group header
    std::vector<uint16_t> children = {2}; // of category 1
    std::vector<uint16_t> children2 = {}; // of category 2
    int16_t parent1 = -1;                 // parent of category 1
    int16_t parent2 = 1;                  // parent of category 2
    int16_t next1 = -1;                   // next sibling of category 1
    int16_t next2 = -1;                   // next sibling of category 2
    uint16_t firstItem2 = 2;              // first item of category 2
    int32_t firstQuestion2 = 3;           // first question of template 2
    uint16_t actionCount = 1;             // of the product risk
    uint16_t personIndex = 2;             // versions 8 and 9: the template's initiator, by position
    int16_t historyCount = 2;
    int16_t historyWritten = -1;     // entries actually written; -1 historyCount
    int32_t categoryDataLength = -1; // length field of category 1's data record; -1 the true one
    std::string categoryDataExtra;   // bytes after its field
    std::string dataExtra;           // bytes at the end of every item and question data record
    int32_t riskDataLength = -1;     // 5: the product risk's data record holds weight and level
    std::string trailing;
    int32_t categoryNameLength = -1; // stored length of category 1's name; -1 the true one
    size_t dropLast = 0;             // bytes cut off the end of the file
    std::string marker;              // written first in the properties record when not empty
    std::string storedKey;           // the properties' key field
    uint32_t scrambleKey = 0;
    bool classified = false;
    int32_t definitionCount = 1;
    char serverType = 0; // a server information record with this type when not 0
};

class Writer {
public:
    platform::ByteWriter w;
    size_t Begin() {
        const size_t at = w.position();
        w.u32(0);
        return at;
    }
    void End(size_t at, int32_t storedLength = -1) {
        const auto length = storedLength >= 0 ? static_cast<uint32_t>(storedLength)
                                              : static_cast<uint32_t>(w.position() - at - 4);
        w.patchU32(at, length);
    }
    void Str(std::string_view text) { w.lengthPrefixedString(text); }
};

inline void History(Writer& b, const Layout& s, bool threeWords) {
    b.w.i16(s.historyCount);
    const int16_t written = s.historyWritten >= 0 ? s.historyWritten : s.historyCount;
    for (int16_t i = 0; i < written; ++i) {
        b.w.u16(static_cast<uint16_t>(UpdateDate() - 0x250000 + i));
        b.w.u16(static_cast<uint16_t>(10 + i));
        if (threeWords) b.w.u16(static_cast<uint16_t>(20 + i));
    }
}

inline void Persons(Writer& b, const Layout& s, uint16_t index, uint32_t id) {
    if (s.version <= 9) {
        b.w.u16(index);
    } else {
        b.w.u32(id);
    }
}

// Item data record fields after the level (shared by templates and the product risk).
inline void ItemData(Writer& b, const Layout& s, bool templ, int32_t number) {
    b.w.i32(50);
    b.w.u8('H');
    b.w.u16(3);
    b.w.i16(templ ? 0 : 4);
    for (uint8_t v : {2, 3, 4, 5}) b.w.u8(v);
    for (uint8_t v : {1, 0, 1}) b.w.u8(v);
    b.w.i32(UpdateDate());
    b.w.i32(7);
    History(b, s, templ && s.version >= 12);
    Persons(b, s, s.personIndex, kPerson2);
    Persons(b, s, 1, kPerson1);
    Persons(b, s, 0, 0);
    Persons(b, s, 2, kPerson2);
    b.w.i32(korva::EncodeJulian(2020, 2, 1));
    b.w.i32(korva::EncodeJulian(2020, 3, 1));
    b.w.f32(0.5f);
    b.w.u8(1);
    b.w.i32(korva::EncodeJulian(2020, 6, 1));
    b.w.f32(0.25f);
    b.w.u8(2);
    if (!templ) b.w.u16(s.actionCount);
    b.Str(templ ? "Template notes" : "Risk notes");
    if (templ && s.version == 8) b.Str("Info");
    if (!templ) b.Str("plan.doc");
    for (uint8_t v : {1, 2, 3, 4}) b.w.u8(v);
    b.Str("Adm");
    b.w.i16(4);
    for (uint8_t v : {2, 3, 4, 5}) b.w.u8(v);
    for (int i = 0; i < 8; ++i) b.w.i32(i);
    b.w.i32(number);
    b.w.i32(0);
    b.w.bytes(s.dataExtra);
}

inline void QuestionData(Writer& b, const Layout& s, int32_t n) {
    const size_t at = b.Begin();
    b.w.i16(5);
    b.w.u8(0); // Yes
    b.w.u16(5);
    b.Str("Ref " + std::to_string(n));
    b.Str("ref.pdf");
    b.Str("key words");
    b.w.u16(5);
    Persons(b, s, 1, kPerson1);
    b.Str("Question notes");
    b.w.i32(UpdateDate());
    b.w.i32(9);
    History(b, s, s.version >= 12);
    b.w.u16(0);
    b.w.u8(5);
    b.Str("");
    b.w.u16(0);
    b.w.i32(0);
    b.w.bytes(s.dataExtra);
    b.End(at);
}

inline std::string Body(const Layout& s) {
    Writer b;
    if (s.serverType) {
        const size_t at = b.Begin();
        b.w.u8(static_cast<uint8_t>(s.serverType));
        b.Str("server:7070");
        b.w.i32(3);
        b.w.u8(0);
        b.w.u8(1);
        for (const char* text : {"user", "DOMAIN", "", "plan.k4c", ""}) b.Str(text);
        b.w.i32(0);
        b.w.i32(0);
        b.End(at);
    }
    // Properties
    size_t at = b.Begin();
    if (!s.marker.empty()) b.Str(s.marker);
    const std::string notes = "Element notes \t\r\n ";
    b.w.i32(s.notesLength >= 0 ? s.notesLength : static_cast<int32_t>(notes.size()));
    b.w.bytes(notes);
    b.Str(s.storedKey);
    b.w.u8(1);
    b.Str("Cost\r\n\r\nThird");
    b.w.u8(0xFC);
    b.w.i32(s.pendingCount);
    b.w.i32(0);
    b.w.i32(0);
    b.w.i32(0);
    for (int slot = 0; slot < 8; ++slot) {
        b.Str(slot == 0 ? "Colour" : "");
        b.w.u8(1);
        const int32_t options = slot == 0 ? s.optionCount : 0;
        b.w.i32(options);
        b.Str(slot == 0 ? "Red\r\nBlue" : "");
        for (int32_t k = 0; k < options && k < 4; ++k) b.w.i32(0x41414141 + k);
    }
    b.w.i32(0);
    b.End(at);
    // One pending transaction (whatever the count says).
    at = b.Begin();
    b.w.u32(77);
    b.w.u8('C');
    b.w.u32(100);
    b.w.u32(kTemplate1);
    b.Str("TNAMEXTRA");
    b.w.f64(43500.25);
    b.Str("someone");
    b.w.u8(13);
    b.Str("Old name");
    b.w.u8(13);
    b.Str("New name");
    b.End(at);
    // Milestone
    at = b.Begin();
    b.Str("MS1");
    b.Str("Kick-off");
    b.Str("Start of work");
    b.w.i32(korva::EncodeJulian(2020, 1, 1));
    b.w.u32(kMilestone);
    b.End(at);
    // Group 0 header
    b.w.i32(10);
    b.w.u16(s.categoryCount);
    b.w.u16(2);
    b.w.u16(s.itemCount);
    b.w.i32(s.questionCount);
    b.w.i32(s.categoryNameLength != -1 ? s.categoryNameLength : 4);
    b.w.bytes("Area");
    b.w.u16(20);
    b.w.u16(static_cast<uint16_t>(s.children.size()));
    for (uint16_t child : s.children) b.w.u16(child);
    b.w.i16(s.parent1);
    b.w.i16(-1);
    b.w.i16(s.next1);
    b.w.i16(0);
    b.w.u16(1);
    b.w.u16(1);
    b.w.u32(kCategory1);
    b.Str("Sub-area");
    b.w.u16(500); // out of range: becomes 10
    b.w.u16(static_cast<uint16_t>(s.children2.size()));
    for (uint16_t child : s.children2) b.w.u16(child);
    b.w.i16(s.parent2);
    b.w.i16(-1);
    b.w.i16(s.next2);
    b.w.i16(1);
    b.w.u16(1);
    b.w.u16(s.firstItem2);
    b.w.u32(kCategory2);
    // Template 1 (questions 1 and 2) and template 2 (question 3).
    for (int t = 0; t < 2; ++t) {
        b.Str(t == 0 ? "Template one" : "Template two");
        b.w.u32(t == 0 ? kTemplate1 : kTemplate2);
        b.w.u16(t == 0 ? 2 : 1);
        b.w.i32(t == 0 ? 1 : s.firstQuestion2);
        if (s.version >= 9) b.Str("Info");
        for (int q = 0; q < (t == 0 ? 2 : 1); ++q) {
            b.Str("Will it\r\n\r\nwork?");
            b.Str("Does it work?");
            b.w.u32(kQuestion1 + static_cast<uint32_t>(t * 2 + q));
        }
    }
    // Group 1 header: one category with the product risk.
    b.w.i32(3);
    b.w.u16(1);
    b.w.u16(1);
    b.w.u16(1);
    b.w.i32(s.riskQuestionCount);
    b.Str("Risk area");
    b.w.u16(10);
    b.w.u16(0);
    for (int16_t v : {-1, -1, -1, 0}) b.w.i16(v);
    b.w.u16(1);
    b.w.u16(1);
    b.w.u32(kRiskCategory);
    b.Str("Product risk");
    b.Str("Description");
    b.w.u32(kRisk);
    // Group 2 header: empty.
    b.w.i32(1);
    b.w.u16(0);
    b.w.u16(0);
    b.w.u16(0);
    b.w.i32(0);
    // Persons
    for (int p = 0; p < 2; ++p) {
        at = b.Begin();
        for (const char* text :
             {"Name", "Phone", "Fax", "mail@example.org", "A1", "A2", "A3", "Other"}) {
            b.Str(text);
        }
        b.w.u8(0);
        b.w.u32(p == 0 ? kPerson1 : kPerson2);
        b.Str("");
        b.Str(p == 0 ? "user1" : "user2");
        b.w.u8(0);
        b.End(at);
    }
    // Group 0 data
    for (int g = 0; g < 3; ++g) {
        at = b.Begin();
        b.w.i32(0);
        b.w.u8(1);
        for (int i = 0; i < 10; ++i) b.w.i16(static_cast<int16_t>(i));
        b.w.i32(g == 0 ? 2 : (g == 1 ? 1 : 0));
        b.End(at);
        if (g == 0) {
            for (int c = 0; c < 2; ++c) {
                at = b.Begin();
                if (c != 0 || s.categoryDataLength != 0) b.w.u8(1);
                if (c == 0) b.w.bytes(s.categoryDataExtra);
                b.End(at, c == 0 ? s.categoryDataLength : -1);
            }
            at = b.Begin();
            ItemData(b, s, true, 1);
            b.End(at);
            QuestionData(b, s, 1);
            QuestionData(b, s, 2);
            at = b.Begin();
            ItemData(b, s, true, 2);
            b.End(at);
            QuestionData(b, s, 3);
        } else if (g == 1) {
            at = b.Begin();
            b.w.u8(0);
            b.End(at);
            at = b.Begin();
            if (s.riskDataLength == 5) {
                b.w.i32(50); // weight and level only
                b.w.u8('H');
            } else {
                ItemData(b, s, false, 1);
            }
            b.End(at, s.riskDataLength);
            // The action, when the record still holds the count.
            if (s.riskDataLength < 0 || s.riskDataLength > 40) {
                at = b.Begin();
                b.Str("Do it");
                for (int i = 0; i < 4; ++i) b.w.i32(i == 0 ? korva::EncodeJulian(2020, 9, 1) : 0);
                b.w.i16(0);
                b.w.i16(2);
                for (uint8_t v : {1, 1, 1, 1}) b.w.u8(v);
                b.w.u32(kAction);
                b.Str("Details");
                b.End(at);
            }
        }
    }
    if (s.classified) {
        at = b.Begin();
        b.w.u8('O');
        b.w.u8(0x40);
        b.Str("Officer");
        b.Str("Never");
        b.w.u16(0);
        b.Str("(U)");
        b.Str("UNCLASSIFIED");
        b.w.i32(s.definitionCount);
        b.w.i32(0x20202055);
        b.End(at);
    }
    b.w.bytes(s.trailing);
    return b.w.take();
}

inline std::string Image(const Layout& s) {
    std::string header(217, '\0');
    header[0] = static_cast<char>(s.programId.size());
    header.replace(1, s.programId.size(), s.programId);
    header[31] = static_cast<char>(s.version);
    header[32] = static_cast<char>(s.fileType);
    const std::string name = "Mini element";
    header[46] = static_cast<char>(name.size());
    header.replace(47, name.size(), name);
    auto put = [&header](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(123, static_cast<uint32_t>(s.personnelCount));
    put(127, static_cast<uint32_t>(s.milestoneCount));
    put(131, 0); // file key 0: a clear body
    header[135] = static_cast<char>(s.flags & 0xFF);
    header[136] = static_cast<char>(s.flags >> 8);
    put(145, kLastId);
    put(149, static_cast<uint32_t>(s.headerLength));
    std::string body = Body(s);
    korva::ScrambleBytes(s.scrambleKey, 217, body.data(), body.size());
    std::string image = header + body;
    image.resize(image.size() - std::min(s.dropLast, image.size()));
    return image;
}

} // namespace minifile
