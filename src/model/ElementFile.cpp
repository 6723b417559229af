// The element file as a whole: the body's records in their order, reading a file step by step
// or in one call, and writing one. The records themselves are read and written by the family
// files listed in ElementFileRecords.h.
#include "model/ElementFile.h"

#include "model/ElementFileKey.h"
#include "model/ElementFileRecords.h"
#include "model/RecordArena.h"
#include "model/Scramble.h"
#include "model/ScrambleStream.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/WorkOnThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

namespace korva {

namespace element_file {

// ---------------------------------------------------------------------------------------------
// Damage reports of the reader

void FieldReader::Damaged(const std::string& problem) const {
    throw FileDamaged(problem + " in " + context + " at byte " + std::to_string(FileOffset()));
}

void FieldReader::Ended() const {
    Damaged("the file ends");
}

void FieldReader::badTextLength(int32_t count) const {
    if (count < 0) Damaged("a negative text length (" + std::to_string(count) + ")");
    Damaged("a text of " + std::to_string(count) + " bytes runs past the end of the file");
}

void FieldReader::reach(size_t end) {
    if (end <= readable_ || !unscrambling_) return;
    unscrambling_->clearTo(end);
    readable_ = unscrambling_->clear;
}

void BodyUnscrambling::readRest() {
    const size_t fileSize = position + size;
    if (!read || *readEnd >= fileSize) return;
    if (!read(readContext, *readEnd, fileSize)) throw FileCutShort();
    *readEnd = fileSize;
}

void BodyUnscrambling::clearTo(size_t end) {
    // A piece well inside the second-level cache, large enough that its call costs nothing.
    constexpr size_t kPiece = size_t{64} << 10;
    if (end <= clear) return;
    if (waitAhead) {
        const size_t last = (std::min(end, size) - 1 - aheadStart) / kAheadPiece;
        waitAhead(aheadContext, last);
        clear = std::min(size, aheadStart + (last + 1) * kAheadPiece);
        return;
    }
    const size_t to = std::min(size, std::max(end, clear + kPiece));
    if (read && position + to > *readEnd) readRest();
    // The keystream's state wraps modulo 2^32 with the position, as the position does here.
    ScrambleBytes(key, static_cast<uint32_t>(position + clear), body + clear, to - clear);
    clear = to;
}

void FieldReader::badCount(int64_t count, const char* what) const {
    if (count < 0) Damaged("a negative " + std::string(what) + " (" + std::to_string(count) + ")");
    Damaged("a " + std::string(what) + " of " + std::to_string(count) +
            " that the rest of the file cannot hold");
}

// ---------------------------------------------------------------------------------------------
// Extracts

bool BodyWriter::itemSelected(int32_t g, const TItem& item) const {
    if (!extract) return true;
    return TestBit(element.riskTypes[static_cast<size_t>(g)].filterBits[kExtractSelection],
                   item.position);
}

bool BodyWriter::questionSelected(const TQuestion& question) const {
    if (!extract) return true;
    return TestBit(element.riskTypes[0].questionFilterBits[kExtractSelection], question.number);
}

namespace {

// ---------------------------------------------------------------------------------------------
// The body in record order

// A stable sort of index entries by identity: a radix sort, three passes over eleven bits of
// the identity each (passes whose digit is the same for every entry are left out). It costs a
// third of a merge sort of the largest element's index.
void sortRefsByIdStably(TObjectRef* refs, size_t count) {
    constexpr int kBits = 11;
    constexpr uint32_t kMask = (1u << kBits) - 1;
    std::vector<TObjectRef> scratch(count);
    TObjectRef* from = refs;
    TObjectRef* to = scratch.data();
    std::vector<uint32_t> starts(size_t{1} << kBits);
    for (int shift = 0; shift < 32; shift += kBits) {
        std::fill(starts.begin(), starts.end(), 0u);
        for (size_t i = 0; i < count; ++i) ++starts[(from[i].id >> shift) & kMask];
        if (starts[(from[0].id >> shift) & kMask] == count) continue; // one digit for all
        uint32_t sum = 0;
        for (uint32_t& start : starts) sum += std::exchange(start, sum);
        for (size_t i = 0; i < count; ++i) to[starts[(from[i].id >> shift) & kMask]++] = from[i];
        std::swap(from, to);
    }
    if (from != refs) std::copy(from, from + count, refs);
}

// Runs of ascending identities that a few merges put in order; an index in more runs is
// radix-sorted.
constexpr size_t kMergedRuns = 8;

// The object index sorted by identity (records of equal identity in the order read). A file
// saved by this program gives the records' identities in a few ascending runs (the records
// of the group headers, the persons, the actions read with the group data): merging them
// costs a fraction of sorting.
void sortIndex(TElement& e) {
    const auto first = e.objectRefs.begin();
    const size_t count = static_cast<size_t>(e.objectRefCount);
    const auto byId = [](const TObjectRef& a, const TObjectRef& b) { return a.id < b.id; };
    std::array<size_t, kMergedRuns + 1> bounds{0};
    size_t runs = 1;
    for (size_t i = 1; i < count; ++i) {
        if (first[i].id >= first[i - 1].id) continue;
        if (runs == kMergedRuns) {
            sortRefsByIdStably(&*first, count);
            return;
        }
        bounds[runs++] = i;
    }
    bounds[runs] = count;
    // Neighbouring runs merged pairwise until one is left; the merge keeps equal identities
    // in their order.
    while (runs > 1) {
        size_t merged = 0;
        for (size_t r = 0; r < runs; r += 2) {
            if (r + 1 < runs)
                std::inplace_merge(first + bounds[r], first + bounds[r + 1], first + bounds[r + 2],
                                   byId);
            bounds[++merged] = bounds[std::min(r + 2, runs)];
        }
        runs = merged;
    }
}

void resetRecords(BodyReader& b) {
    TElement& e = b.element;
    for (TRiskType& group : e.riskTypes) InitRiskType(group);
    e.personnel.Clear();
    e.pending.clear();
    e.objectRefs.clear();
    e.objectRefCount = 0;
    // Room for the records of a usual file (some 100 bytes each); more grow the index.
    e.objectRefs.reserve(b.in.Remaining() / 64 + 64);
}

// Reads the records after the properties record into the element.
void readRecords(BodyReader& b) {
    TElement& e = b.element;
    resetRecords(b);
    for (const BodyRecord record : kBodyRecordOrder) {
        switch (record) {
        case BodyRecord::ServerInfo:
        case BodyRecord::Properties:
            break; // read before the body, under the key check
        case BodyRecord::PendingTransactions:
            readPendingTransactions(b);
            break;
        case BodyRecord::Milestones:
            readMilestones(b);
            break;
        case BodyRecord::GroupHeaders:
            for (int32_t g = 0; g < kGroupCount; ++g) readGroupHeader(b, g);
            for (int32_t g = 0; g < kGroupCount; ++g) {
                const std::string problem = checkGroupLinks(e.riskTypes[static_cast<size_t>(g)], g);
                if (!problem.empty()) {
                    b.in.context = "the group headers";
                    b.in.Damaged(problem);
                }
            }
            break;
        case BodyRecord::Persons:
            readPersons(b);
            break;
        case BodyRecord::GroupData:
            for (int32_t g = 0; g < kGroupCount; ++g) readGroupData(b, g);
            break;
        case BodyRecord::Classification:
            InitSecClassInfo(e.secClassInfo);
            if (e.flags & kElementFlagClassified) readClassification(b);
            break;
        case BodyRecord::TrailingBlock:
            b.in.context = "the trailing block";
            b.in.Block(b.in.Remaining(), e.trailingBytes);
            break;
        }
    }
    sortIndex(e);
    // The index was reserved for the largest number of records the body could hold; what it
    // does not use would stay with the element for as long as it is open.
    if (e.objectRefs.capacity() - e.objectRefs.size() > e.objectRefs.size() / 4 + kObjectRefGrowth)
        e.objectRefs.shrink_to_fit();
}

// Writes every record of the body; returns the person records written.
int32_t writeRecords(BodyWriter& w, const std::string& keyVerifier) {
    const TElement& e = w.element;
    int32_t persons = 0;
    for (const BodyRecord record : kBodyRecordOrder) {
        switch (record) {
        case BodyRecord::ServerInfo:
            if (writesServerRecord(e)) writeServerInfo(w, *e.svrInfo);
            break;
        case BodyRecord::Properties:
            writeProperties(w, keyVerifier);
            break;
        case BodyRecord::PendingTransactions:
            for (int32_t i = 0; i < pendingCountWritten(e); ++i)
                writeTransaction(w, e.pending[static_cast<size_t>(i)]);
            break;
        case BodyRecord::Milestones:
            for (int32_t i = 0; i < milestoneCountWritten(e); ++i)
                writeMilestone(w, e.milestones[static_cast<size_t>(i)]);
            break;
        case BodyRecord::GroupHeaders:
            for (int32_t g = 0; g < kGroupCount; ++g) writeGroupHeader(w, g);
            break;
        case BodyRecord::Persons:
            persons = writePersons(w);
            break;
        case BodyRecord::GroupData:
            for (int32_t g = 0; g < kGroupCount; ++g) writeGroupData(w, g);
            break;
        case BodyRecord::Classification:
            if (e.flags & kElementFlagClassified) writeClassification(w, e.secClassInfo);
            break;
        case BodyRecord::TrailingBlock:
            w.Bytes(e.trailingBytes);
            break;
        }
    }
    return persons;
}

// Size of the last body written: the next write reserves as much, so that saving a large
// element does not grow its buffer step by step each time.
size_t gBodySizeHint = 24576;

// Appends the body to `out` after `headerRoom` zero bytes (room for the clear header). `out` is
// untouched when the element is refused.
TElementFileReport encodeBody(const TElement& element, std::string& out, size_t headerRoom,
                              int32_t& persons) {
    TElementFileReport report;
    report.error = checkElementLinks(element);
    if (!report.error.empty()) {
        report.result = 1;
        return report;
    }
    std::string verifier;
    if (element.securityKey.size() > kSecurityKeyCapacity) {
        report.result = 1;
        report.error = "the security key is longer than " + std::to_string(kSecurityKeyCapacity) +
                       " characters";
        return report;
    }
    if (!element.securityKey.empty()) {
        verifier = securityKeyVerifierFor(element.securityKey);
        if (verifier.empty() || verifier.size() > kSecurityKeyCapacity) {
            report.result = 1;
            report.error = "the security key could not be stored";
            return report;
        }
    }
    try {
        out.clear();
        out.reserve(headerRoom + gBodySizeHint);
        out.append(headerRoom, '\0');
        {
            platform::ByteWriter bytes(out);
            BodyWriter writer{bytes, element, report, element.fileType == kFileTypeExtract};
            persons = writeRecords(writer, verifier);
        } // the writer cuts `out` to what it wrote
        gBodySizeHint = std::max(gBodySizeHint, out.size() - headerRoom);
    } catch (const std::exception& error) {
        // Only memory can run out here; the element stays as it was.
        out.clear();
        report.result = 1;
        report.error = error.what();
    }
    return report;
}

// A body at least this large is (un)scrambled partly on a second thread (ahead of the reads, or
// beside the writer), when the program may use a second processor: below it, starting the
// thread costs more than it saves.
constexpr size_t kTwoThreadsFrom = size_t{1} << 20;

// Reads the records while another thread reads the rest of the file and unscrambles it a
// piece at a time, the reads waiting only for a piece not yet done (or doing it themselves when
// nobody has taken it). Pieces are taken in order; when this returns or throws, every piece
// taken is finished, those done after one that failed are scrambled back, and `clear` and the
// read end say how far the body is read and unscrambled from its start.
void readRecordsUnscramblingAhead(BodyUnscrambling& body, BodyReader& reader) {
    constexpr size_t kPiece = BodyUnscrambling::kAheadPiece;
    const size_t start = body.clear;
    const size_t count = (body.size - start + kPiece - 1) / kPiece;
    const size_t readBefore = body.read ? *body.readEnd : body.position + body.size;
    std::vector<std::atomic<uint8_t>> done(count);
    const auto pieceFrom = [&](size_t k) { return start + k * kPiece; };
    const auto pieceLength = [&](size_t k) { return std::min(kPiece, body.size - pieceFrom(k)); };
    const auto scramble = [&](size_t k) {
        // The keystream's state wraps modulo 2^32 with the position, as the position does here.
        ScrambleBytes(body.key, static_cast<uint32_t>(body.position + pieceFrom(k)),
                      body.body + pieceFrom(k), pieceLength(k));
    };
    struct Settle {
        BodyUnscrambling& body;
        std::vector<std::atomic<uint8_t>>& done;
        size_t readBefore;
        const decltype(pieceFrom)& from;
        const decltype(scramble)& scrambleBack;
        ~Settle() {
            body.waitAhead = nullptr;
            body.aheadContext = nullptr;
            size_t run = 0;
            while (run < done.size() && done[run].load()) ++run;
            for (size_t k = run + 1; k < done.size(); ++k) {
                if (done[k].load()) scrambleBack(k);
            }
            const size_t end = run < done.size() ? from(run) : body.size;
            body.clear = end;
            if (body.read) *body.readEnd = std::max(readBefore, body.position + end);
        }
    } settle{body, done, readBefore, pieceFrom, scramble};
    const auto work = [&](size_t k) {
        const size_t fileFrom = std::max(body.position + pieceFrom(k), readBefore);
        const size_t fileTo = body.position + pieceFrom(k) + pieceLength(k);
        if (fileFrom < fileTo && !body.read(body.readContext, fileFrom, fileTo))
            throw FileCutShort();
        scramble(k);
        done[k].store(1, std::memory_order_release);
    };
    runAlongsideOnThreads(2, count, work, [&](const auto& ready) {
        using Ready = std::remove_cvref_t<decltype(ready)>;
        struct Waiting {
            const Ready& ready;
            size_t next = 0; // the first piece not yet waited for
        } waiting{ready};
        body.aheadStart = start;
        body.aheadContext = &waiting;
        body.waitAhead = [](void* context, size_t piece) {
            auto& w = *static_cast<Waiting*>(context);
            for (; w.next <= piece; ++w.next) w.ready(w.next);
        };
        readRecords(reader);
    });
}

// Scrambles a body as ScrambleBytes does, a large one in pieces shared with a second thread
// when the program may use a second processor (the keystream starts anew at any position).
void scrambleBody(uint32_t key, uint32_t position, char* body, size_t size) {
    constexpr size_t kPiece = size_t{256} << 10;
    if (size < kTwoThreadsFrom || usableProcessors() < 2) {
        ScrambleBytes(key, position, body, size);
        return;
    }
    runOnThreads(2, (size + kPiece - 1) / kPiece, [&](size_t k) {
        const size_t from = k * kPiece;
        ScrambleBytes(key, static_cast<uint32_t>(position + from), body + from,
                      std::min(kPiece, size - from));
    });
}

} // namespace

} // namespace element_file

using namespace element_file;

// ---------------------------------------------------------------------------------------------
// TElementFileReader

TElementFileReader::TElementFileReader(std::string fileBytes) : scrambled_(std::move(fileBytes)) {}

TElementFileReader::TElementFileReader(TFileBuffer fileBytes, size_t filled, TElementStream& source)
    : buffer_(std::move(fileBytes)), fromBuffer_(true), source_(&source),
      readEnd_(std::min(filled, buffer_.size())) {}

void TElementFileReader::attachSource(BodyUnscrambling& body) {
    if (!source_ || readEnd_ >= buffer_.size()) return;
    body.readContext = this;
    body.readEnd = &readEnd_;
    // Called by the thread that reads ahead too: it reads into its own part of the buffer.
    body.read = [](void* context, size_t from, size_t to) {
        auto& reader = *static_cast<TElementFileReader*>(context);
        return reader.source_->ReadAt(static_cast<int64_t>(from), reader.buffer_.data() + from,
                                      to - from) == to - from;
    };
}

int32_t TElementFileReader::readBody(TElement& element) {
    error_.clear();
    if (!propertiesRead_) {
        error_ = "The element file's properties have not been read";
        return kElementReadFailed;
    }
    BodyUnscrambling body{scrambledData() + headerLength_,
                          scrambled().size() - static_cast<size_t>(headerLength_), clearKey_,
                          static_cast<uint32_t>(headerLength_), clearEnd_};
    attachSource(body);
    FieldReader in(body, static_cast<size_t>(headerLength_));
    try {
        in.Seek(bodyPosition_);
        BodyReader reader{in, element, element.versionID, TodayJulian()};
        // The element's records are allocated together and given back together; their arena
        // keeps the copies of the texts they point into, and the body goes with this reader.
        RecordArenaScope arena;
        auto texts = std::make_shared<TextStore>();
        TextStore* const store = texts.get();
        if (record_storage::keepWithArena(std::move(texts))) in.textStore = store;
        if (body.size - body.clear >= kTwoThreadsFrom && usableProcessors() > 1) {
            readRecordsUnscramblingAhead(body, reader);
        } else {
            readRecords(reader);
        }
        // What the records did not reach is read too: a file shorter than its size is not
        // taken for whole.
        body.readRest();
    } catch (const FileCutShort& cut) {
        error_ = cut.what();
        return kElementReadFailed;
    } catch (const FileDamaged& damage) {
        error_ = std::string("The element file is damaged: ") + damage.what();
        // Damage in a file cut short by someone else while it was read is the cut's.
        try {
            body.readRest();
        } catch (const FileCutShort& cut) {
            error_ = cut.what();
        }
        return kElementReadFailed;
    } catch (const std::bad_alloc&) {
        error_ = kElementMemoryMessage;
        return kElementReadFailed;
    } catch (const std::exception& error) {
        error_ = std::string("The element file could not be read: ") + error.what();
        return kElementReadFailed;
    }
    return kElementReadOk;
}

// ---------------------------------------------------------------------------------------------
// One-call reading

TElementFileReport readElementImage(TElement& element, std::string fileBytes,
                                    std::string_view securityKey) {
    TElementFileReport report;
    TElementFileReader reader(std::move(fileBytes));
    auto finish = [&](int32_t result, std::string error) {
        report.result = result;
        report.error = std::move(error);
        report.messages = reader.Messages();
        if (result != kElementReadOk && result != kElementReadPreviousVersion) {
            InitElement(element);
        }
        return report;
    };

    const int32_t header = reader.ReadHeader(element);
    if (header != kElementReadOk) {
        return finish(header, header == kElementReadForeign
                                  ? "This is not an element file of this program"
                                  : reader.LastError());
    }
    reader.useScrambleKey(element, element.fileKey);
    const TPropertiesRead properties = reader.readProperties(element);
    if (properties == TPropertiesRead::Failed)
        return finish(kElementReadFailed, reader.LastError());
    if (reader.Secured()) {
        if (securityKey.empty()) {
            return finish(kElementReadFailed, "The element is secured and no key was given");
        }
        if (!reader.tryKey(element, securityKey)) {
            return finish(kElementReadWrongKey, "Security key is not valid!");
        }
    }
    if (reader.readBody(element) != kElementReadOk) {
        return finish(kElementReadFailed, reader.LastError());
    }
    return finish(kElementReadOk, {});
}

// ---------------------------------------------------------------------------------------------
// Writing

TElementFileReport encodeElementBody(const TElement& element, std::string& body) {
    int32_t persons = 0;
    return encodeBody(element, body, 0, persons);
}

TElementFileReport encodeElementFile(const TElement& element, std::string& image) {
    int32_t persons = 0;
    TElementFileReport report = encodeBody(element, image, kHeaderLength, persons);
    if (report.result != 0) return report;
    // The header goes into the zeroed room in front of the body.
    writeHeaderFields(image, element, persons, milestoneCountWritten(element));
    scrambleBody(scrambleKeyFor(element), static_cast<uint32_t>(kHeaderLength),
                 image.data() + kHeaderLength, image.size() - kHeaderLength);
    return report;
}

} // namespace korva
