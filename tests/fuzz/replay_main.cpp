// Runs every file of the given folders (and the files given) once through a fuzz target, in
// name order: the corpus replay of the normal test run, where libFuzzer is not linked. A crash
// or a sanitizer report fails the run; a replay that finds no file at all fails too, since a
// mistyped folder would otherwise pass silently.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> dateien;
    for (int i = 1; i < argc; ++i) {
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
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(inhalt.data()), inhalt.size());
    }
    std::printf("%zu inputs replayed\n", dateien.size());
    return dateien.empty() ? 1 : 0;
}
