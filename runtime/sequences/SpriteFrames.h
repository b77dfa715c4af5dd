// A sprite's own frame sequence as the layers and instances read it: the
// keyframes of its first track when that is a sprite-frames track, the frame
// shown at a head position, the head's wrapping by the sequence's loop mode,
// and the frame messages a head movement passes. Installed into the hooks of
// the layer system and of instances when the sequence module starts.
#pragma once

void SpriteFrames_Link();
