// The account data holder `ob_persistent_events`: the loaders of the
// account's preferences and course files that its Create runs belong to the
// account files; they are handed to it here.
#pragma once

#include "app/core/Scripts.h"

namespace tovarin::core {

struct AccountLoaders {
    // No arguments: reads the preferences file.
    gml::ScriptFn preferences = nullptr;
    // One argument, a ds_list of course ids: reads their course files.
    gml::ScriptFn courses = nullptr;
};

// Installs the loaders the holder runs (a null one is skipped).
void SetAccountLoaders(const AccountLoaders& loaders);

}  // namespace tovarin::core
