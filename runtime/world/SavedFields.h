// Typed fields of the saved game state: writers and checked readers over a
// byte buffer, and the clean-up of values read back from a save.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;

namespace saved {

void PutS32(IBuffer* buffer, int64_t value);
// Doubles go through the buffer's own conversion (truncation toward zero).
void PutS32f(IBuffer* buffer, double value);
void PutU32(IBuffer* buffer, uint32_t value);
void PutF32(IBuffer* buffer, double value);
void PutF64(IBuffer* buffer, double value);
// A zero-terminated text; null is written as an empty text.
void PutText(IBuffer* buffer, const char* text);

// Each reader is false once the buffer ends before the field.
bool GetS32(IBuffer* buffer, int32_t& out);
bool GetU32(IBuffer* buffer, uint32_t& out);
bool GetF32(IBuffer* buffer, float& out);
bool GetF64(IBuffer* buffer, double& out);
// A new text block (free with ZVStrFree), or null when no terminated text is left.
char* GetText(IBuffer* buffer);
// A count that the remaining bytes can hold when every entry takes at least
// `minBytes`; false for a negative count or one the buffer cannot hold.
bool GetCount(IBuffer* buffer, int minBytes, int32_t& out);

// A saved value carries payloads only for numbers, texts, arrays and plain
// integers; any other kind read back (an object, an accessor, a damaged kind
// word) has no object behind it and becomes undefined, in nested arrays too.
void SanitiseLoadedValue(RValue* value);

}  // namespace saved
