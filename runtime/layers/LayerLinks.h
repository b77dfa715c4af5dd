// What the layers hand the world below them: the rooms' layers and cameras.
// Installed once at start-up, by the layers' module row.
#pragma once

void Layers_Link();
