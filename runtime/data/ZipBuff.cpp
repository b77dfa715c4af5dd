/*
 * Opens a zip archive held in a memory buffer, lets entries be added, and on closing stores the
 * result back into buffers. The opening call copies the buffer into a libzip source and keeps its
 * own reference to it, because libzip writes the finished archive into that same source and the
 * closing call reads it from there. The result goes to the output buffer first and then replaces
 * the content of the source buffer. A successful close frees the handle; after a failed one the
 * caller still owns it, can ask for the error, and must discard it.
 */
#include "runtime/data/ZipBuff.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/data/Buffer.h"

struct ZipBuff {
    zip_t* archive = nullptr;
    zip_source_t* source = nullptr;  // kept past the archive's close to read the result back
    IBuffer* sourceBuffer = nullptr;
    IBuffer* outputBuffer = nullptr;
    bool changed = false;
    int error = ZIP_ER_OK;
};

namespace {

// The used bytes of a buffer, copied into memory libzip may own and free.
zip_source_t* SourceOverBuffer(IBuffer* buffer, zip_error_t* error) {
    const int used = buffer->UsedSize();
    // An empty buffer becomes an empty source, which zip_open_buff then opens as a new archive.
    if (used <= 0) return zip_source_buffer_create(nullptr, 0, 0, error);
    void* copy = std::malloc(size_t(used));
    if (!copy) {
        zip_error_set(error, ZIP_ER_MEMORY, 0);
        return nullptr;
    }
    std::memcpy(copy, buffer->Data(), size_t(used));
    // The 1 hands the block to libzip, which frees it with the source; only when no source was
    // made is it still ours to free.
    zip_source_t* source = zip_source_buffer_create(copy, zip_uint64_t(used), 1, error);
    if (!source) std::free(copy);
    return source;
}

// Everything the source holds after the archive wrote into it.
bool ReadBack(zip_source_t* source, std::vector<uint8_t>& bytes) {
    if (zip_source_open(source) < 0) return false;
    bytes.clear();
    uint8_t block[8192];
    for (;;) {
        // Reads until a count of 0: 20000 bytes can arrive as 8192, 8192 and 3616. A negative
        // count is an error, and the source is closed on that path as well.
        const zip_int64_t n = zip_source_read(source, block, sizeof block);
        if (n < 0) {
            zip_source_close(source);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), block, block + n);
    }
    zip_source_close(source);
    return true;
}

bool SameAsBuffer(const std::vector<uint8_t>& bytes, IBuffer* buffer) {
    return int64_t(bytes.size()) == buffer->UsedSize() &&
           (bytes.empty() || std::memcmp(bytes.data(), buffer->Data(), bytes.size()) == 0);
}

void FreeHandle(ZipBuff* handle) {
    // Discarding drops the archive's changes and its reference to the source; the second
    // reference, taken at opening, is released next. The two buffers belong to the caller and are
    // not touched.
    if (handle->archive) zip_discard(handle->archive);
    if (handle->source) zip_source_free(handle->source);
    delete handle;
}

}  // namespace

ZipBuff* zip_open_buff(IBuffer* source, int flags, int* errorOut, IBuffer* output) {
    auto fail = [errorOut](int code) -> ZipBuff* {
        if (errorOut) *errorOut = code;
        return nullptr;
    };
    if (!source) return fail(ZIP_ER_INVAL);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = SourceOverBuffer(source, &error);
    if (!src) {
        // The code has to be taken out before zip_error_fini releases the error.
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return fail(code);
    }
    // ZIP_CHECKCONS is the one caller flag passed on; the others are ignored.
    int openFlags = flags & ZIP_CHECKCONS;
    if (source->UsedSize() <= 0) openFlags |= ZIP_CREATE;
    zip_source_keep(src);  // one reference for the archive, one to read the result back
    zip_t* archive = zip_open_from_source(src, openFlags, &error);
    if (!archive) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        zip_source_free(src);  // the failed open handed its reference back
        zip_source_free(src);
        return fail(code);
    }
    zip_error_fini(&error);
    auto* handle = new ZipBuff;
    handle->archive = archive;
    handle->source = src;
    handle->sourceBuffer = source;
    handle->outputBuffer = output;
    if (errorOut) *errorOut = ZIP_ER_OK;
    return handle;
}

