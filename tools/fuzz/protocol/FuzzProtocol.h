// Feeds one byte string to the service's readers of request texts: raw form
// bodies, the escaping tokens, account and file addresses, the name, password
// and file-name rules, the log's masking, the HTTP side's percent-decoding,
// reset form and catalogue paths, sync stamps and the teacher flag of
// uploaded account files. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the field cap and the unescaped tail field of the
// capped split; the rest is the text every reader is given. Traps when a
// reader breaks a rule the others rely on (a split that loses or invents a
// field, an escape that does not come back, a name rule that lets a path
// through, a mask that leaves a password). Returns the number of fields of
// the plain split.
int FuzzProtocolOnce(const uint8_t* data, size_t size);
