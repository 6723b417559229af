// The records at the start of the body, server information and properties, and the security
// key dialogue that reads them again under each key tried.
#include "model/ElementFileRecords.h"

#include "model/ElementFileKey.h"
#include "model/ItemCaptions.h"
#include "model/Scramble.h"

#include <cstring>
#include <memory>
#include <optional>

namespace korva {

namespace element_file {

// An unknown server type is only noted, and reading goes on. The notes go to the caller's list, so
// that readPrelude can discard them when the key turns out to be wrong.
void readServerInfo(RecordReader& r, TSvrInfo& info, std::vector<std::string>& messages) {
    info.serverType = r.Char();
    if (info.serverType != 'F' && info.serverType != 'T') {
        messages.push_back(std::string("Invalid serverType!  [") + info.serverType + "]");
    }
    r.Str(info.svrConnection);
    info.svrNumber = r.I32();
    info.svrFlag1 = r.U8();
    info.svrFlag2 = r.U8();
    r.Str(info.serverUser);
    r.Str(info.svrText1);
    r.Str(info.svrText2);
    r.Str(info.serverFileName);
    r.Str(info.svrText3);
    // The size of svrSpare decides how many integers are read here and written by writeServerInfo,
    // so changing it changes the file format.
    for (int32_t& value : info.svrSpare) value = r.I32();
    r.Tail(info.bytes);
}

void writeServerInfo(BodyWriter& w, const TSvrInfo& info) {
    if (info.serverType != 'F' && info.serverType != 'T') {
        w.report.messages.push_back(std::string("Invalid serverType!  [") + info.serverType + "]");
    }
    const size_t at = w.beginRecord();
    w.out.u8(static_cast<uint8_t>(info.serverType));
    w.Str(info.svrConnection);
    w.out.i32(info.svrNumber);
    w.out.u8(info.svrFlag1);
    w.out.u8(info.svrFlag2);
    w.Str(info.serverUser);
    w.Str(info.svrText1);
    w.Str(info.svrText2);
    w.Str(info.serverFileName);
    w.Str(info.svrText3);
    for (int32_t value : info.svrSpare) w.out.i32(value);
    w.Bytes(info.bytes);
    w.endRecord(at);
}

// Expects the security marker of a secured file to have been taken off the record already. A null
// `storedKey` means the key field is read, to keep the position right, and then dropped.
void readPropertiesFields(RecordReader& r, TElement& element, std::string* storedKey) {
    r.Str(element.notes);
    std::string key = r.Str();
    if (storedKey) *storedKey = std::move(key);
    element.expanded = r.U8();
    r.Str(element.udfNames);
    element.udfActive = r.U8();
    element.pendingCount = r.I32();
    element.serverFileId = r.I32();
    element.lastServerTx = r.I32();
    element.serverValue = r.I32();
    for (int32_t slot = 0; slot < kUserVarDefCount; ++slot) {
        TUserVarDef& definition = element.userVarDefs[static_cast<size_t>(slot)];
        definition = TUserVarDef{};
        r.Str(definition.name);
        if (definition.name.empty()) {
            // An unnamed selection gets a letter from its slot: slot 0 becomes "User Select (A)",
            // slot 2 "User Select (C)".
            definition.name = std::string("User Select (") + char('A' + slot) + ")";
        }
        definition.active = r.U8() != 0;
        const int32_t options = r.I32();
        r.Str(definition.optionTexts);
        // The count is checked before it sizes the vector, so a damaged or negative number is not
        // used for the allocation.
        r.Fields().checkCount(options, kCountedEntryFloor, "selection option count");
        definition.optionCount = options;
        definition.optionCodes.resize(static_cast<size_t>(options));
        for (int32_t& code : definition.optionCodes) code = r.I32();
        // A selection without options cannot be active, whatever its stored flag says.
        if (definition.optionCount == 0) definition.active = false;
    }
    element.maxActionCount = r.I32();
    r.Tail(element.propertyBytes);
}

// Limits the count to the entries held: a count of 7 with 4 entries gives 4, a negative one gives
// 0.
int32_t pendingCountWritten(const TElement& element) {
    return std::clamp(element.pendingCount, 0, static_cast<int32_t>(element.pending.size()));
}

// An empty `keyVerifier` writes an unsecured record: the marker is left out, but the key field is
// still written as an empty string so that the later fields keep their places.
void writeProperties(BodyWriter& w, const std::string& keyVerifier) {
    const TElement& e = w.element;
    const bool server = IsServerElement(e);
    const bool plain = e.fileType == kFileTypeElement && !server;
    const size_t at = w.beginRecord();
    if (!keyVerifier.empty()) w.Str(kSecurityMarker);
    w.Str(e.notes);
    w.Str(keyVerifier);
    w.out.u8(e.expanded);
    w.Str(e.udfNames);
    w.out.u8(e.udfActive);
    w.out.i32(pendingCountWritten(e));
    // A server element keeps all three server values and a plain element file gets zeros. Other
    // file types keep serverFileId and serverValue but not lastServerTx.
    w.out.i32(plain ? 0 : e.serverFileId);
    w.out.i32(server ? e.lastServerTx : 0);
    w.out.i32(plain ? 0 : e.serverValue);
    for (const TUserVarDef& definition : e.userVarDefs) {
        // The count written is the codes written: a count beyond the codes held would make
        // up options (and a damaged count millions of them).
        const int32_t options = std::clamp(definition.optionCount, 0,
                                           static_cast<int32_t>(definition.optionCodes.size()));
        w.Str(definition.name);
        w.out.u8(definition.active ? 1 : 0);
        w.out.i32(options);
        w.Str(definition.optionTexts);
        for (int32_t i = 0; i < options; ++i)
            w.out.i32(definition.optionCodes[static_cast<size_t>(i)]);
    }
    w.out.i32(e.maxActionCount);
    w.Bytes(e.propertyBytes);
    w.endRecord(at);
}

} // namespace element_file

using namespace element_file;

void TElementFileReader::useScrambleKey(TElement& element, uint32_t key) {
    element.scrambleKey = key;
    // With the key unchanged, the part already unscrambled stays as it is; applying the keystream
    // to it again would scramble it.
    if (headerLength_ <= 0 || (haveClear_ && clearKey_ == key)) return;
    // The keystream is its own inverse: what the previous key unscrambled goes back to the bytes
    // as stored. The reads unscramble the body under the new key as they reach it.
    if (haveClear_) {
        ScrambleBytes(clearKey_, static_cast<uint32_t>(headerLength_),
                      scrambledData() + headerLength_, clearEnd_);
    }
    clearKey_ = key;
    // From here the whole body counts as scrambled, so reading under the new key starts again from
    // the first body byte.
    clearEnd_ = 0;
    haveClear_ = true;
}

// Works in two stages. Up to the marker check the records go into locals, so a wrong key leaves
// the element's server information and properties alone; after it, the fields are written straight
// into the element. Each call starts again at the end of the header, which lets tryKey repeat it
// for one key after another.
TPropertiesRead TElementFileReader::readPrelude(TElement& element) {
    messages_.clear();
    error_.clear();
    propertiesRead_ = false;
    // The file's own key serves only until another has been set; a key chosen by tryKey stays in
    // force.
    if (!haveClear_) useScrambleKey(element, element.fileKey);
    BodyUnscrambling body{scrambledData() + headerLength_,
                          scrambled().size() - static_cast<size_t>(headerLength_), clearKey_,
                          static_cast<uint32_t>(headerLength_), clearEnd_};
    attachSource(body);
    FieldReader in(body, static_cast<size_t>(headerLength_));

    std::unique_ptr<TSvrInfo> server;
    std::vector<std::string> serverMessages;
    // Held in an optional because the record is opened in the first try block, read further in the
    // second and closed by hand before the position is taken.
    std::optional<RecordReader> record;
    try {
        if (serverInfo_) {
            server = std::make_unique<TSvrInfo>();
            RecordReader r(in, "the server information record");
            readServerInfo(r, *server, serverMessages);
        }
        record.emplace(in, "the properties record");
        if (secured_) {
            const std::string marker = record->Str();
            // The marker is the first string of a secured record, so a readable record without it
            // still means a wrong key.
            if (marker != kSecurityMarker) return TPropertiesRead::WrongKey;
        }
    } catch (const FileCutShort& cut) {
        error_ = cut.what();
        return TPropertiesRead::Failed;
    } catch (const FileDamaged& damage) {
        // Under a wrong key the records are noise; only an unsecured file is damaged here.
        if (secured_) return TPropertiesRead::WrongKey;
        error_ = std::string("The element file is damaged: ") + damage.what();
        return TPropertiesRead::Failed;
    }

    if (server) {
        element.svrInfo = std::move(server);
        element.flags &= static_cast<uint16_t>(~kElementFlagServerInfo);
        element.openMode = kOpenModeServer;
        messages_ = std::move(serverMessages);
    }
    // The key stays empty after this read; tryKey fills it in once the candidate has been
    // confirmed.
    element.securityKey.clear();
    storedKey_.clear();
    try {
        // The key field of an unsecured file cannot have been confirmed by anyone: dropped.
        readPropertiesFields(*record, element, secured_ ? &storedKey_ : nullptr);
    } catch (const FileCutShort& cut) {
        error_ = cut.what();
        return TPropertiesRead::Failed;
    } catch (const FileDamaged&) {
        // A damaged properties record costs its texts, not the element: reading goes on from
        // where it stopped.
        element.notes.clear();
        element.securityKey.clear();
        storedKey_.clear();
        element.expanded = 0;
        element.propertyBytes.clear();
        // No selection may claim more options than it holds codes for.
        for (TUserVarDef& definition : element.userVarDefs) {
            definition.optionCount = static_cast<int32_t>(definition.optionCodes.size());
        }
    }
    element.flags &= static_cast<uint16_t>(~kElementFlagPropertiesRead);
    element.notesViewed = (element.flags & kElementFlagNotifyNotes) ? 0 : 1;
    NormalizeUdfNames(element.udfNames);
    // Zero stands for "not set" and is replaced by the default.
    if (element.maxActionCount == 0) element.maxActionCount = kDefaultMaxActionCount;
    record.reset(); // the properties record hands its position back
    // Taken only after the reset above, since the position counts once the record has handed it
    // back.
    bodyPosition_ = in.Position();
    propertiesRead_ = true;
    return TPropertiesRead::Applied;
}

TPropertiesRead TElementFileReader::readProperties(TElement& element) {
    return readPrelude(element);
}

// A candidate has to pass two tests: the scrambling key computed from it must make the prelude
// readable, marker included, and the stored verifier or plain key must then match it.
bool TElementFileReader::tryKey(TElement& element, std::string_view candidate) {
    // Cut before both tests, so that the scrambling key, the comparison and the key kept in the
    // element all use the same text.
    if (candidate.size() > kSecurityKeyCapacity)
        candidate = candidate.substr(0, kSecurityKeyCapacity);
    if (candidate.empty()) return false;
    useScrambleKey(element, crc32Register(candidate));
    if (readPrelude(element) != TPropertiesRead::Applied) {
        propertiesRead_ = false;
        return false;
    }
    // Different keys can share a 32-bit CRC, so a readable prelude alone does not prove the key.
    // If the properties record was damaged, storedKey_ is empty and no candidate matches.
    const bool right = securityKeyMatches(storedKey_, candidate);
    if (right) {
        element.securityKey.assign(candidate);
        // Cleared first, because the copy covers only the key's own length: "abc" over an earlier
        // "secret" would otherwise leave "abcret".
        element.keyBuffer.fill('\0');
        std::memcpy(element.keyBuffer.data(), candidate.data(), candidate.size());
        // Lets the next write reuse the verifier from the file. A plain stored key is ignored by
        // this call, so the next write makes a new verifier.
        rememberSecurityKeyVerifier(candidate, storedKey_);
    } else {
        propertiesRead_ = false;
    }
    // The text may be a plain key from an older file, so its characters are overwritten first;
    // clear() by itself need not touch them.
    std::fill(storedKey_.begin(), storedKey_.end(), '\0');
    storedKey_.clear();
    return right;
}

} // namespace korva
