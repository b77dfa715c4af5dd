// Reference validation and the text-to-reference reader.
#include "runtime/builtins/values/HandleFunctions.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/data/Buffer.h"
#include "runtime/debug/DebugViews.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/VertexFormat.h"
#include "runtime/run/time/TimeSourceFunctions.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;

// Stands in for an instance index that fails the check. It is also the one index below 100000 that
// ValidateHandle accepts for an instance.
constexpr int32_t kNoInstance = -4;

// CountVertexBuffers fills both values; the bound check in ValidateHandle needs only the slot
// count.
int32_t VertexBufferSlots() {
    int highest = -1, slots = 0;
    CountVertexBuffers(highest, slots);
    return slots;
}

// ds_exists's type number of a container tag (0 for none).
int32_t DsTypeOfTag(uint32_t tag) {
    // The numbers do not follow the order of the tag bits: 0x2000002, the tag F_JsonDecode puts on
    // its map, gives 1, while 0x2000001 gives 2.
    switch (tag) {
        case 0x2000001u:
            return 2;
        case 0x2000002u:
            return 1;
        case 0x2000004u:
            return 5;
        case 0x2000008u:
            return 4;
        case 0x2000010u:
            return 3;
        case 0x2000020u:
            return 6;
        default:
            return 0;
    }
}

// Asks the built-in itself, through a hand-made argument pair of reference and type number, so
// both give the same answer.
bool ContainerExists(uint32_t tag, int32_t index) {
    RValue args[2];
    args[0].flags = 0;
    args[0].kind = KIND_REF;
    // Tag in the high half, index in the low: tag 0x2000002 with index 3 makes 0x0200000200000003.
    // Without the uint32_t cast an index of -1 would sign-extend and overwrite the tag.
    args[0].v64 = static_cast<int64_t>((uint64_t(tag) << 32) | uint32_t(index));
    args[1].flags = 0;
    args[1].kind = KIND_NUMBER;
    args[1].val = DsTypeOfTag(tag);
    RValue result;
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    F_DsExists(result, nullptr, nullptr, 2, args);
    return result.val != 0.0;
}

// A decimal integer at the start of text, as a C reader takes it (leading
// blanks and a sign allowed, 0 when no digits follow); limited to int32.
int32_t ReadDecimal(const char* text) {
    errno = 0;
    const long long n = std::strtoll(text, nullptr, 10);
    // strtoll itself stops at the 64-bit limits, so longer digit runs are limited here too:
    // "99999999999" gives 2147483647.
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

}  // namespace

bool ValidateHandle(uint32_t tag, int32_t index) {
    // The range tests build on each other: past this line the tag is at least 0x1000000, so the
    // next two need only an upper bound.
    if (tag < 0x1000000u || tag >= 0x9000000u) return true;
    if (tag < 0x2000000u) return ResourceGetName(index, static_cast<eAssetType>(tag & 0xFFFFFFu)) != nullptr;
    if (tag < 0x3000000u) return ContainerExists(tag, index);
    switch (tag) {
        case reftag::kInstance:
            // Both ends are included, and no instance is looked up: this is a range test only.
            return index == kNoInstance || (index >= 100000 && index <= room_maxid);
        case reftag::kDbgRef:
            return index < Debug_RefCapacity();
        case reftag::kParticleSystemInstance:
            return index < ParticleSystem_Number();
        case reftag::kParticleType:
            return index < ParticleType_Number();
        case reftag::kBuffer:
            return index < Buffer_Count();
        case reftag::kVertexBuffer:
            return index < VertexBufferSlots();
        case reftag::kVertexFormat:
            return index < g_currVertexFormatID;
        case reftag::kSurface:
            return index < g_currSurfID;
        case reftag::kTimeSource:
            return TimeSource_Exists(index);
        default:
            return true;
    }
}

void F_Handle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    FREE_RValue(&result);
    // Undefined is set first, so each early return below leaves it as the answer.
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    const std::string text = ZVGetString(args, 0);
    if (text.compare(0, 4, "ref ") != 0) return;
    const size_t nameEnd = text.find(' ', 4);
    if (nameEnd == std::string::npos) return;
    const std::string kindName = text.substr(4, nameEnd - 4);
    const uint32_t tag = Name2Ref(kindName.c_str());
    if (tag == 0xFFFFFFFFu) return;
    // For "ref ds_map 3" the kind is characters 4 to 9 and the index text starts at 11. Anything
    // after a third space is ignored.
    const size_t indexEnd = text.find(' ', nameEnd + 1);
    const std::string part =
        text.substr(nameEnd + 1, indexEnd == std::string::npos ? std::string::npos : indexEnd - nameEnd - 1);
    int32_t index = ReadDecimal(part.c_str());
    const bool isAsset = (tag & 0xFF000000u) == ASSET_REF_TAG;
    const char first = part.empty() ? '\0' : part[0];
    // ReadDecimal gives 0 both for "0" and for a name, so the first character tells them apart.
    if (index == 0 && isAsset && !std::isdigit(static_cast<unsigned char>(first)) && first != '+' && first != '-') {
        // An asset name. The search covers every kind; a name that belongs
        // to an asset of another kind names nothing of this one.
        eAssetType found = eAssetType_Object;
        const int at = ResourceGetTypeIndex(part.c_str(), found);
        index = at >= 0 && static_cast<uint32_t>(found) == (tag & 0xFFFFFFu) ? at : -1;
    }
    // A refused index still yields a reference of the named kind; undefined is kept for malformed
    // text and unknown kinds. An instance index of 5 becomes -4.
    if (!ValidateHandle(tag, index)) index = tag == reftag::kInstance ? kNoInstance : -1;
    SetRef(result, tag, index);
}
