// Zip archives that live in byte buffers instead of files. The worker jobs that
// unzip a loaded archive, or compose one for an asynchronous save, use these so
// that no file is opened, created, renamed or removed off the main thread.
//
// Reading and writing go through libzip's public interface: the handle wraps a
// libzip archive opened over an in-memory source, so entry lookups, stats and
// reads are libzip's own (`zip_fopen_index`, `zip_stat_index`, ...) on
// `ZipBuff_Archive`.
#pragma once

#include <cstdint>

#include <zip.h>

class IBuffer;

struct ZipBuff;

// Opens the archive held in `source`'s used bytes. An empty source gives a new,
// empty archive. Of the open flags only the consistency check (ZIP_CHECKCONS, 4)
// is honoured. On failure returns null and stores libzip's error code (19 not a
// zip archive, 1 multi-disk, 21 inconsistent, ...) through `errorOut` when given.
// `output`, when given, is the scratch buffer the close composes the new archive
// in; without it the archive is read-only and closing writes nothing.
// Neither buffer is changed by an open.
ZipBuff* zip_open_buff(IBuffer* source, int flags, int* errorOut, IBuffer* output);

// The libzip archive behind the handle, for listing and reading entries.
zip_t* ZipBuff_Archive(ZipBuff* handle);

// Adds (or, with `overwrite`, replaces) an entry holding a copy of `bytes`,
// deflated at level 9. Returns the entry's index, or -1 with the handle's error
// set (a duplicate name gives ZIP_ER_EXISTS).
int64_t ZipBuff_AddEntry(ZipBuff* handle, const char* name, const uint8_t* bytes, int64_t size, bool overwrite = false);

// Closes the archive. A handle without changes, or without any entry, writes
// nothing. Otherwise the new archive is composed in the output buffer (from its
// position on) and then replaces the source buffer's contents from offset 0.
// Returns 0 and frees the handle; or -1, leaving the source buffer as it was and
// the handle alive with its error (`ZipBuff_Error`) for `zip_discard_buff`.
int zip_close_buff(ZipBuff* handle);

// Frees the handle without writing anything.
void zip_discard_buff(ZipBuff* handle);

// libzip's error code of the last failure on the handle.
int ZipBuff_Error(ZipBuff* handle);
