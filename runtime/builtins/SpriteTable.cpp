// The sprite table's slots and the sprite operations the built-ins use.
#include "runtime/builtins/SpriteTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/DsMap.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/platform/HttpRequest.h"
#include "runtime/platform/HttpRequestHandler.h"

namespace spritetable {

// Sprite_Reset puts this back to 0, so the count has to be set again after the table is emptied.
int32_t g_OriginalNumberOfSprites = 0;
// Read once per web load, when Sprite_Add_Async hands it to the HTTP layer; a later change affects
// only requests started after it.
int32_t g_webLoadTimeoutMs = 60000;

namespace {

// A null sprite marks an empty slot. The slot owns its sprite through a plain pointer, so whatever
// clears or overwrites the pointer must delete the object first, as Sprite_Delete and Sprite_Reset
// do.
struct Slot {
    CSprite* sprite = nullptr;
    std::string name;
};

// A sprite's index is its position here. Deleting leaves a hole instead of closing the gap, so the
// indexes of other sprites stay valid; new sprites go at the end and holes are not searched for.
std::vector<Slot> g_slots;
SpriteChangedFn g_changed = nullptr;
SurfaceScreenshotPartFn g_screenshot = nullptr;

// The sign test comes first because a negative index cast to size_t would become a huge value.
// True says only that the slot exists; it may still be empty.
bool InTable(int32_t index) { return index >= 0 && size_t(index) < g_slots.size(); }

uint8_t Alpha(uint32_t word) { return uint8_t(word >> 24); }

// The longest result is 11 characters of prefix, 11 for the lowest int and the terminator, 23 in
// all, so 32 bytes always hold it.
std::string NewName(int32_t index) {
    char text[32];
    std::snprintf(text, sizeof text, "__newsprite%d", index);
    return text;
}

// Pixels whose colour equals the bottom-left pixel's become transparent.
void RemoveBackground(Bitmap32& b) {
    // Without pixels there is no bottom-left one to read as the key.
    if (b.pixels.empty()) return;
    // Rows run from the top, so the last row starts at (height - 1) * width: index 12 in a 4 x 4
    // bitmap. Masking off the alpha makes the match depend on colour alone, and matching pixels
    // anywhere in the image are cleared, not just those connected to the corner.
    const uint32_t key = b.pixels[size_t(b.height - 1) * size_t(b.width)] & 0xFFFFFFu;
    for (uint32_t& p : b.pixels)
        if ((p & 0xFFFFFFu) == key) p &= 0xFFFFFFu;
}

// Opaque pixels next to a transparent one get half their alpha.
void SmoothEdges(Bitmap32& b) {
    // Neighbours are tested on an untouched copy. Working in place, a pixel of alpha 1 halved to 0
    // would count as transparent for the pixels after it, and the softening would spread across
    // the image.
    const std::vector<uint32_t> src = b.pixels;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) {
            const size_t at = size_t(y) * size_t(b.width) + size_t(x);
            if (Alpha(src[at]) == 0) continue;
            bool edge = false;
            // Looks at the 3 x 3 block around the pixel, diagonals included, and stops at the
            // first transparent neighbour. The centre is tested too, but it is known to be
            // non-transparent here.
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    // Positions outside the bitmap are skipped, so touching the image border does
                    // not by itself make a pixel an edge.
                    if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) continue;
                    edge = Alpha(src[size_t(ny) * size_t(b.width) + size_t(nx)]) == 0;
                }
            // Integer division rounds down: alpha 255 becomes 127 and alpha 1 becomes 0. The
            // colour bits stay as they were.
            if (edge) b.pixels[at] = (src[at] & 0xFFFFFFu) | (uint32_t(Alpha(src[at]) / 2) << 24);
        }
}

// The bitmap scaled to w x h by nearest pixel.
Bitmap32 Scaled(const Bitmap32& b, int32_t w, int32_t h) {
    if (b.width == w && b.height == h) return b;
    Bitmap32 out;
    out.width = w;
    out.height = h;
    out.pixels.assign(size_t(w) * size_t(h), 0u);
    // A source without pixels gives a fully transparent bitmap of the requested size; it also
    // keeps the loop below from indexing an empty vector.
    if (b.width <= 0 || b.height <= 0) return out;
    // Each target position maps to floor(position * source size / target size). Going from 4
    // columns to 2, columns 0 and 1 read source columns 0 and 2. The product is formed in 64 bits
    // so that large sizes cannot overflow, and the result stays below the source size.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            out.pixels[size_t(y) * size_t(w) + size_t(x)] =
                b.pixels[size_t(int64_t(y) * b.height / h) * size_t(b.width) + size_t(int64_t(x) * b.width / w)];
    return out;
}

