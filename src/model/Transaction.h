#pragma once
// TTransaction: one recorded change of one field of one object of an element. Transactions
// are queued on server elements and exchanged with the element server (as their byte form),
// kept in the element file and in XML, and shown in the change log (as their text line).
#include "model/UteqDates.h"
#include "model/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class TTransaction {
public:
    uint32_t sequence = 0;
    TDateTime timeStamp = 0.0;
    int32_t serverFileId = 0;
    std::string userName;
    char command = ' ';
    uint32_t secondId = 0; // the parent or the element, depending on the command
    uint32_t objectId = 0;
    std::string fieldCode = "    "; // four-letter field code
    TValue oldValue;
    TValue newValue;

    // Sequence 0, time stamp now, no user, blank command, identities 0, a blank field code,
    // both values cleared.
    void Clear();
    // Copies every field; the values through TValue::Assign.
    void Assign(const TTransaction& source);

    // The one-line text form: eleven fields, each followed by $AD; a CR anywhere becomes $AE
    // and LF is dropped. Field codes with "UV" at their second and third characters show both
    // values as four-character codes.
    std::string AsText() const;
    // Reads a line written by AsText; false, and the transaction cleared, when it does not.
    bool SetText(std::string_view line);

    // The byte form sent to the element server (before it is scrambled): 43 bytes plus the
    // user name and the two values' data.
    std::string ToBytes() const;
    // Reads the byte form. A payload shorter than its declared lengths, a negative length, or
    // a value size larger than the value's type can hold is refused: false, and the
    // transaction cleared. Bytes after the byte form are ignored.
    bool FromBytes(std::string_view bytes);
    // Why the last FromBytes refused its payload (empty after a success).
    const std::string& lastError() const { return lastError_; }

private:
    std::string lastError_;
};

// The pending and the deferred transactions of an element.
using ATransaction = std::vector<TTransaction>;

// Separator after every field of the text line, and the stand-in for a carriage return.
inline constexpr char kTransactionFieldEnd = '\xAD';
inline constexpr char kTransactionLineBreak = '\xAE';

} // namespace korva
