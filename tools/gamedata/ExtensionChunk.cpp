// Writer of the extension chunk.
#include "tools/gamedata/ExtensionChunk.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// Offsets to records placed later: one label per record, in list order.
std::vector<Label> offsetList(GameDataWriter& w, size_t count) {
    // Only the count and the placeholder offsets are written here. The caller has to place each
    // returned label, or finish() throws.
    w.u32(static_cast<uint32_t>(count));
    std::vector<Label> labels;
    for (size_t i = 0; i < count; ++i) {
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    return labels;
}

void writeFunction(GameDataWriter& w, const ExtensionFunctionRecord& f) {
    w.stringOffsetOrZero(f.name);
    w.i32(f.id);
    w.i32(f.kind);
    w.i32(f.resultType);
    w.stringOffsetOrZero(f.externalName);
    // The argument types follow their count directly, without offsets, so the length of a function
    // record varies and it must be reached through its label.
    w.u32(static_cast<uint32_t>(f.argumentTypes.size()));
    for (int32_t t : f.argumentTypes) w.i32(t);
}

void writeFile(GameDataWriter& w, const ExtensionFileRecord& f) {
    w.stringOffsetOrZero(f.fileName);
    w.stringOffsetOrZero(f.finalFunction);
    w.stringOffsetOrZero(f.initFunction);
    w.i32(f.kind);
    // The function list sits at the end of the file record, and the functions follow it before the
    // next file begins.
    std::vector<Label> functions = offsetList(w, f.functions.size());
    for (size_t i = 0; i < f.functions.size(); ++i) {
        w.place(functions[i]);
        writeFunction(w, f.functions[i]);
    }
}

void writePackage(GameDataWriter& w, const ExtensionPackageRecord& p) {
    w.stringOffsetOrZero(p.folder);
    w.stringOffsetOrZero(p.name);
    w.stringOffsetOrZero(p.version);
    w.stringOffsetOrZero(p.className);
    // Both offsets come before either list because the options start wherever the files end, which
    // is unknown until the files are written. The files label lands right after these two words.
    Label files = w.newLabel(), options = w.newLabel();
    w.offset(files);
    w.offset(options);
    w.place(files);
    std::vector<Label> fileRecords = offsetList(w, p.files.size());
    for (size_t i = 0; i < p.files.size(); ++i) {
        w.place(fileRecords[i]);
        writeFile(w, p.files[i]);
    }
    w.place(options);
    std::vector<Label> optionRecords = offsetList(w, p.options.size());
    for (size_t i = 0; i < p.options.size(); ++i) {
        w.place(optionRecords[i]);
        w.stringOffsetOrZero(p.options[i].name);
        // An empty value encodes to an empty text but still gets a real offset to a pooled empty
        // string, unlike the name above, which becomes 0.
        w.stringOffset(extensionBase64(p.options[i].value));
        w.i32(p.options[i].kind);
    }
}

}  // namespace

std::string extensionBase64(const std::string& plain) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < plain.size(); i += 3) {
        // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
        // otherwise extend its sign into the higher bits.
        uint32_t n = uint32_t(uint8_t(plain[i])) << 16;
        if (i + 1 < plain.size()) n |= uint32_t(uint8_t(plain[i + 1])) << 8;
        if (i + 2 < plain.size()) n |= uint32_t(uint8_t(plain[i + 2]));
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        // Missing input bytes count as zero bits and their digits become "=". For "Ma", n is
        // 0x4D6100, the digits are 19, 22 and 4, and the result is "TWE=". Empty input gives an
        // empty text.
        out += i + 1 < plain.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < plain.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

void writeExtensionChunk(GameDataWriter& w, const std::vector<ExtensionPackageRecord>& packages) {
    w.beginChunk("EXTN");
    // The package count comes first in this chunk, with no version word before it.
    std::vector<Label> records = offsetList(w, packages.size());
    for (size_t i = 0; i < packages.size(); ++i) {
        w.place(records[i]);
        writePackage(w, packages[i]);
    }
    w.endChunk();
}

}  // namespace gamedata