// Works on a copy and leaves the source alone. Background removal has to run first, because
// smoothing looks for the transparent pixels it creates; asking for smoothing without removal
// therefore changes nothing.
Bitmap32 Prepared(const Bitmap32& source, bool removeBack, bool smooth) {
    Bitmap32 b = source;
    if (removeBack) RemoveBackground(b);
    if (removeBack && smooth) SmoothEdges(b);
    return b;
}

// The bytes of a file of the save area, else of the bundle; null when neither has it.
uint8_t* ReadImageFile(const char* fileName, uint32_t& size) {
    // The save area is tried first, so a saved file hides a bundled one of the same name. A
    // non-null result belongs to the caller, who releases it with MemoryManager::Free.
    size = 0;
    if (!fileName || !*fileName) return nullptr;
    uint8_t* data = LoadSave::ReadSaveFile(fileName, &size);
    if (!data) data = LoadSave::ReadBundleFile(fileName, &size);
    return data;
}

// Decodes PNG bytes into frames of equal width. The size is checked before
// anything is allocated for the pixels.
bool DecodeFrames(const uint8_t* data, uint32_t size, int32_t frames, bool removeBack, bool smooth,
                  std::vector<Bitmap32>& out, int32_t& frameWidth, int32_t& height) {
    int w = 0, h = 0;
    bool badSignature = false;
    // The tests run left to right and stop at the first failure: null data is never read, and the
    // length is known to fit an int before it is cast to one.
    bool ok = data && size <= uint32_t(INT32_MAX) && ReadPNGSize(data, int(size), &w, &h, &badSignature) &&
              ImageSizeAcceptable(w, h);
    Bitmap32 whole;
    if (ok) {
        whole.width = w;
        whole.height = h;
        whole.pixels.assign(size_t(w) * size_t(h), 0u);
        // A record of its own: the shared one answers again for the same
        // address and length, which a new buffer may well reuse.
        zvPNGFile file;
        // The decoder is pointed at the vector's own storage, so the pixels land in place without
        // a second copy. The vector must not be resized while the record is in use.
        file.pixels = reinterpret_cast<uint8_t*>(whole.pixels.data());
        int dw = 0, dh = 0;
        // The buffer was sized from the dimensions read earlier, so a decode that reports other
        // dimensions is treated as a failure.
        ok = ReadPNGFileCustomContext(&file, data, int(size), &dw, &dh, false) != nullptr && dw == w && dh == h;
        FreePNG(&file, false);
    }
    if (!ok) return false;
    // At most one frame per column: a count beyond the width adds only empty frames.
    const int32_t n = std::min(std::max(frames, 1), w);
    // Integer division drops leftover columns on the right: a 100-pixel strip in 3 frames gives
    // frames 33 wide, and column 99 is not used.
    frameWidth = std::max(w / n, 1);
    height = h;
    out.clear();
    for (int32_t f = 0; f < n; ++f) {
        Bitmap32 frame;
        frame.width = frameWidth;
        frame.height = h;
        frame.pixels.assign(size_t(frameWidth) * size_t(h), 0u);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < frameWidth; ++x) {
                // Column x of frame f lies at f * frameWidth + x in the strip; with frames 33
                // wide, frame 2 starts at column 66.
                const int64_t sx = int64_t(f) * frameWidth + x;
                if (sx < w)
                    frame.pixels[size_t(y) * size_t(frameWidth) + size_t(x)] =
                        whole.pixels[size_t(y) * size_t(w) + size_t(sx)];
            }
        // Background removal works on each frame after cutting, so every frame uses its own
        // bottom-left pixel as the key, not that of the whole strip.
        out.push_back(Prepared(frame, removeBack, smooth));
    }
    return true;
}

// The longest "data:" address taken (its Base64 text decodes to at most 48 MiB).
constexpr size_t kMaxDataAddress = size_t(64) << 20;