zip_t* ZipBuff_Archive(ZipBuff* handle) { return handle ? handle->archive : nullptr; }

int ZipBuff_Error(ZipBuff* handle) { return handle ? handle->error : ZIP_ER_INVAL; }

int64_t ZipBuff_AddEntry(ZipBuff* handle, const char* name, const uint8_t* bytes, int64_t size, bool overwrite) {
    // Null bytes are accepted with a size of 0, which adds an empty entry.
    if (!handle || !handle->archive || !name || size < 0 || (size > 0 && !bytes)) {
        if (handle) handle->error = ZIP_ER_INVAL;
        return -1;
    }
    void* copy = nullptr;
    if (size > 0) {
        copy = std::malloc(size_t(size));
        if (!copy) {
            handle->error = ZIP_ER_MEMORY;
            return -1;
        }
        std::memcpy(copy, bytes, size_t(size));
    }
    // From here the copy belongs to the libzip source, so later failures free the source and not
    // the block.
    zip_source_t* data = zip_source_buffer(handle->archive, copy, zip_uint64_t(size), 1);
    if (!data) {
        std::free(copy);
        handle->error = zip_error_code_zip(zip_get_error(handle->archive));
        return -1;
    }
    // Without overwrite, a name already in the archive makes this fail. On success the archive
    // owns the source, so it is freed here only after a failure.
    const zip_int64_t index =
        zip_file_add(handle->archive, name, data, ZIP_FL_ENC_UTF_8 | (overwrite ? ZIP_FL_OVERWRITE : 0));
    if (index < 0) {
        zip_source_free(data);
        handle->error = zip_error_code_zip(zip_get_error(handle->archive));
        return -1;
    }
    if (zip_set_file_compression(handle->archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) < 0) {
        // The error is read before the entry is taken out again, since zip_delete may set another
        // one on the archive.
        handle->error = zip_error_code_zip(zip_get_error(handle->archive));
        zip_delete(handle->archive, zip_uint64_t(index));
        return -1;
    }
    handle->changed = true;
    return index;
}

int zip_close_buff(ZipBuff* handle) {
    if (!handle) return -1;
    if (!handle->archive) {
        handle->error = ZIP_ER_INVAL;
        return -1;
    }
    // Read-only, or nothing to keep: an empty archive is never written.
    if (!handle->outputBuffer || zip_get_num_entries(handle->archive, 0) <= 0) {
        FreeHandle(handle);
        return 0;
    }
    // libzip leaves the archive open when this fails, so the handle stays complete for
    // zip_discard_buff.
    if (zip_close(handle->archive) < 0) {
        handle->error = zip_error_code_zip(zip_get_error(handle->archive));
        return -1;
    }
    // The successful close has freed the archive; a pointer left here would be discarded a second
    // time by FreeHandle.
    handle->archive = nullptr;
    std::vector<uint8_t> bytes;
    // The buffers count in int, so a larger result could not be written to them.
    if (!ReadBack(handle->source, bytes) || bytes.size() > size_t(INT32_MAX)) {
        handle->error = ZIP_ER_READ;
        return -1;
    }
    // Deleting entries through the archive counts as a change even when our own
    // flag never saw it: compare with what was there instead.
    if (!handle->changed && SameAsBuffer(bytes, handle->sourceBuffer)) {
        FreeHandle(handle);
        return 0;
    }
    IBuffer* out = handle->outputBuffer;
    const int n = int(bytes.size());
    // Written at the output's current position. Doing this before the source is touched means a
    // failure here leaves the source's old content in place.
    if (out->Write(bytes.data(), 1, n) != n) {
        handle->error = ZIP_ER_WRITE;
        return -1;
    }
    IBuffer* source = handle->sourceBuffer;
    // Emptied first, then sized to exactly n, so no old bytes remain behind a shorter archive. The
    // size is checked below because the resize may not have worked.
    source->Resize(0);
    source->Resize(n);
    source->Seek(0);
    if (source->Size() != n || source->Write(bytes.data(), 1, n) != n) {
        handle->error = ZIP_ER_WRITE;
        return -1;
    }
    source->Seek(0);
    FreeHandle(handle);
    return 0;
}

void zip_discard_buff(ZipBuff* handle) {
    if (handle) FreeHandle(handle);
}
