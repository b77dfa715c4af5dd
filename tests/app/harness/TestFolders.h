// Where the application's test programs find what they read, whatever the
// working folder they are started from: their build folder (the program's
// own folder, which holds the packed data file, the packer and the packed
// variants) and the checkout (the game's description and its assets). A
// program run by hand from another folder found neither and failed on an
// empty description.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace testfolders {

// The folder of the running program; the working folder when the system
// does not tell it.
inline std::filesystem::path BuildFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec || self.empty() ? std::filesystem::current_path() : self.parent_path();
}

// The checkout, from this header's path as the compiler was given it: made
// relative to the build folder (where the compiler runs) when the compiler
// cache shares objects between checkouts.
inline std::string SourceRoot() {
    std::filesystem::path file(__FILE__);
    if (file.is_relative()) file = BuildFolder() / file;
    return file.lexically_normal().parent_path().parent_path().parent_path().parent_path().string();
}

}  // namespace testfolders
