// The atlas: pages and regions read from our atlas text (see Skeleton.h).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/sprites/skeleton/KitInternal.h"

using namespace skeletonkit;

namespace {

// Turns atlas text into two linked lists, pages and regions, that hang on one spAtlas, and finds
// regions by name. A file goes through spAtlas_createFromFile to spAtlas_create, which runs Parse.
// Parse first reads all lines, then calls the create callback for the pages, and last works out
// the UVs of the regions. The texture callbacks are shared by all atlases and must be set before
// an atlas is created if its textures are to be made. The error text is kept per thread, and a
// refused text leaves no atlas behind.
spAtlasPageCreateTextureFunc g_createTexture = nullptr;
spAtlasPageDisposeTextureFunc g_disposeTexture = nullptr;
// spAtlas_getError hands out a pointer into this string, so the pointer is good only until the
// next create or failure on the same thread.
thread_local std::string t_atlasError;

// A half-open span into the atlas text: `end` points one past the last character. It owns nothing
// and has no closing zero.
struct Line {
    const char* begin;
    const char* end;
};

// Narrows the span in place without touching the text. A '\r' is dropped at the end only, so lines
// ending in "\r\n" read the same as lines ending in "\n".
void TrimLine(Line& line) {
    while (line.begin < line.end && (*line.begin == ' ' || *line.begin == '\t')) ++line.begin;
    while (line.end > line.begin && (line.end[-1] == ' ' || line.end[-1] == '\t' || line.end[-1] == '\r')) --line.end;
}

// Reads up to `count` integers; true when exactly that many stand on the line.
bool ReadInts(const char* begin, const char* end, int* out, int count) {
    // strtol needs a closing zero. Run on the span itself it would skip the newline as white space
    // and take numbers from the next line.
    std::string text(begin, end);
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* next = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        const long value = std::strtol(p, &next, 10);
        // `next == p` means no digits were found. The INT limits matter where long is wider than
        // int; elsewhere ERANGE already catches the overflow.
        if (next == p || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
        out[i] = static_cast<int>(value);
        p = next;
    }
    while (*p == ' ' || *p == '\t') ++p;
    // Left-over characters refuse the line: "4 8" read with a count of 1 fails at the 8.
    return *p == 0;
}

bool Fail(int lineNumber, const char* what) {
    // snprintf cuts a longer message to fit. The false result lets Parse write `return Fail(...)`.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "Atlas line %d: %s", lineNumber, what);
    t_atlasError = buffer;
    return false;
}

void DisposePages(spAtlas* atlas) {
    spAtlasPage* page = atlas->pages;
    while (page) {
        // The link must be read before the page is freed. The callback runs in between, while the
        // page and its name are still valid.
        spAtlasPage* next = page->next;
        if (g_disposeTexture) g_disposeTexture(page);
        spAtlasPage_dispose(page);
        page = next;
    }
    atlas->pages = nullptr;
}

void DisposeRegions(spAtlas* atlas) {
    spAtlasRegion* region = atlas->regions;
    while (region) {
        spAtlasRegion* next = region->next;
        spAtlasRegion_dispose(region);
        region = next;
    }
    atlas->regions = nullptr;
}

// Stops at the first bad line and returns false with the records made so far still linked to the
// atlas, so the caller has to free them. Only `length` bounds the text; it needs no closing zero.
bool Parse(spAtlas* atlas, const char* text, int length, const char* dir) {
    spAtlasPage* page = nullptr;
    // Points at the link that the next page goes into, first the list head and then the last
    // page's `next`. This keeps text order without a walk or a special case for the first page.
    spAtlasPage** pageTail = &atlas->pages;
    spAtlasRegion* region = nullptr;
    spAtlasRegion** regionTail = &atlas->regions;
    const char* p = text;
    const char* end = text + length;
    int lineNumber = 0;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        // A last line without a newline runs to the end of the text; `p` then becomes `end` and
        // the loop stops.
        if (!eol) eol = end;
        Line line{p, eol};
        p = eol < end ? eol + 1 : end;
        ++lineNumber;
        TrimLine(line);
        // Blank and '#' lines are skipped after counting, so the numbers in error messages match
        // the text.
        if (line.begin == line.end || *line.begin == '#') continue;
        // Names are later handled as C strings, which a zero byte would cut short.
        if (std::memchr(line.begin, 0, static_cast<size_t>(line.end - line.begin)))
            return Fail(lineNumber, "contains a zero byte");
        const char* keyEnd = line.begin;
        while (keyEnd < line.end && *keyEnd != ' ' && *keyEnd != '\t') ++keyEnd;
        const std::string key(line.begin, keyEnd);
        const char* value = keyEnd;
        while (value < line.end && (*value == ' ' || *value == '\t')) ++value;
        int numbers[2] = {0, 0};
        if (key == "page") {
            if (value == line.end) return Fail(lineNumber, "page without a file name");
            page = spAtlasPage_create(atlas, std::string(value, line.end).c_str());
            *pageTail = page;
            pageTail = &page->next;
            // Closes the open region, so that a following "size" or "pma" applies to the new page.
            region = nullptr;
        } else if (key == "region") {
            if (!page) return Fail(lineNumber, "region before any page");
            if (value == line.end) return Fail(lineNumber, "region without a name");
            region = spAtlasRegion_create();
            region->name = CopyText(value, static_cast<size_t>(line.end - value));
            region->page = page;
            // Stays -1 unless an "index" line gives another number.
            region->index = -1;
            *regionTail = region;
            regionTail = &region->next;
        } else if (key == "size") {
            if (!page) return Fail(lineNumber, "size before any page");
            if (!ReadInts(value, line.end, numbers, 2) || numbers[0] < 0 || numbers[1] < 0)
                return Fail(lineNumber, "size needs two numbers of 0 or more");
            if (region) {
                // Also resets the original size, so "orig" has to follow "size": "orig 10 10" and
                // then "size 8 8" leaves 8 by 8.
                region->width = region->originalWidth = numbers[0];
                region->height = region->originalHeight = numbers[1];
            } else {
                page->width = numbers[0];
                page->height = numbers[1];
            }
        } else if (key == "pma") {
            if (!page || region) return Fail(lineNumber, "pma belongs to a page");
            if (!ReadInts(value, line.end, numbers, 1)) return Fail(lineNumber, "pma needs 0 or 1");
            page->pma = numbers[0] != 0;
        } else if (key == "xy" || key == "offset" || key == "orig" || key == "rotate" || key == "index") {
            if (!region) return Fail(lineNumber, (key + " belongs to a region").c_str());
            const int count = (key == "rotate" || key == "index") ? 1 : 2;
            if (!ReadInts(value, line.end, numbers, count)) return Fail(lineNumber, (key + " needs numbers").c_str());
            if (key == "xy") {
                if (numbers[0] < 0 || numbers[1] < 0) return Fail(lineNumber, "negative region position");
                region->x = numbers[0];
                region->y = numbers[1];
            } else if (key == "offset") {
                region->offsetX = numbers[0];
                region->offsetY = numbers[1];
            } else if (key == "orig") {
                if (numbers[0] < 0 || numbers[1] < 0) return Fail(lineNumber, "negative original size");
                region->originalWidth = numbers[0];
                region->originalHeight = numbers[1];
            } else if (key == "rotate") {
                region->rotate = numbers[0] != 0;
            } else {
                region->index = numbers[0];
            }
        } else {
            return Fail(lineNumber, ("unknown statement '" + key + "'").c_str());
        }
    }
    // Textures are made in page order once the text is known to be sound.
    for (spAtlasPage* each = atlas->pages; each; each = each->next) {
        if (g_createTexture) {
            // `dir` is put in front as it stands and must bring its own separator: "ui/" and
            // "a.png" give "ui/a.png". The string lives only for the duration of the callback.
            const std::string path = std::string(dir ? dir : "") + each->name;
            g_createTexture(each, path.c_str());
        }
    }
    // Runs after the callbacks, so a width or height that a callback writes to its page is the one
    // used here.
    for (spAtlasRegion* each = atlas->regions; each; each = each->next) {
        const spAtlasPage* owner = each->page;
        // A page without a size divides by 1, which avoids a division by zero and leaves the UVs
        // in pixels.
        const float w = owner->width > 0 ? static_cast<float>(owner->width) : 1.0f;
        const float h = owner->height > 0 ? static_cast<float>(owner->height) : 1.0f;
        // A rotated region takes up its height across the page and its width down it. With width
        // 30, height 10 and x 50 on a page 100 wide, `across` is 10, so u is 0.5 and u2 is 0.6.
        const int across = each->rotate ? each->height : each->width;
        const int down = each->rotate ? each->width : each->height;
        each->u = static_cast<float>(each->x) / w;
        each->v = static_cast<float>(each->y) / h;
        each->u2 = static_cast<float>(each->x + across) / w;
        each->v2 = static_cast<float>(each->y + down) / h;
    }
    return true;
}

}  // namespace

