// The resource family's link: what its built-ins hand the layers below.
#pragma once

// Asset naming for references and sprite refreshes, and the texture upload
// and release messages (the "ResourceFunctions" row's link).
void ResourceFamily_Link();
