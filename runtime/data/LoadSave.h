// The program's two file areas: the bundle (read only: the game data file and
// its neighbours) and the save area; whole-file reads from either.
#pragma once

#include <cstdint>
#include <string>

class IniFile;

namespace LoadSave {

void SetUp(IniFile* ini);
// The full bundle path of a name: a name with a folder part is taken as it
// stands (relative to the working directory), a bare name lies in the program folder.
std::string _GetBundleFileName(const std::string& name);
// The full save-area path of a name, or an empty text for a name that would
// leave the save area (empty, absolute, with a backslash or a ".." component):
// every reader and writer of the save area resolves its names here.
std::string _GetSaveFileName(const std::string& name);
bool BundleFileExists(const std::string& name);
bool SaveFileExists(const std::string& name);
// The whole file in a new memory-manager block (the caller frees it), or null.
uint8_t* ReadBundleFile(const std::string& name, uint32_t* size);
uint8_t* ReadSaveFile(const std::string& name, uint32_t* size);

}  // namespace LoadSave