extern "C" {

void spSetAtlasPageCallbacks(spAtlasPageCreateTextureFunc create, spAtlasPageDisposeTextureFunc dispose) {
    g_createTexture = create;
    g_disposeTexture = dispose;
}

const char* spAtlas_getError(void) { return t_atlasError.c_str(); }

spAtlas* spAtlas_create(const char* text, int length, const char* dir, void* rendererObject) {
    // Cleared first, so that after a success no message from an earlier atlas remains.
    t_atlasError.clear();
    if (!text || length < 0) {
        t_atlasError = "Atlas text missing";
        return nullptr;
    }
    spAtlas* atlas = NewZeroed<spAtlas>();
    atlas->rendererObject = rendererObject;
    if (!Parse(atlas, text, length, dir)) {
        // No texture was made for a refused text: free the records only.
        DisposeRegions(atlas);
        for (spAtlasPage* page = atlas->pages; page;) {
            spAtlasPage* next = page->next;
            spAtlasPage_dispose(page);
            page = next;
        }
        _spFree(atlas);
        return nullptr;
    }
    return atlas;
}

spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject) {
    int length = 0;
    char* text = _spUtil_readFile(path, &length);
    if (!text) {
        t_atlasError = std::string("Atlas file not found: ") + (path ? path : "");
        return nullptr;
    }
    std::string dir(path);
    // Both kinds of slash count and the slash is kept: "art/hero.atlas" gives "art/", while a bare
    // file name gives an empty directory.
    const size_t slash = dir.find_last_of("/\\");
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    spAtlas* atlas = spAtlas_create(text, length, dir.c_str(), rendererObject);
    _spFree(text);
    return atlas;
}

