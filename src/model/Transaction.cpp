/*
 * Holds one recorded change and converts it to and from a text line and a byte form. AsText and
 * SetText are one pair, ToBytes and FromBytes the other; the writer fixes the field order its
 * reader expects, so both halves of a pair have to change together. Both readers fill a separate
 * transaction and hand it over through Assign once the input is accepted. On refusal they call
 * Clear, so the object is not left half read; FromBytes also keeps the reason in lastError_.
 */
#include "model/Transaction.h"

#include "model/UteqText.h"
#include "platform/ByteStream.h"
#include "platform/PlainText.h"
#include "platform/ValueDateTime.h"

#include <optional>
#include <vector>

namespace korva {

namespace {

// A number right-aligned in six characters; a longer one keeps only its last six.
std::string sixWide(const std::string& digits) {
    if (digits.size() >= 6) return digits.substr(digits.size() - 6);
    return std::string(6 - digits.size(), ' ') + digits;
}

// A decimal number, or hexadecimal after "$", with blanks around it allowed.
std::optional<int64_t> parseNumber(std::string_view text) {
    text = platform::trimmedView(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const bool hex = !text.empty() && text.front() == '$';
    if (hex) text.remove_prefix(1);
    // The digit limit keeps the sum far inside int64_t: at most 9999999999 in decimal or $FFFFFFFF
    // in hexadecimal. Callers check their own narrower range. A bare "-" or "$" is empty by now
    // and refused.
    if (text.empty() || text.size() > (hex ? 8u : 10u)) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
    }
    return negative ? -value : value;
}

// The length test comes first because substr throws when its start lies past the end of the text.
bool usesSelectionCodes(std::string_view fieldCode) {
    return fieldCode.size() >= 3 && fieldCode.substr(1, 2) == "UV";
}

void writeValue(platform::ByteWriter& out, const TValue& value) {
    // The size follows from the type, and for texts from the text's length; readValue relies on
    // exactly this many bytes following.
    const int32_t size = TValue::sizeOfType(value.valueType, value.text.size());
    out.u8(value.valueType);
    out.i32(size);
    const uint8_t* data = value.DataPointer();
    const size_t available = data ? value.dataCapacity() : 0;
    const size_t count = static_cast<size_t>(size);
    out.bytes(std::string_view(reinterpret_cast<const char*>(data),
                               count <= available ? count : available));
    // Makes up the bytes the value cannot supply, so that the declared size still matches and the
    // next field starts where the reader looks for it.
    if (count > available) out.fill(count - available);
}

// False comes in two forms: with `error` set for a refused size, or with `error` empty when the
// reader itself ran short. The caller has to check both.
bool readValue(platform::ByteReader& in, TValue& value, std::string& error) {
    const uint8_t type = in.u8();
    const int32_t size = in.i32();
    if (!in.ok()) return false;
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (size < 0 || static_cast<size_t>(size) > in.remaining()) {
        error = "value size " + std::to_string(size) + " exceeds the payload";
        return false;
    }
    value.Clear();
    value.SetValueType(type);
    const std::string_view data = in.view(static_cast<size_t>(size));
    // Texts leave here because their length is not bound by the fixed capacity checked below.
    if (type == vtString) {
        value.SetString(data);
        return true;
    }
    if (data.size() > value.dataCapacity()) {
        error = "value of type " + std::to_string(type) + " with " + std::to_string(size) +
                " data bytes";
        return false;
    }
    if (!data.empty()) std::copy(data.begin(), data.end(), value.DataPointer());
    // Bytes past the type's own size stay zero, so that equal values compare equal.
    const int32_t ownSize = TValue::sizeOfType(type, 0);
    // Applies only while the data lies in `raw`. For a type of 4 bytes, the bytes from index 4 on
    // are zeroed, even if the payload declared more than 4.
    if (value.DataPointer() == value.raw.data() && ownSize > 0)
        for (size_t i = static_cast<size_t>(ownSize); i < value.raw.size(); ++i) value.raw[i] = 0;
    return true;
}

} // namespace

void TTransaction::Clear() {
    sequence = 0;
    timeStamp = dateTimeNow();
    serverFileId = 0;
    userName.clear();
    command = ' ';
    secondId = 0;
    objectId = 0;
    fieldCode = "    ";
    oldValue.Clear();
    newValue.Clear();
}

// lastError_ is not copied: it belongs to the object that did the reading, not to the change.
void TTransaction::Assign(const TTransaction& source) {
    if (&source == this) return;
    sequence = source.sequence;
    timeStamp = source.timeStamp;
    serverFileId = source.serverFileId;
    userName = source.userName;
    command = source.command;
    secondId = source.secondId;
    objectId = source.objectId;
    fieldCode = source.fieldCode;
    oldValue.Assign(source.oldValue);
    newValue.Assign(source.newValue);
}

std::string TTransaction::AsText() const {
    // Options of a user-defined selection are stored as four-character codes: show them as
    // such. The transaction itself keeps its types.
    TValue shownOld;
    TValue shownNew;
    shownOld.Assign(oldValue);
    shownNew.Assign(newValue);
    if (usesSelectionCodes(fieldCode)) {
        shownOld.SetValueType(vtCode);
        shownNew.SetValueType(vtCode);
    }

    std::string line;
    auto field = [&line](std::string_view text) {
        line.append(text);
        line.push_back(kTransactionFieldEnd);
    };
    field(sixWide(std::to_string(sequence)));
    field(sixWide(std::to_string(serverFileId)));
    field(std::string(1, command));
    field("$" + LongToHex(secondId));
    field("$" + LongToHex(objectId));
    field(fieldCode);
    field(dateTimeToFixedText(timeStamp));
    field(PadToWidth(userName, 32));
    // One type code serves both values, and SetText reads both texts with it. For a selection
    // field this is vtCode, not the type stored in the transaction.
    field("$" + ByteToHex(shownNew.valueType));
    field(shownOld.AsText());
    field(shownNew.AsText());

    std::string result;
    result.reserve(line.size());
    // Runs over the joined line, so breaks in the user name are covered as well as those in the
    // values. CR LF shrinks to one $AE, which SetText widens to CR LF again; a lone CR therefore
    // also comes back as CR LF.
    for (char c : line) {
        if (c == '\r')
            result.push_back(kTransactionLineBreak);
        else if (c != '\n')
            result.push_back(c);
    }
    return result;
}

bool TTransaction::SetText(std::string_view input) {
    std::string text;
    text.reserve(input.size() + 8);
    for (char c : input) {
        if (c == kTransactionLineBreak)
            text.append("\r\n");
        else
            text.push_back(c);
    }
    // The fields are views into `text`, which must stay unchanged from here on.
    std::vector<std::string_view> fields;
    std::string_view rest = text;
    // Stops after eleven fields and ignores what follows. A line without the separator after its
    // last value yields only ten and is refused.
    while (fields.size() < 11) {
        const size_t end = rest.find(kTransactionFieldEnd);
        if (end == std::string_view::npos) break;
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }

    TTransaction parsed;
    bool ok = fields.size() == 11;
    // A bad number clears `ok` and yields 0 instead of returning early; the single test after the
    // last field then decides about the whole line.
    auto number = [&ok](std::string_view field, int64_t low, int64_t high) -> int64_t {
        const auto value = parseNumber(field);
        if (!value || *value < low || *value > high) {
            ok = false;
            return 0;
        }
        return *value;
    };
    if (ok) {
        parsed.sequence = static_cast<uint32_t>(number(fields[0], 0, UINT32_MAX));
        parsed.serverFileId = static_cast<int32_t>(number(fields[1], INT32_MIN, INT32_MAX));
        parsed.command = fields[2].empty() ? ' ' : fields[2].front();
        parsed.secondId = static_cast<uint32_t>(number(fields[3], 0, UINT32_MAX));
        parsed.objectId = static_cast<uint32_t>(number(fields[4], 0, UINT32_MAX));
        parsed.fieldCode = std::string(fields[5].substr(0, 4));
        const auto stamp = fixedTextToDateTime(fields[6]);
        if (stamp)
            parsed.timeStamp = *stamp;
        else
            ok = false;
        // Removes the blanks with which AsText pads the name to 32 characters.
        parsed.userName = std::string(platform::trimmedView(fields[7]));
        const auto type = static_cast<TValueType>(number(fields[8], 0, 255));
        parsed.oldValue.SetText(fields[9], type);
        parsed.newValue.SetText(fields[10], type);
    }
    if (!ok) {
        Clear();
        return false;
    }
    Assign(parsed);
    return true;
}

std::string TTransaction::ToBytes() const {
    std::string bytes;
    // The 43 fixed bytes are 33 for the header (4 + 8 + 4 + 4 + 1 + 4 + 4 + 4, the fourth being
    // the name's length) and 5 for type and size of each value. This only reserves memory; the
    // string can still grow.
    bytes.reserve(43 + userName.size() + oldValue.text.size() + newValue.text.size());
    platform::ByteWriter out(bytes);
    out.u32(sequence);
    out.f64(timeStamp);
    out.i32(serverFileId);
    out.lengthPrefixedString(userName);
    out.u8(static_cast<uint8_t>(command));
    out.u32(secondId);
    out.u32(objectId);
    // Always four characters; a shorter code is filled with blanks.
    out.bytes(PadToWidth(fieldCode, 4));
    writeValue(out, oldValue);
    writeValue(out, newValue);
    out.finish();
    return bytes;
}

bool TTransaction::FromBytes(std::string_view bytes) {
    lastError_.clear();
    platform::ByteReader in(bytes);
    TTransaction parsed;
    std::string error;
    parsed.sequence = in.u32();
    parsed.timeStamp = in.f64();
    parsed.serverFileId = in.i32();
    const int32_t nameLength = in.i32();
    // Checked before the name is taken, since the length is converted to an unsigned size there.
    if (in.ok() && (nameLength < 0 || static_cast<size_t>(nameLength) > in.remaining()))
        error = "user name length " + std::to_string(nameLength) + " exceeds the payload";
    if (error.empty()) {
        parsed.userName = in.bytes(static_cast<size_t>(nameLength));
        parsed.command = static_cast<char>(in.u8());
        parsed.secondId = in.u32();
        parsed.objectId = in.u32();
        parsed.fieldCode = PadToWidth(in.view(4), 4);
        // The second value is read only after the first succeeded, because its start depends on
        // the first one's size.
        if (in.ok() && readValue(in, parsed.oldValue, error)) readValue(in, parsed.newValue, error);
    }
    // Catches a payload that simply ended early, where no size check has set a message.
    if (error.empty() && !in.ok()) error = in.error();
    if (!error.empty()) {
        Clear();
        lastError_ = "Transaction block too short or damaged: " + error;
        return false;
    }
    Assign(parsed);
    return true;
}

} // namespace korva