// The bytes a "data:...;base64,..." address carries; false for any other
// form (plain percent-coded data is no picture) or one that is too long.
bool DataAddressBytes(const char* address, std::vector<uint8_t>& out) {
    const char* comma = std::strchr(address, ',');
    if (!comma || std::strlen(address) > kMaxDataAddress) return false;
    // The caller has already matched "data:", which holds no comma, so the comma is at offset 5 or
    // later and this length cannot go below zero. For "data:image/png;base64,..." the header is
    // "image/png;base64".
    const std::string header(address + 5, size_t(comma - address - 5));
    // Seven is the length of ";base64". The size test keeps the subtraction from wrapping on a
    // shorter header; the comparison is case-sensitive.
    if (header.size() < 7 || header.compare(header.size() - 7, 7, ";base64") != 0) return false;
    const int length = base64_decoded_length(comma + 1);
    if (length <= 0) return false;
    out.assign(size_t(length), 0);
    // The buffer is first made as large as the computed length and then cut to the count the
    // decoder returns.
    out.resize(size_t(base64_decode(comma + 1, length, out.data(), false)));
    return !out.empty();
}

// Chooses the byte source by prefix and leaves the rest to DecodeFrames. A web address gets no
// special treatment here and is looked up like a file name.
bool LoadFrames(const char* fileName, int32_t frames, bool removeBack, bool smooth, std::vector<Bitmap32>& out,
                int32_t& frameWidth, int32_t& height) {
    if (fileName && std::strncmp(fileName, "data:", 5) == 0) {
        std::vector<uint8_t> bytes;
        return DataAddressBytes(fileName, bytes) &&
               DecodeFrames(bytes.data(), uint32_t(bytes.size()), frames, removeBack, smooth, out, frameWidth, height);
    }
    uint32_t size = 0;
    uint8_t* data = ReadImageFile(fileName, size);
    if (!data) return false;
    const bool ok = DecodeFrames(data, size, frames, removeBack, smooth, out, frameWidth, height);
    // Freed on success and failure alike; DecodeFrames has copied the pixels into bitmaps of their
    // own by now.
    MemoryManager::Free(data);
    return ok;
}

// The image-loaded event (Other 60) of an asynchronous load.
void RaiseImageLoaded(const char* fileName, int32_t index, int32_t status) {
    const DsMapInit entries[] = {
        {"filename", fileName ? fileName : "", 0.0},
        {"id", nullptr, double(index)},
        {"status", nullptr, double(status)},
    };
    // The count passed has to match the number of entries in the array above.
    CreateAsynEventWithDSMap(CreateDsMap(3, entries), 60);
}

// Declared ahead of its definition because WebLoadDone needs it.
void FillFromFrames(CSprite& s, std::vector<Bitmap32> frames, int32_t width, int32_t height, int32_t xorigin,
                    int32_t yorigin);

