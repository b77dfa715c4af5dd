// "json_decode" of a JSON object read straight into ds containers, without
// json-c's tree: that tree took some 700 bytes for each small object of the
// text (a 40 MB account file held 1.7 GB while it was decoded), and the
// containers were made from it only once it was whole.
//
// The reader takes plain JSON only: an object at the top, objects, arrays,
// strings with the standard escapes (\u pairs included), numbers in JSON's
// own form, true, false and null, between spaces, tabs and line ends. For
// such a text json-c's reading is fully known, and the containers, their
// indices, their members' order and every value are the ones json_decode
// makes from json-c's tree. Anything else (comments, single quotes, other
// escapes or a lone surrogate, control characters in a string, a NUL in a
// member name, numbers in any other form or beyond 64 bits, NaN and
// infinities, trailing commas, a member named twice, nesting of 100 levels
// or more, or text after the object) is left to json-c: the reader then
// gives back everything it made and says so.
#pragma once

#include <cstddef>

// The index of a new ds_map holding the object's members (nested maps and
// lists made and marked as json_decode makes them), or -1 when the text is
// not one this reader takes; nothing is left made then.
int JsonDecodeObjectDirect(const char* text, size_t length);
