// Connects the text elements of layers to the text module: the current font,
// measuring, the IDE-style layout into line lists and drawing them.
#pragma once

// Installs the text module's functions as the layers' text hooks.
void LayerText_UseTextModule();
