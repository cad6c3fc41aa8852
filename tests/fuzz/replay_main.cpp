// fuzz_replay <target> <folders or files>: runs every file of the given folders (and the files
// given) once through the named fuzz target, in name order: the corpus replay of the normal test
// run, where libFuzzer is not linked. A crash or a sanitizer report fails the run; an unknown
// target or a replay that finds no file at all fails too, since a mistyped name or folder would
// otherwise pass silently.

#include "tests/fuzz/replay_tabelle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const FuzzEingang* ziel = fuzzEingaenge;
    while (ziel->name && (argc < 2 || std::strcmp(ziel->name, argv[1]) != 0))
        ++ziel;
    if (!ziel->name) {
        std::fprintf(stderr, "unknown fuzz target: %s\n", argc < 2 ? "(none)" : argv[1]);
        return 2;
    }
    std::vector<fs::path> dateien;
    for (int i = 2; i < argc; ++i) {
        const fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    dateien.push_back(e.path());
        } else if (fs::is_regular_file(p)) {
            dateien.push_back(p);
        }
    }
    std::sort(dateien.begin(), dateien.end());
    for (const fs::path& d : dateien) {
        std::ifstream f(d, std::ios::binary);
        const std::vector<char> inhalt((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ziel->eingang(reinterpret_cast<const uint8_t*>(inhalt.data()), inhalt.size());
    }
    std::printf("%zu inputs replayed\n", dateien.size());
    return dateien.empty() ? 1 : 0;
}
