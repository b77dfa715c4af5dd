// The tag store's link to the asset tables: how tagged assets are named and
// how a script's asset index is found from its name.
#pragma once

// Hands the tag store its asset naming (the "Tags" row's link).
void Tags_Link();
