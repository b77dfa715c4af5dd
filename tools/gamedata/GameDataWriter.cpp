// Writes game data files: the container, chunk alignment, labels and the string pool.
#include "tools/gamedata/GameDataWriter.h"

#include <cstring>

namespace gamedata {

// Builds a game data file in one growing buffer and goes back to fill in what was not known at the
// time. Chunk lengths are set by endChunk(), while offsets are noted as patches against labels and
// resolved in finish(). Texts are pooled: the first use of one creates its labels, and
// stringChunk() places them. Chunks are opened and closed in turn without nesting, and finish()
// comes last and once, writing the string chunk itself if that is still due.
uint32_t TagValue(std::string_view tag) {
    if (tag.size() != 4) throw WriteError("a chunk tag has four letters: \"" + std::string(tag) + "\"");
    return static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[3])) << 24;
}

std::string TagText(uint32_t value) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

GameDataWriter::GameDataWriter() : GameDataWriter(Options{}) {}

GameDataWriter::GameDataWriter(Options options) : options_(options) {
    bytes("FORM", 4);
    u32(0);  // length of the rest, filled in by finish()
}

void GameDataWriter::beginChunk(std::string_view tag) {
    if (finished_) throw WriteError("the file is already finished");
    if (inChunk()) throw WriteError("chunk " + std::string(tag) + " begun inside another chunk");
    // With padding turned off, a chunk of 5 data bytes makes the next beginChunk() fail here.
    if (data_.size() % 4 != 0)
        throw WriteError("chunk " + std::string(tag) + " would start off a 4-byte boundary at offset " +
                         std::to_string(data_.size()));
    u32(TagValue(tag));
    // This is the position of the length word, not of the data; any value but kNoChunk also marks
    // a chunk as open.
    chunkStart_ = data_.size();
    u32(0);  // length, filled in by endChunk()
}

void GameDataWriter::endChunk() {
    if (!inChunk()) throw WriteError("endChunk without a chunk");
    // Padding comes before the length is taken and so counts as data: 5 bytes are recorded as 8.
    // The 4 subtracted below is the length word itself.
    if (options_.padChunks) align(4);
    const size_t length = data_.size() - chunkStart_ - 4;
    if (length > UINT32_MAX) throw WriteError("chunk longer than 4 GiB");
    patchU32(chunkStart_, static_cast<uint32_t>(length));
    chunkStart_ = kNoChunk;
}

void GameDataWriter::u8(uint8_t v) { data_.push_back(v); }

void GameDataWriter::u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

void GameDataWriter::u32(uint32_t v) {
    // Shifting gives the same byte order on any host: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
}

void GameDataWriter::i32(int32_t v) { u32(static_cast<uint32_t>(v)); }

void GameDataWriter::u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
}

void GameDataWriter::i64(int64_t v) { u64(static_cast<uint64_t>(v)); }

void GameDataWriter::f32(float v) {
    uint32_t bits;
    // Copies the bit pattern rather than converting the value, so 1.0f goes out as 0x3F800000 and
    // not as the integer 1.
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void GameDataWriter::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u64(bits);
}

void GameDataWriter::bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
}

void GameDataWriter::zeros(size_t count) { data_.insert(data_.end(), count, 0); }

// Counts from the start of the file, not of the chunk, and adds nothing when already on a
// multiple. The alignment must not be 0, since it is used as a divisor.
void GameDataWriter::align(size_t alignment) {
    while (data_.size() % alignment != 0) u8(0);
}

// Numbering starts at 1, which leaves id 0 of a default Label to mean invalid.
Label GameDataWriter::newLabel() { return Label{nextLabel_++}; }

// Works before or after the label is placed, and any number of times for one label, since each
// call notes its own patch.
void GameDataWriter::offset(Label target) {
    if (!target.valid()) throw WriteError("offset to an invalid label");
    if (data_.size() > UINT32_MAX) throw WriteError("file larger than 4 GiB");
    const auto pos = static_cast<uint32_t>(data_.size());
    patches_.push_back({pos, target});
    offsetPositions_.push_back(pos);
    u32(0);
}

