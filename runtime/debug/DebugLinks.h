// What the debug module hands the layers it observes: the frame timing
// blocks the drawing reports, the audio window audio_debug shows, and the
// tag of a modal message. Installed once at start-up, by its module row.
#pragma once

void Debug_Link();
