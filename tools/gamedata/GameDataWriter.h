// Writes game data files: the "FORM" container of 4-byte aligned chunks with
// file offsets that are patched once their targets are placed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gamedata {

// Raised for misuse of the writer and for files that cannot be written
// (a chunk off its boundary, an offset whose target was never placed).
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A place in the file that is not known yet; offsets to it are patched at finish().
struct Label {
    uint32_t id = 0;
    bool valid() const { return id != 0; }
};

class GameDataWriter {
public:
    struct Options {
        // Pad every chunk's data to a multiple of 4 so that the next chunk is aligned.
        // Tests turn this off to make damaged files.
        bool padChunks = true;
    };

    GameDataWriter();
    explicit GameDataWriter(Options options);

    // Chunks. A chunk may only begin at a multiple of 4 from the start of the file.
    void beginChunk(std::string_view tag);
    void endChunk();
    bool inChunk() const { return chunkStart_ != kNoChunk; }

    // Plain little-endian data at the current position.
    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i32(int32_t v);
    void u64(uint64_t v);
    void i64(int64_t v);
    void f32(float v);
    void f64(double v);
    void bytes(const void* data, size_t size);
    void zeros(size_t count);
    void align(size_t alignment);  // pads with zeros

    // Deferred offsets: newLabel() names a place, offset() writes a u32 that will
    // hold its file offset, place() binds the label to the current position.
    Label newLabel();
    void offset(Label target);
    void place(Label target);
    bool placed(Label target) const;
    uint32_t positionOf(Label target) const;

    // Strings. A record points at a string's text (the bytes after its length
    // word); the "STRG" list points at the length word. Equal texts share one record.
    void stringOffset(std::string_view text);        // u32 offset of the text
    void stringOffsetOrZero(std::string_view text);  // the same, or 0 for an empty text (no text)
    Label stringText(std::string_view text);         // label of the text
    Label stringRecord(std::string_view text);       // label of the length word
    // Writes the "STRG" chunk with every string referenced so far and any added
    // later up to finish() (later additions are not allowed: they throw).
    void stringChunk();

    // Patches the offsets, fills in the container's length and returns the file.
    std::vector<uint8_t> finish();

    size_t position() const { return data_.size(); }
    // Positions of every u32 offset written through offset() (for checks and tests).
    const std::vector<uint32_t>& offsetPositions() const { return offsetPositions_; }

    // Overwrites a u32 already written (for counts known only later).
    void patchU32(size_t position, uint32_t value);

private:
    static constexpr size_t kNoChunk = static_cast<size_t>(-1);

    struct StringEntry {
        Label record;
        Label text;
    };
    StringEntry& internString(std::string_view text);

    Options options_;
    std::vector<uint8_t> data_;
    size_t chunkStart_ = kNoChunk;
    uint32_t nextLabel_ = 1;
    std::unordered_map<uint32_t, uint32_t> labelPositions_;
    struct Patch {
        uint32_t position;
        Label target;
    };
    std::vector<Patch> patches_;
    std::vector<uint32_t> offsetPositions_;
    std::unordered_map<std::string, size_t> stringIndex_;
    std::vector<std::string> strings_;
    std::vector<StringEntry> stringEntries_;
    bool stringChunkWritten_ = false;
    bool finished_ = false;
};

// Four ASCII letters compared as the little-endian value of the bytes in file order.
uint32_t TagValue(std::string_view tag);
std::string TagText(uint32_t value);

// A list of offsets: the count, then one offset per item, every item
// present; the labels to place the items at, in order.
inline std::vector<Label> writeOffsetList(GameDataWriter& w, size_t count) {
    w.u32(static_cast<uint32_t>(count));
    std::vector<Label> labels;
    for (size_t i = 0; i < count; ++i) {
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    return labels;
}

// The list of a chunk's records: the count, then one offset per record (0
// for one not present); the labels to place the present records at.
template <typename Record>
std::vector<Label> writeRecordOffsets(GameDataWriter& w, const std::vector<Record>& records) {
    w.u32(static_cast<uint32_t>(records.size()));
    std::vector<Label> labels;
    for (const Record& r : records) {
        if (!r.present) {
            labels.push_back(Label{});
            w.u32(0);
            continue;
        }
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    return labels;
}

// A chunk of record slots under a version word: the tag, version 1, the
// records' offsets, then each present record at its label, its fields
// written by `fields`.
template <typename Record, typename Fields>
void writeVersionedRecordChunk(GameDataWriter& w, std::string_view tag, const std::vector<Record>& records,
                               Fields fields) {
    w.beginChunk(tag);
    w.u32(1);
    const std::vector<Label> labels = writeRecordOffsets(w, records);
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].present) continue;
        w.place(labels[i]);
        fields(records[i]);
    }
    w.endChunk();
}

}  // namespace gamedata
