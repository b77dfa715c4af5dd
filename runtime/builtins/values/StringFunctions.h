// The string family: the text of a value with its "{0}" placeholders,
// formatting, characters, bytes and positions, substrings, editing, case,
// trimming, splitting, joining and walking; and the compiled code's calls.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;
struct ZVRValue;

// `@@string@@`: the text of one value, the string itself when it is the only
// argument, or the first argument as a format whose "{0}", "{1}", ... take the
// texts of the further arguments. Doubled braces are kept as they are.
void F_StringInternal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Placeholder expansion: each "{i}" with i below the number of texts becomes
// texts[i]; with `braceEscapes` "{{" and "}}" become single braces.
std::string StringExpandPlaceholders(const char* format, const std::vector<const char*>& texts, bool braceEscapes);

// The text of a value: a string gives its own text (not a copy, owned by the
// value); any other value gives a new block of the exact size that the caller
// frees with ZVFree.
const char* ZVKTL_string(const ZVRValue& value);

// `string`: as `@@string@@`, but "{{" and "}}" in the format become single braces.
void F_String(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringFormat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHashToNewline(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Chr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnsiChar(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ord(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCharAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringOrdAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSetByteAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringPos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringPosExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLastPos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLastPosExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_StringDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringInsert(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLower(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringUpper(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringRepeat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLetters(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringDigits(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLettersDigits(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplaceAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringStartsWith(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringEndsWith(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringTrimStart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringTrimEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringTrim(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSplit(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSplitExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringJoin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringJoinExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringConcat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringConcatExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringForEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The byte at a 1-based byte position clamped to the text (0 for an empty text).
int ZVKTL_StringByteAt(const char* text, int position);
