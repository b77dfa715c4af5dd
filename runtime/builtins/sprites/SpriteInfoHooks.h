// What sprite_get_info shows of skeletal sprites and of a sprite's own
// sequence, read from the skeleton kit and the sequence tracks.
#pragma once

// Installs the sprite information hooks (the graphic built-ins' link).
void SpriteInfoHooks_Install();
