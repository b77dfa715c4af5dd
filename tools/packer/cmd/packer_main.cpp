// packer: writes a data file from a JSON description of objects, rooms and events.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/packer/Packer.h"

int main(int argc, char** argv) {
    // A third argument names the folder frames and faces are read from (a
    // description written elsewhere for the same assets); by default, the
    // description's own folder.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: packer DESCRIPTION.json OUTPUT [ASSETS_FOLDER]\n\nThe description:\n%s",
                     packer::DescriptionFormat());
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "packer: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const std::vector<uint8_t> file =
            packer::PackGameData(text.str(), argc == 4 ? std::string(argv[3])
                                             : std::filesystem::path(argv[1]).parent_path().empty()
                                                 ? std::string(".")
                                                 : std::filesystem::path(argv[1]).parent_path().string());
        // Written beside the output first, so that a failed write leaves the old file whole.
        const std::string temp = std::string(argv[2]) + ".part";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            if (!out) {
                std::fprintf(stderr, "packer: cannot write %s\n", temp.c_str());
                std::remove(temp.c_str());
                return 1;
            }
        }
        if (std::rename(temp.c_str(), argv[2]) != 0) {
            std::fprintf(stderr, "packer: cannot write %s\n", argv[2]);
            std::remove(temp.c_str());
            return 1;
        }
    } catch (const packer::PackError& e) {
        std::fprintf(stderr, "packer: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
