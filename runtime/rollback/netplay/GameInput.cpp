/*
 * Sets up, describes and compares inputs over a fixed array of which the first size bytes count.
 * An input has to go through init before desc or equal, since both assert a non-zero size.
 */
#include "runtime/rollback/netplay/GameInput.h"

#include <cstdio>
#include <cstring>

#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {
namespace {

// Appends formatted text within the buffer; returns the space left.
size_t Append(char* buffer, size_t buffer_size, size_t remaining, const char* text) {
    // The space left includes the byte of the current NUL, so this is the position of that NUL and
    // the new text overwrites it.
    const size_t used = buffer_size - remaining;
    const size_t length = std::strlen(text);
    // One byte left is the terminator's, so a full buffer stays cut off and terminated while later
    // pieces are dropped.
    if (remaining <= 1) return remaining;
    const size_t copied = length < remaining - 1 ? length : remaining - 1;
    std::memcpy(buffer + used, text, copied);
    buffer[used + copied] = '\0';
    return remaining - copied;
}

}  // namespace

void GameInput::init(const uint8_t* source, int new_size) {
    NETPLAY_ASSERT(new_size);
    NETPLAY_ASSERT(new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    generation = -1;
    frame = NullFrame;
    size = new_size;
    // The whole array is cleared, not just size bytes, which keeps the bytes past size zero when a
    // larger input is reused for a smaller one.
    std::memset(bits, 0, sizeof bits);
    if (source) std::memcpy(bits, source, static_cast<size_t>(new_size));
}

GameInput GameInput::Empty(int size) {
    GameInput input;
    input.init(nullptr, size);
    return input;
}

// Size, generation and frame stay as they are.
void GameInput::erase() { std::memset(bits, 0, sizeof bits); }

size_t GameInput::desc(char* buffer, size_t buffer_size, bool show_frame) const {
    NETPLAY_ASSERT(buffer);
    NETPLAY_ASSERT(size);
    char head[96];
    if (show_frame)
        std::snprintf(head, sizeof head, "(gen: %d, frame: %d, size: %d, bits:", generation, frame, size);
    else
        std::snprintf(head, sizeof head, "(size:%d, bits:", size);
    // With no room at all, even the terminator below would be written out of bounds.
    if (buffer_size == 0) return 0;
    buffer[0] = '\0';
    size_t remaining = Append(buffer, buffer_size, buffer_size, head);
    // Bits are shown lowest first within each byte, so 0x05 reads 10100000.
    for (int i = 0; i < size * 8; i++) {
        if (i % 8 == 0) remaining = Append(buffer, buffer_size, remaining, " ");
        remaining = Append(buffer, buffer_size, remaining, value(i) ? "1" : "0");
    }
    return Append(buffer, buffer_size, remaining, ")");
}

// Does not stop at the first difference, so that the log names each one.
bool GameInput::equal(const GameInput& other, bool bits_only) const {
    NETPLAY_ASSERT(size && other.size);
    bool same = true;
    if (!bits_only && generation != other.generation) {
        Log("generations don't match: %d, %d\n", generation, other.generation);
        same = false;
    }
    if (!bits_only && frame != other.frame) {
        Log("frames don't match: %d, %d\n", frame, other.frame);
        same = false;
    }
    if (size != other.size) {
        Log("sizes don't match: %d, %d\n", size, other.size);
        same = false;
    }
    // Runs even when the sizes differ; it stays in bounds because both arrays have the same fixed
    // length.
    if (std::memcmp(bits, other.bits, static_cast<size_t>(size)) != 0) {
        Log("bits don't match\n");
        same = false;
    }
    return same;
}

}  // namespace Rollback
