// The string family: the text of a value with its "{0}" placeholders,
// formatting, characters, bytes and positions, substrings, editing, case,
// trimming, splitting, joining and walking; and the compiled code's calls.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/code/BuiltinSignature.h"

struct ZVRValue;

// `@@string@@`: the text of one value, the string itself when it is the only
// argument, or the first argument as a format whose "{0}", "{1}", ... take the
// texts of the further arguments. Doubled braces are kept as they are.
BuiltinFunction F_StringInternal;

// Placeholder expansion: each "{i}" with i below the number of texts becomes
// texts[i]; with `braceEscapes` "{{" and "}}" become single braces.
std::string StringExpandPlaceholders(const char* format, const std::vector<const char*>& texts, bool braceEscapes);

// The text of a value: a string gives its own text (not a copy, owned by the
// value); any other value gives a new block of the exact size that the caller
// frees with ZVFree.
const char* ZVKTL_string(const ZVRValue& value);

// `string`: as `@@string@@`, but "{{" and "}}" in the format become single braces.
BuiltinFunction F_String;
BuiltinFunction F_StringExt;
BuiltinFunction F_StringFormat;
BuiltinFunction F_StringHashToNewline;
BuiltinFunction F_Chr;
BuiltinFunction F_AnsiChar;
BuiltinFunction F_Ord;
BuiltinFunction F_StringLength;
BuiltinFunction F_StringByteLength;
BuiltinFunction F_StringCharAt;
BuiltinFunction F_StringOrdAt;
BuiltinFunction F_StringByteAt;
BuiltinFunction F_StringSetByteAt;
BuiltinFunction F_StringPos;
BuiltinFunction F_StringPosExt;
BuiltinFunction F_StringLastPos;
BuiltinFunction F_StringLastPosExt;
BuiltinFunction F_StringCopy;

BuiltinFunction F_StringDelete;
BuiltinFunction F_StringInsert;
BuiltinFunction F_StringLower;
BuiltinFunction F_StringUpper;
BuiltinFunction F_StringRepeat;
BuiltinFunction F_StringLetters;
BuiltinFunction F_StringDigits;
BuiltinFunction F_StringLettersDigits;
BuiltinFunction F_StringReplace;
BuiltinFunction F_StringReplaceAll;
BuiltinFunction F_StringCount;
BuiltinFunction F_StringStartsWith;
BuiltinFunction F_StringEndsWith;
BuiltinFunction F_StringTrimStart;
BuiltinFunction F_StringTrimEnd;
BuiltinFunction F_StringTrim;
BuiltinFunction F_StringSplit;
BuiltinFunction F_StringSplitExt;
BuiltinFunction F_StringJoin;
BuiltinFunction F_StringJoinExt;
BuiltinFunction F_StringConcat;
BuiltinFunction F_StringConcatExt;
BuiltinFunction F_StringForEach;

// The byte at a 1-based byte position clamped to the text (0 for an empty text).
int ZVKTL_StringByteAt(const char* text, int position);