void spAtlas_dispose(spAtlas* atlas) {
    if (!atlas) return;
    // Regions point at their pages, so they go first.
    DisposeRegions(atlas);
    DisposePages(atlas);
    _spFree(atlas);
}

// A linear search with an exact, case-sensitive match. When several regions share a name, the
// first in text order wins; the others can be reached only through the list.
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name) {
    if (!atlas || !name) return nullptr;
    for (spAtlasRegion* region = atlas->regions; region; region = region->next)
        if (std::strcmp(region->name, name) == 0) return region;
    return nullptr;
}

// Sets the back pointer but does not link the page into the atlas; Parse does that.
spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name) {
    spAtlasPage* page = NewZeroed<spAtlasPage>();
    page->atlas = atlas;
    page->name = CopyText(name ? name : "");
    return page;
}

// Frees the record and its name only. It neither unlinks the page nor calls the texture callback.
void spAtlasPage_dispose(spAtlasPage* page) {
    if (!page) return;
    _spFree(page->name);
    _spFree(page);
}

spAtlasRegion* spAtlasRegion_create(void) { return NewZeroed<spAtlasRegion>(); }

void spAtlasRegion_dispose(spAtlasRegion* region) {
    if (!region) return;
    _spFree(region->name);
    _spFree(region);
}

}  // extern "C"