// Null gives false, and the schemes match in lower case only.
bool IsWebAddress(const char* name) {
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

// A picture on its way from the web into a reserved slot.
struct WebLoad {
    int32_t index;
    int32_t frames;
    int32_t xorigin, yorigin;
    // A copy, because the caller's string need not outlive the request; the event reports it as
    // "filename".
    std::string url;
    // Only compared with the slot's current pointer on delivery, never followed, since the sprite
    // may have been deleted in the meantime.
    CSprite* sprite;  // the slot's sprite when the request started
};

// Delivery of a web picture (main thread): decoded into the slot when the
// slot still holds the sprite it was reserved for.
int WebLoadDone(HTTP_REQ_CONTEXT* record, void* user, int* mapIndex) {
    auto* load = static_cast<WebLoad*>(user);
    // Stays -1 when the request failed or brought no bytes. The branches below set -3 for a slot
    // that changed hands, -6 for data that does not decode and 0 for success.
    int32_t status = -1;
    if (record->m_success && record->m_pData && record->m_received > 0) {
        CSprite* sprite = Sprite_Data(load->index);
        std::vector<Bitmap32> bitmaps;
        int32_t width = 0, height = 0;
        // Tested before decoding, so no work is spent on a picture that has nowhere to go.
        if (!sprite || sprite != load->sprite) {
            status = -3;
        } else if (DecodeFrames(record->m_pData, uint32_t(record->m_received), load->frames, false, false, bitmaps,
                                width, height)) {
            FillFromFrames(*sprite, std::move(bitmaps), width, height, load->xorigin, load->yorigin);
            // Called once the sprite is filled, so the hook sees the new frames and size.
            if (g_changed) g_changed(load->index);
            status = 0;
        } else {
            status = -6;
        }
    }
    const DsMapInit entries[] = {
        {"filename", load->url.c_str(), 0.0},
        {"id", nullptr, double(load->index)},
        {"http_status", nullptr, double(record->m_httpStatus)},
        {"status", nullptr, double(status)},
    };
    *mapIndex = CreateDsMap(4, entries);
    // The event number, the same 60 that RaiseImageLoaded passes; the map with the details travels
    // back through mapIndex.
    return 60;
}

// Releases the WebLoad allocated in Sprite_Add_Async. WebLoadDone leaves it alone, so this is the
// one place that deletes it.
void WebLoadCleanup(HTTP_REQ_CONTEXT* record) {
    delete static_cast<WebLoad*>(record->m_pUserData);
    record->m_pUserData = nullptr;
}

void FillFromFrames(CSprite& s, std::vector<Bitmap32> frames, int32_t width, int32_t height, int32_t xorigin,
                    int32_t yorigin) {
    // Frames, size and origin must all be in place before the two Compute calls at the end: the
    // box reads the frames and size, the cull radius the size and origin. The box mode is kept, so
    // a sprite in mode 2 keeps its rectangle.
    s.m_frames = std::move(frames);
    s.m_numb = int32_t(s.m_frames.size());
    s.m_width = width;
    s.m_height = height;
    s.m_xorigin = xorigin;
    s.m_yorigin = yorigin;
    s.ComputeBoundingBox();
    s.ComputeCullRadius();
}

}  // namespace

// Switching to mode 2 freezes the present box, because ComputeBoundingBox returns at once in that
// mode.
void CSprite::SetBoundingBoxMode(int32_t mode) {
    m_bboxMode = mode;
    ComputeBoundingBox();
}

// Stores the edges without changing the mode, so in modes 0 and 1 the next ComputeBoundingBox
// overwrites them.
void CSprite::SetBoundingBox(float left, float top, float right, float bottom) {
    m_bboxLeft = left;
    m_bboxTop = top;
    m_bboxRight = right;
    m_bboxBottom = bottom;
}

