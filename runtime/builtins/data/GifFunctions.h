// The GIF writer built-ins (frames from surfaces, encoded with giflib into a
// byte buffer) and the colour quantiser that reduces a frame to 256 colours.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/code/BuiltinSignature.h"

BuiltinFunction F_GifOpen;
BuiltinFunction F_GifAddSurface;
BuiltinFunction F_GifSave;
BuiltinFunction F_GifSaveBuffer;

// The fixed 3-3-2 palette's index of a colour (red in the lowest byte).
int GifFixedPaletteIndex(uint32_t colour);
// The fixed palette as (red, green, blue) triples, 256 of them.
const uint8_t* GifFixedPalette();

// The GIFs opened and not yet saved.
int Gif_OpenCount();
// Closes every GIF opened and not saved, with its frames and its buffer (the
// end of the game that opened them).
void Gif_DiscardAll();

// A neural-network colour quantiser over pixels of (red, green, blue) bytes in
// the runtime's order (red lowest): 253 learning neurons and three reserved
// ones (black, white, the first sampled pixel).
class NeuQuant {
public:
    // Raises "Sample must be 1..30" outside that range.
    explicit NeuQuant(int sample);
    // Raises "Gif too small" for 502 pixels or fewer and answers false then
    // (the raise returns while errors are suppressed: nothing is to be learnt).
    // The pixels are 32-bit colours (red lowest byte); the caller keeps them
    // alive while learning.
    bool SetPixels(const uint32_t* pixels, int count);
    void Learn();
    // Rounds the network into the colour map, sorted by green, with its index.
    void BuildColourMap();
    // The position of the nearest colour in the sorted map.
    int Search(int blue, int green, int red) const;
    // The map's colour at a position as (red, green, blue).
    void ColourAt(int position, uint8_t rgb[3]) const;

private:
    static constexpr int kNetSize = 256;
    int m_sample;
    const uint32_t* m_pixels = nullptr;
    int m_count = 0;
    double m_network[kNetSize][3] = {};  // blue, green, red
    double m_freq[kNetSize] = {};
    double m_bias[kNetSize] = {};
    int m_colourMap[kNetSize][4] = {};  // blue, green, red, neuron number
    int m_greenIndex[kNetSize] = {};

    int Contest(double b, double g, double r);
    void Alter(int i, double alpha, double b, double g, double r);
    void AlterNeighbours(int radius, int i, double alpha, double b, double g, double r);
};
