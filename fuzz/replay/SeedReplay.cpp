// Runs fuzz targets' entry points over their seed corpora without libFuzzer,
// so every build with tests (the sanitizer build above all) replays the seeds:
//   zeb_fuzz_seeds TARGET FILE_OR_FOLDER...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "SeedTargets.h"

namespace {

bool RunFile(zeb_fuzz::Entry entry, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zeb_fuzz_seeds: cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so reads past it are caught.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    entry(exact.empty() ? nullptr : exact.data(), exact.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zeb_fuzz_seeds TARGET FILE_OR_FOLDER...\n");
        return 2;
    }
    zeb_fuzz::Entry entry = nullptr;
    for (const auto& t : zeb_fuzz::kTargets)
        if (std::string_view(argv[1]) == t.name) entry = t.entry;
    if (!entry) {
        std::fprintf(stderr, "zeb_fuzz_seeds: no target %s\n", argv[1]);
        return 2;
    }
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[i], ec)) {
            for (const auto& e : std::filesystem::directory_iterator(argv[i]))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.emplace_back(argv[i]);
        }
        for (const auto& f : files) {
            if (!RunFile(entry, f)) return 1;
            ++count;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "zeb_fuzz_seeds: %s has no seeds\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d seeds replayed\n", argv[1], count);
    return 0;
}