void CSprite::ComputeBoundingBox() {
    if (m_bboxMode == 2) return;
    // The edges are inclusive pixel positions: a 32-pixel-wide sprite runs from 0 to 31. The max
    // keeps an empty sprite at 0 instead of -1.
    const float fullRight = float(std::max(m_width - 1, 0)), fullBottom = float(std::max(m_height - 1, 0));
    if (m_bboxMode == 1 || m_frames.empty()) {
        SetBoundingBox(0, 0, fullRight, fullBottom);
        return;
    }
    // Starts with an inverted box that the first visible pixel replaces. The result is the union
    // over the frames: visible columns 3 to 10 in one frame and 8 to 20 in another give 3 to 20.
    int32_t left = m_width, top = m_height, right = -1, bottom = -1;
    for (const Bitmap32& f : m_frames)
        for (int32_t y = 0; y < f.height; ++y)
            for (int32_t x = 0; x < f.width; ++x) {
                if (Alpha(f.pixels[size_t(y) * size_t(f.width) + size_t(x)]) == 0) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // Still -1 means that no frame has a visible pixel; the whole image is then used.
    if (right < 0) {
        SetBoundingBox(0, 0, fullRight, fullBottom);
        return;
    }
    SetBoundingBox(float(left), float(top), float(right), float(bottom));
}

// The distance from the origin to the farthest corner, which covers the image at any rotation
// about the origin. A 64 x 48 sprite gives 80 with its origin at (0, 0) and 40 with it at (32,
// 24).
void CSprite::ComputeCullRadius() {
    const float dx = float(std::max(m_xorigin, m_width - m_xorigin));
    const float dy = float(std::max(m_yorigin, m_height - m_yorigin));
    m_cullRadius = std::sqrt(dx * dx + dy * dy);
}

void CSprite::ComputeMask(bool separate, int32_t mode, const float rect[4], int32_t kind, uint32_t tolerance) {
    // Stored before the box is worked out because ComputeBoundingBox reads the member. The
    // rectangle is read only in mode 2, so other modes do not need one.
    m_bboxMode = mode;
    if (mode == 2)
        SetBoundingBox(rect[0], rect[1], rect[2], rect[3]);
    else
        ComputeBoundingBox();
    m_separateMasks = separate;
    m_masks.clear();
    // Clamping at 0 keeps a negative size from turning into a huge unsigned cell count.
    const size_t cells = size_t(std::max(m_width, 0)) * size_t(std::max(m_height, 0));
    // Alpha has to be strictly greater: a tolerance of 0x80000000 gives 128, so alpha 128 is left
    // out and 129 is covered.
    const uint8_t threshold = uint8_t(tolerance >> 24);
    const size_t count = separate ? m_frames.size() : (m_frames.empty() ? 0 : 1);
    for (size_t m = 0; m < count; ++m) {
        std::vector<uint8_t> mask(cells, 0);
        // With separate masks this runs for frame m alone. Otherwise it visits every frame and
        // writes into the same mask, so a cell is set when any frame covers it.
        for (size_t f = separate ? m : 0; f < (separate ? m + 1 : m_frames.size()); ++f) {
            const Bitmap32& b = m_frames[f];
            // Clipped to the sprite's size, because the mask is laid out m_width cells per row and
            // a larger frame would write past it.
            for (int32_t y = 0; y < std::min(b.height, m_height); ++y)
                for (int32_t x = 0; x < std::min(b.width, m_width); ++x) {
                    const bool inBox = x >= m_bboxLeft && x <= m_bboxRight && y >= m_bboxTop && y <= m_bboxBottom;
                    if (!inBox) continue;
                    // Kinds other than precise cover the whole box.
                    const bool covered =
                        kind != 0 || Alpha(b.pixels[size_t(y) * size_t(b.width) + size_t(x)]) > threshold;
                    if (covered) mask[size_t(y) * size_t(m_width) + size_t(x)] = 1;
                }
        }
        m_masks.push_back(std::move(mask));
    }
}

bool CSprite::CreateFromBitmap(const Bitmap32& bitmap, bool precise, bool removeBack, bool smooth, bool,
                               int32_t xorigin, int32_t yorigin, bool) {
    // Checked before anything is changed, so a rejected bitmap leaves the sprite as it was. The
    // two unnamed flags have no effect.
    if (bitmap.width <= 0 || bitmap.height <= 0) return false;
    std::vector<Bitmap32> frames;
    frames.push_back(Prepared(bitmap, removeBack, smooth));
    // Replaces whatever frames the sprite had; AddFromBitmap is the one that appends.
    FillFromFrames(*this, std::move(frames), bitmap.width, bitmap.height, xorigin, yorigin);
    m_collisionKind = precise ? 1 : 0;
    return true;
}

bool CSprite::AddFromBitmap(const Bitmap32& bitmap, bool removeBack, bool smooth, bool) {
    if (bitmap.width <= 0 || bitmap.height <= 0) return false;
    // A sprite with neither frames nor width takes its size from the first bitmap. After that the
    // size is fixed: a 16 x 16 bitmap added to a 32 x 32 sprite is stretched to 32 x 32.
    if (m_numb == 0 && m_width == 0) {
        m_width = bitmap.width;
        m_height = bitmap.height;
    }
    m_frames.push_back(Scaled(Prepared(bitmap, removeBack, smooth), m_width, m_height));
    m_numb = int32_t(m_frames.size());
    ComputeBoundingBox();
    return true;
}

void CSprite::AddFromSprite(const CSprite& other) {
    // Copied first so that a sprite can be appended to itself; pushing into the vector being
    // walked would invalidate the loop.
    const std::vector<Bitmap32> frames = other.m_frames;
    if (m_numb == 0 && m_width == 0) {
        m_width = other.m_width;
        m_height = other.m_height;
    }
    for (const Bitmap32& f : frames) m_frames.push_back(Scaled(f, m_width, m_height));
    m_numb = int32_t(m_frames.size());
    ComputeBoundingBox();
}

void CSprite::SetAlphaFromSprite(const CSprite& other) {
    // Without a frame to take brightness from, the alpha stays unchanged. It also protects the
    // size() - 1 below from wrapping.
    if (other.m_frames.empty()) return;
    for (size_t f = 0; f < m_frames.size(); ++f) {
        // Scaled to this frame's size so that both pixel arrays share the index i. With 2 source
        // frames and 4 here, frames 1 to 3 all use source frame 1.
        const Bitmap32 src =
            Scaled(other.m_frames[std::min(f, other.m_frames.size() - 1)], m_frames[f].width, m_frames[f].height);
        for (size_t i = 0; i < m_frames[f].pixels.size(); ++i) {
            const uint32_t s = src.pixels[i];
            // The plain average of red, green and blue: white gives 255 and pure red 85. The
            // source's own alpha plays no part.
            const uint32_t brightness = ((s & 0xFF) + ((s >> 8) & 0xFF) + ((s >> 16) & 0xFF)) / 3;
            m_frames[f].pixels[i] = (m_frames[f].pixels[i] & 0xFFFFFFu) | (brightness << 24);
        }
    }
}

bool CSprite::GetBitmap32(int32_t frame, Bitmap32& out) const {
    if (frame < 0 || size_t(frame) >= m_frames.size()) return false;
    out = m_frames[size_t(frame)];
    return true;
}

// Counts slots, empty ones included, so it is an upper bound for indexes and not the number of
// live sprites.
int32_t Sprite_Number() { return int32_t(g_slots.size()); }

bool Sprite_Exists(int32_t index) { return InTable(index) && g_slots[size_t(index)].sprite; }

CSprite* Sprite_Data(int32_t index) { return InTable(index) ? g_slots[size_t(index)].sprite : nullptr; }

// The pointer refers to the slot's own string. Deleting the sprite or adding slots, which can move
// the strings, may leave it dangling, so copy the text to keep it.
const char* Sprite_Name(int32_t index) {
    return Sprite_Exists(index) ? g_slots[size_t(index)].name.c_str() : "<undefined>";
}

// Names are not forced to be unique; the lowest index wins. Empty slots are passed over.
int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (g_slots[i].sprite && g_slots[i].name == name) return int32_t(i);
    return -1;
}