void GameDataWriter::place(Label target) {
    if (!target.valid()) throw WriteError("placing an invalid label");
    if (labelPositions_.count(target.id)) throw WriteError("label placed twice");
    // Several labels may share a position, but one label cannot have two, as its offsets would
    // then be ambiguous.
    labelPositions_[target.id] = static_cast<uint32_t>(data_.size());
}

bool GameDataWriter::placed(Label target) const { return labelPositions_.count(target.id) != 0; }

// Unlike offset(), this needs the label to be placed already, because it returns the value at
// once.
uint32_t GameDataWriter::positionOf(Label target) const {
    auto it = labelPositions_.find(target.id);
    if (it == labelPositions_.end()) throw WriteError("label not placed yet");
    return it->second;
}

GameDataWriter::StringEntry& GameDataWriter::internString(std::string_view text) {
    auto it = stringIndex_.find(std::string(text));
    // A known text is found before the check below, so it can still be referenced after the string
    // chunk is written; only a new one throws.
    if (it != stringIndex_.end()) return stringEntries_[it->second];
    if (stringChunkWritten_)
        throw WriteError("string \"" + std::string(text) + "\" added after the STRG chunk was written");
    // The size before the insertion is the index of the new entry. strings_ and stringEntries_
    // grow together, so one index serves both.
    stringIndex_.emplace(std::string(text), strings_.size());
    strings_.emplace_back(text);
    stringEntries_.push_back({newLabel(), newLabel()});
    // The reference points into a vector and may dangle once another text is added; the callers
    // copy a label out of it immediately.
    return stringEntries_.back();
}

void GameDataWriter::stringOffset(std::string_view text) { offset(stringText(text)); }

void GameDataWriter::stringOffsetOrZero(std::string_view text) {
    if (text.empty())
        u32(0);
    else
        stringOffset(text);
}

Label GameDataWriter::stringText(std::string_view text) { return internString(text).text; }

Label GameDataWriter::stringRecord(std::string_view text) { return internString(text).record; }

void GameDataWriter::stringChunk() {
    if (stringChunkWritten_) throw WriteError("the STRG chunk is written once");
    beginChunk("STRG");
    u32(static_cast<uint32_t>(strings_.size()));
    for (const auto& entry : stringEntries_) offset(entry.record);
    for (size_t i = 0; i < strings_.size(); ++i) {
        // Puts the length word on a 4-byte boundary. "abc" is stored as the length 3, the three
        // letters and a zero byte, 8 bytes in all, with the text label 4 bytes after the record
        // label. The length leaves out the closing zero.
        align(4);
        place(stringEntries_[i].record);
        u32(static_cast<uint32_t>(strings_[i].size()));
        place(stringEntries_[i].text);
        bytes(strings_[i].data(), strings_[i].size());
        u8(0);
    }
    endChunk();
    stringChunkWritten_ = true;
}

void GameDataWriter::patchU32(size_t position, uint32_t value) {
    if (position + 4 > data_.size()) throw WriteError("patch outside the file");
    for (int i = 0; i < 4; ++i) data_[position + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> GameDataWriter::finish() {
    if (finished_) throw WriteError("finish called twice");
    if (inChunk()) throw WriteError("finish inside a chunk");
    // Must run before the patch loop, since it places the string labels and adds patches of its
    // own. A file that uses no strings gets no such chunk here.
    if (!strings_.empty() && !stringChunkWritten_) stringChunk();
    for (const auto& patch : patches_) {
        auto it = labelPositions_.find(patch.target.id);
        if (it == labelPositions_.end())
            throw WriteError("an offset at " + std::to_string(patch.position) + " points at a place never written");
        patchU32(patch.position, it->second);
    }
    if (data_.size() > UINT32_MAX) throw WriteError("file larger than 4 GiB");
    // The container length leaves out its own tag and length word, 8 bytes together.
    patchU32(4, static_cast<uint32_t>(data_.size() - 8));
    finished_ = true;
    // The buffer is moved out rather than copied, so the writer no longer holds the file
    // afterwards.
    return std::move(data_);
}

}  // namespace gamedata
