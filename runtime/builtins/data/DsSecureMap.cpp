/*
 * Saves a map as a header tied to this device followed by Base64 of its JSON, and loads it back.
 * Saving goes through SecureText, whose output is written to a file or into a buffer. Loading
 * reads the text from either place and hands it to DsSecureLoadText, which compares the header
 * with a freshly built one before it decodes anything. Both directions depend on the same salt, so
 * DsSecure_SetHeaderSalt has to run before the first save or load that should use it.
 */
#include "runtime/builtins/data/DsSecureMap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/builtins/data/BufferFunctions.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Digest.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/platform/services/PlatformServices.h"

namespace {

// Two digests of five 32-bit words, each word as 8 hexadecimal digits: 2 * 5 * 8 = 80.
constexpr size_t kHeaderLength = 80;

// The static lives inside the function so that it is constructed on first use, whatever the order
// in which other globals are initialised.
std::string& Salt() {
    static std::string salt = "kestova.ds_map.secure.v1";
    return salt;
}

void Digest(const std::string& text, uint32_t words[5]) {
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, text.data(), unsigned(text.size()));
    SHA1Result(&ctx);
    for (int i = 0; i < 5; ++i) words[i] = ctx.Intermediate_Hash[i];
}

void SetMapRef(RValue& v, int32_t slot) {
    FREE_RValue(&v);
    v.kind = KIND_REF;
    // The slot passes through uint32_t so that -1 fills just the low half; sign extension would
    // overwrite the tag above it.
    v.v64 = (int64_t(DS_TAG_MAP) << 32) | int64_t(uint32_t(slot));
}

using resultset::SetNumber;

// The header and the Base64 of the map's JSON text with its zero byte.
std::string SecureText(int map) {
    char* json = nullptr;
    DSMapToJSON(map, &json);
    const std::string text = json ? json : "{ }";
    std::free(json);
    // The count includes the zero byte. Base64 makes 4 characters of each started group of 3
    // bytes: "{ }" with its zero is 4 bytes, so 2 groups, 8 characters and 1 for the terminator.
    const int count = int(text.size()) + 1;
    std::vector<char> encoded(size_t(4 * ((count + 2) / 3) + 1));
    base64_encode(text.c_str(), count, encoded.data(), int(encoded.size()));
    char* header = DsSecureHeader();
    std::string out = header;
    std::free(header);
    out += encoded.data();
    return out;
}

}  // namespace

void DsSecure_SetHeaderSalt(const std::string& salt) { Salt() = salt; }
const std::string& DsSecure_HeaderSalt() { return Salt(); }

char* DsSecureHeader() {
    // Only digests of the identifier are used: the identifier itself is never
    // written, and the salt keeps the header from being a known digest of it.
    const std::string device = UDID_UDID();
    uint32_t first[5];
    uint32_t second[5];
    // The order of the parts and the extra suffix make the two digests differ although both come
    // from the same salt and identifier.
    Digest(Salt() + "\n" + device, first);
    Digest(device + "\n" + Salt() + "\nsecond", second);
    char* header = static_cast<char*>(std::malloc(kHeaderLength + 1));
    if (!header) return nullptr;
    // The digests are interleaved word by word, 16 characters a pass. Each snprintf also writes a
    // zero that the next group overwrites; the last one, at 72 + 8 = 80, falls on the final byte
    // of the block.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(header + 16 * i, 9, "%08x", first[i]);
        std::snprintf(header + 16 * i + 8, 9, "%08x", second[i]);
    }
    header[kHeaderLength] = '\0';
    return header;
}

bool DsSecureHeaderMatches(const char* text) {
    if (!text) return false;
    char* header = DsSecureHeader();
    if (!header) return false;
    bool same = true;
    // Each of the ten groups is compared even after a mismatch, so text must have 80 readable
    // bytes. DsSecureLoadText checks that first.
    for (size_t group = 0; group < 10; ++group) same &= std::strncmp(text + group * 8, header + group * 8, 8) == 0;
    std::free(header);
    return same;
}

int DsSecureLoadText(const char* text, size_t length) {
    // A text without a whole header cannot match; reading it would run past its end.
    if (!text || length < kHeaderLength || std::memchr(text, 0, kHeaderLength)) return -1;
    if (!DsSecureHeaderMatches(text)) return -1;
    const std::string body(text + kHeaderLength, length - kHeaderLength);
    // Room for three bytes per four characters, with some to spare: a body of 8 gives 27 / 4 + 4 =
    // 10. The decoder is told one less, which leaves the last byte for the terminator.
    std::vector<uint8_t> decoded(3 * (body.size() + 1) / 4 + 4, 0);
    base64_decode(body.c_str(), int(decoded.size()) - 1, decoded.data(), true);
    decoded.back() = 0;  // the decoded text is terminated whatever it held
    return JSONToDSMap(reinterpret_cast<const char*>(decoded.data()), -1);
}

void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    const int map = DsMapHandleArg(args, 0);
    const char* name = ZVGetString(args, 1);
    const std::string text = SecureText(map);
    LoadSave::WriteFile(name ? name : "", text.data(), text.size());
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    const int map = DsMapHandleArg(args, 0);
    const int buffer = ZVGetInt32(args, 1);
    const std::string text = SecureText(map);
    RValue value{};
    ZVCreateString(&value, text.c_str());
    const int written = ZVKTL_BUFFER_Write(buffer, eBuffer_Text, &value);
    FREE_RValue(&value);
    SetNumber(result, written);
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set first, so that each early return below hands back a map reference with slot -1 instead
    // of an unset result.
    SetMapRef(result, -1);
    const char* name = ZVGetString(args, 0);
    if (!name || !LoadSave::SaveFileExists(name)) return;
    uint32_t size = 0;
    uint8_t* data = LoadSave::ReadSaveFile(name, &size);
    if (!data) return;
    const int map = DsSecureLoadText(reinterpret_cast<const char*>(data), size);
    // The block can go now: DsSecureLoadText works on its own copies and returns just a slot
    // number.
    MemoryManager::Free(data);
    SetMapRef(result, map);
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetMapRef(result, -1);
    IBuffer* buffer = GetIBuffer(ZVGetRef(args, 0, REFTAG_BUFFER, 0, nullptr, true, false));
    if (!buffer) return;
    // Only what follows the position is the text: the bytes before it belong
    // to whatever was written ahead of the map.
    const int remaining = buffer->Remaining();
    // Tested before the read, so a buffer with less than a header left keeps its position.
    if (remaining < int(kHeaderLength)) return;
    std::vector<char> text(size_t(remaining) + 1, 0);
    const int got = buffer->Read(text.data(), 1, remaining);
    if (got <= 0) return;
    // The text ends at the first zero byte or at the last byte read, whichever comes first.
    SetMapRef(result, DsSecureLoadText(text.data(), strnlen(text.data(), size_t(got))));
}