void Sprite_List(std::vector<int>& out) {
    // Appends to the list without clearing what the caller already has in it.
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (g_slots[i].sprite) out.push_back(int(i));
}

int32_t Sprite_AddEmpty(const char* name) {
    // The size before the push is the index the new slot will get, and it also goes into a
    // generated name.
    const int32_t index = Sprite_Number();
    g_slots.push_back({new CSprite(), name ? std::string(name) : NewName(index)});
    return index;
}

int32_t Sprite_AddSprite(CSprite* sprite, const char* name) {
    const int32_t index = Sprite_Number();
    // The table owns the sprite from here on and deletes it later, so it must come from new and
    // must not sit in two slots.
    g_slots.push_back({sprite, name ? std::string(name) : NewName(index)});
    return index;
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    delete g_slots[size_t(index)].sprite;
    // Nulling the pointer turns the slot into a hole: lookups report it missing and a second
    // delete returns false.
    g_slots[size_t(index)].sprite = nullptr;
    g_slots[size_t(index)].name.clear();
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    if (!Sprite_Exists(index)) return -1;
    // The copy holds its own frames and masks, so changing one sprite does not touch the other. It
    // gets a generated name, not the source's.
    return Sprite_AddSprite(new CSprite(*g_slots[size_t(index)].sprite), nullptr);
}

bool Sprite_Assign(int32_t dest, int32_t source) {
    if (!InTable(dest) || !Sprite_Exists(source)) return false;
    if (dest == source) return true;
    Slot& d = g_slots[size_t(dest)];
    // An empty destination is revived under a generated name, while a filled one keeps its own
    // name. Nothing is pushed to the table here, so the reference d stays valid.
    if (!d.sprite) {
        d.sprite = new CSprite();
        d.name = NewName(dest);
    }
    *d.sprite = *g_slots[size_t(source)].sprite;
    return true;
}

int32_t Sprite_Add(const char* fileName, int32_t frames, bool removeBack, bool smooth, int32_t xorigin,
                   int32_t yorigin) {
    std::vector<Bitmap32> bitmaps;
    int32_t width = 0, height = 0;
    // Loading comes before any allocation or new slot, so a failure leaves the table as it was.
    if (!LoadFrames(fileName, frames, removeBack, smooth, bitmaps, width, height)) return -1;
    auto* sprite = new CSprite();
    FillFromFrames(*sprite, std::move(bitmaps), width, height, xorigin, yorigin);
    return Sprite_AddSprite(sprite, nullptr);
}

