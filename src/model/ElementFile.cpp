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
#include <mutex>
#include <new>
#include <optional>
#include <thread>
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

} // namespace

// A body at least this large is (un)scrambled partly on a second thread (ahead of the reads, or
// behind the writer), when the program may use a second processor: below it, starting the
// thread costs more than it saves.
constexpr size_t kTwoThreadsFrom = size_t{1} << 20;

// Scrambles a body in pieces as ScrambleBytes does (the keystream starts anew at any position),
// a large one on a helper thread behind the writer: each piece once the writer has gone past
// it, while its bytes are still in the cache, instead of in a second pass over the whole image.
// The writer waits for the helper only before it moves the bytes to a larger buffer, and at the
// end, where the two share the pieces left. The helper lives for one encode, a few milliseconds
// at most, and waits by polling: handing a piece over costs the writer no call into the system.
class ScrambleBehind {
public:
    static constexpr size_t kPiece = size_t{256} << 10;

    // Scrambles from byte `from` of the image under `key`.
    ScrambleBehind(uint32_t key, size_t from) : key_(key), from_(from) {}
    ScrambleBehind(const ScrambleBehind&) = delete;
    ScrambleBehind& operator=(const ScrambleBehind&) = delete;
    ~ScrambleBehind() { stop(); }

    // Where the writer first hands bytes over: nowhere when the helper would cost more than it
    // saves.
    size_t firstHandAt() const {
        return usableProcessors() > 1 ? from_ + kTwoThreadsFrom : SIZE_MAX;
    }

    // The first `end` bytes of `out` are final: the pieces wholly inside them go to the helper,
    // started with the first of them. Returns where the next hand-over falls.
    size_t hand(platform::ByteWriter& out, size_t end) {
        const size_t pieces = (end - from_) / kPiece;
        {
            const std::lock_guard<std::mutex> lock(lock_);
            base_ = out.written();
            paused_ = false;
            handed_ = std::max(handed_, pieces);
        }
        if (!started_) {
            start();
            out.setBeforeMove(&ScrambleBehind::beforeMove, this);
        }
        return helper_.empty() ? SIZE_MAX : from_ + (pieces + 1) * kPiece;
    }

    // The body ends at `end`, the image's last byte: every piece not yet scrambled is, shared
    // with the helper when there is one (started now for a large rest), and the helper stops.
    void finish(char* image, size_t end) {
        if (end <= from_) return;
        {
            const std::lock_guard<std::mutex> lock(lock_);
            base_ = image;
            end_ = end;
            paused_ = false;
            handed_ = (end - from_ + kPiece - 1) / kPiece;
        }
        closing_.store(true);
        if (!started_ && end - from_ >= kTwoThreadsFrom && usableProcessors() > 1) start();
        while (scrambleOne()) {}
        waitUntilIdle();
        stop();
    }

private:
    void start() {
        started_ = true;
        helper_ = startHelperThreads(1, [this] { run(); });
    }

    // Takes the next piece handed over and scrambles it; false when none is waiting.
    bool scrambleOne() {
        size_t at = 0;
        size_t length = 0;
        char* base = nullptr;
        {
            const std::lock_guard<std::mutex> lock(lock_);
            if (paused_ || taken_ >= handed_) return false;
            at = from_ + taken_++ * kPiece;
            length = std::min(kPiece, end_ - at);
            base = base_;
        }
        // The keystream's state wraps modulo 2^32 with the position, as the position does here.
        ScrambleBytes(key_, static_cast<uint32_t>(at), base + at, length);
        const std::lock_guard<std::mutex> lock(lock_);
        ++finished_;
        return true;
    }

    // Waits until every piece taken is scrambled.
    void waitUntilIdle() {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(lock_);
                if (finished_ == taken_) return;
            }
            std::this_thread::yield();
        }
    }

    void run() {
        for (;;) {
            if (scrambleOne()) continue;
            if (closing_.load()) return;
            // Nothing to do until the writer's next piece: it comes within a fraction of a
            // millisecond. The processor goes to the writer if it shares this one.
            std::this_thread::yield();
        }
    }

    // The writer is about to move the bytes: the helper finishes the piece it has and takes no
    // other until the next hand-over gives it the bytes' new place.
    static void beforeMove(void* context) {
        auto& self = *static_cast<ScrambleBehind*>(context);
        {
            const std::lock_guard<std::mutex> lock(self.lock_);
            self.paused_ = true;
        }
        self.waitUntilIdle();
    }

    // Ends the helper: at the end, once every piece is done, or when the writer gives up (it
    // ran out of memory), dropping what the helper has not taken.
    void stop() {
        if (helper_.empty()) return;
        {
            const std::lock_guard<std::mutex> lock(lock_);
            handed_ = taken_;
        }
        closing_.store(true);
        for (std::thread& helper : helper_) helper.join();
        helper_.clear();
    }

    const uint32_t key_;
    const size_t from_;
    bool started_ = false; // the writer's thread alone reads and writes these two
    std::vector<std::thread> helper_;
    std::mutex lock_; // guards what follows but `closing_`
    char* base_ = nullptr;
    size_t end_ = SIZE_MAX;            // the body's end, once known
    size_t handed_ = 0;                // pieces handed over, from the first
    size_t taken_ = 0;                 // of them, those a thread has taken
    size_t finished_ = 0;              // of them, those scrambled
    bool paused_ = false;              // the bytes are about to move
    std::atomic<bool> closing_{false}; // nothing more will be handed over
};

void BodyWriter::handBehind() {
    handBehindAt = behind->hand(out, out.position());
}

namespace {

// Size of the last body written: the next write reserves as much, so that saving a large
// element does not grow its buffer step by step each time.
size_t gBodySizeHint = 24576;

// Appends the body to `out` after `headerRoom` zero bytes (room for the clear header), the body
// scrambled under `*scrambleKey` when one is given. `out` is untouched when the element is
// refused.
TElementFileReport encodeBody(const TElement& element, std::string& out, size_t headerRoom,
                              int32_t& persons, const uint32_t* scrambleKey) {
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
        std::optional<ScrambleBehind> scramble;
        if (scrambleKey) scramble.emplace(*scrambleKey, headerRoom);
        {
            platform::ByteWriter bytes(out);
            BodyWriter writer{bytes, element, report, element.fileType == kFileTypeExtract};
            if (scramble) {
                writer.behind = &*scramble;
                writer.handBehindAt = scramble->firstHandAt();
            }
            persons = writeRecords(writer, verifier);
        } // the writer cuts `out` to what it wrote
        if (scramble) scramble->finish(out.data(), out.size());
        gBodySizeHint = std::max(gBodySizeHint, out.size() - headerRoom);
    } catch (const std::exception& error) {
        // Only memory can run out here; the element stays as it was.
        out.clear();
        report.result = 1;
        report.error = error.what();
    }
    return report;
}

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
    return encodeBody(element, body, 0, persons, nullptr);
}

TElementFileReport encodeElementFile(const TElement& element, std::string& image) {
    int32_t persons = 0;
    const uint32_t key = scrambleKeyFor(element);
    TElementFileReport report = encodeBody(element, image, kHeaderLength, persons, &key);
    if (report.result != 0) return report;
    // The header goes into the zeroed room in front of the scrambled body.
    writeHeaderFields(image, element, persons, milestoneCountWritten(element));
    return report;
}

} // namespace korva
