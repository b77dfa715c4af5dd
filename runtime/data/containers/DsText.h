// The containers' text form: value records in a memory stream, the reading
// layouts of older texts, and the legacy text of maps.
#pragma once

#include <cstdint>

struct RValue;
class CStream;
class CDS_Map;

// How value records are read.
enum eDsLayout : int32_t {
    DS_LAYOUT_CURRENT = 0,
    DS_LAYOUT_LEGACY = 1,
    DS_LAYOUT_OLDEST = 2,
    DS_LAYOUT_ROWARRAY = 3,
};

// Appends the value's record: its kind (marks dropped), then its payload.
void WriteValue(CStream* stream, const RValue* value);
// Releases what `value` held and reads one record into it. False when the
// record is damaged (an impossible count or length, or nesting too deep);
// the value is then still valid. A record cut short by the end of the data
// reads zeros.
bool ReadValue(RValue* value, CStream* stream, int layout);

// The layout a version word chooses within its row (`base` 100 for stacks,
// 200 queues, ... 600 grids); -1 when the version is not one of the row.
int DsLayoutOfVersion(int version, int base, bool legacy);

// Reads `count` records into a new slot array (memory manager, zeroed
// beyond what is read); false, with nothing allocated, when a record is
// damaged or the count cannot be real for the bytes left.
bool ReadValues(CStream* stream, int layout, int32_t count, RValue*& items);

// Decodes a container text into the stream and reads its version word.
int DsDecodeText(CStream* stream, const char* text);

// The hexadecimal text of a stream's written bytes, or null.
const char* DsEncodeText(CStream* stream);
// The text of a version, a count and that many values (the list's and the
// stack's form); the caller frees it.
const char* DsCountedText(int version, const RValue* items, int32_t count);
// Reads such a text back: its values into a new slot array `items` of
// `count` slots, when its version is of the row `base` (see
// DsLayoutOfVersion); false, with nothing allocated, for a text that is not
// a sound counted text.
bool DsReadCountedText(const char* text, int base, bool legacy, RValue*& items, int32_t& count);

// Appends the entries of a legacy map text ("1:6162:3FF0...,...") to the
// map, equal keys included.
void ReadLegacyMapText(CDS_Map* map, const char* text);

// At least this many bytes of stream per value record.
constexpr int kDsMinRecordBytes = 4;