bool Sprite_Replace(int32_t index, const char* fileName, int32_t frames, bool removeBack, bool smooth, int32_t xorigin,
                    int32_t yorigin) {
    if (!InTable(index)) return false;
    std::vector<Bitmap32> bitmaps;
    int32_t width = 0, height = 0;
    // Decodes into locals first; the old sprite is not touched until the new frames are ready.
    if (!LoadFrames(fileName, frames, removeBack, smooth, bitmaps, width, height)) return false;
    Slot& s = g_slots[size_t(index)];
    // The index may point at a deleted sprite's slot, which is filled again. An existing object is
    // overwritten in place, so pointers to it stay valid and a web load still waiting for it
    // matches on delivery.
    if (!s.sprite) {
        s.sprite = new CSprite();
        s.name = NewName(index);
    }
    *s.sprite = CSprite();
    // The assignment above resets the other settings to their defaults, such as box mode 0,
    // playback speed 1 and no masks, so this must come after it.
    s.sprite->m_collisionKind = 1;
    FillFromFrames(*s.sprite, std::move(bitmaps), width, height, xorigin, yorigin);
    if (g_changed) g_changed(index);
    return true;
}

int32_t Sprite_Add_Async(const char* fileName, int32_t frames, int32_t xorigin, int32_t yorigin, bool) {
    if (IsWebAddress(fileName)) {
        // The slot is made before the request starts, because the request records both the index
        // and the sprite pointer to check on delivery.
        const int32_t index = Sprite_AddEmpty(nullptr);
        auto* load = new WebLoad{index, frames, xorigin, yorigin, fileName, Sprite_Data(index)};
        LoadSave::HTTP_Get(fileName, WebLoadDone, WebLoadCleanup, load, g_webLoadTimeoutMs);
        return index;
    }
    uint32_t size = 0;
    uint8_t* data = ReadImageFile(fileName, size);
    if (!data) {
        // No slot has been added at this point, so the event carries -1 as both id and status.
        RaiseImageLoaded(fileName, -1, -1);
        return -1;
    }
    const int32_t index = Sprite_AddEmpty(nullptr);
    std::vector<Bitmap32> bitmaps;
    int32_t width = 0, height = 0;
    // Reading and decoding a local file happen inside this call; only web pictures arrive later.
    const bool ok = DecodeFrames(data, size, frames, false, false, bitmaps, width, height);
    MemoryManager::Free(data);
    if (ok) {
        CSprite* sprite = Sprite_Data(index);
        FillFromFrames(*sprite, std::move(bitmaps), width, height, xorigin, yorigin);
        // The hook runs only when frames really changed; the event that follows is raised either
        // way.
        if (g_changed) g_changed(index);
    }
    // A file that does not decode leaves the slot's empty sprite.
    RaiseImageLoaded(fileName, index, ok ? 0 : -6);
    return index;
}

void Sprite_Reset() {
    // Deleting a null pointer does nothing, so holes need no test. The hooks stay installed across
    // a reset.
    for (Slot& s : g_slots) delete s.sprite;
    g_slots.clear();
    g_OriginalNumberOfSprites = 0;
}

void Sprite_SetOriginalCount(int32_t original) { g_OriginalNumberOfSprites = original; }

void Sprite_SetChangedHook(SpriteChangedFn hook) { g_changed = hook; }

void Sprite_SetSurfaceScreenshot(SurfaceScreenshotPartFn fn) { g_screenshot = fn; }

bool GR_Surface_Screenshot_Part(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, Bitmap32& out) {
    // The size is checked before the installed function runs, so it is never asked for an empty or
    // unacceptable rectangle.
    if (!g_screenshot || w < 1 || h < 1 || !ImageSizeAcceptable(w, h)) return false;
    // The function's result is checked as well: callers can rely on exactly w * h pixels whenever
    // this returns true. On false, out may already have been written to.
    return g_screenshot(surface, x, y, w, h, out) && out.width == w && out.height == h &&
           out.pixels.size() == size_t(w) * size_t(h);
}

}  // namespace spritetable
