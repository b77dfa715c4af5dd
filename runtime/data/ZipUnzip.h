// Unpacking a zip archive into a folder of the save area: the path test every
// entry passes before anything is written, and the synchronous extraction.
#pragma once

#include <cstdint>
#include <string>

// The longest full path an entry may have (a 1,024-byte buffer keeps 1,022
// characters); a longer one would be cut, so it is refused rather than written
// somewhere else.
inline constexpr size_t kUnzipPathLimit = 1022;

// True when `fullPath` (destination, "/" and the entry's name) may be written:
// it lies below `destination`, none of the name's components (split on "/" and
// "\") is "..", and it fits the path limit.
bool isValidPath(const std::string& destination, const std::string& fullPath);

// Deflate turns one compressed byte into at most about 1,032 bytes, so a
// deflated entry may declare no more than this many bytes per compressed byte.
inline constexpr uint64_t kDeflateMostBytesPerByte = 1032;
// The compression methods whose declared sizes can be checked.
inline constexpr uint16_t kZipMethodStored = 0;
inline constexpr uint16_t kZipMethodDeflated = 8;

// True when an entry's declared sizes could come out of an archive of
// `archiveBytes` bytes: its compressed bytes fit in the archive, a stored
// entry declares exactly those bytes and a deflated one no more than deflate
// can make of them. An archive that lies about a size is refused before a
// byte is read or a block of that size is made.
bool ZipEntrySizesPlausible(uint64_t size, uint64_t compressedSize, uint16_t method, uint64_t archiveBytes);

// Extracts every entry of the archive at `archivePath` (a real path) into the
// folder `destination` (a real path). Returns the number of entries in the
// archive (refused, failed and empty ones included), or 0 when it cannot be
// opened. Entries are streamed to disk in pieces (never held whole), each
// written beside its target and renamed over it once read to its end with
// its checksum passed; an entry whose declared sizes the archive cannot hold
// is refused and reported like a damaged one. When `names` is given, the full path of each accepted entry whose
// index is below `capacity` is written at names + index * stride, cut to
// stride - 1 characters and terminated.
int Command_Unzip(const char* archivePath, const char* destination, int capacity = 0, int stride = 0,
                  char* names = nullptr);
