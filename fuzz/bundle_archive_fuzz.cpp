// Bundles on arbitrary bytes: opening the archive and reading every entry
// (each checked against its CRC and bounded in size) must fail cleanly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/catalog/BundleArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The archive reader takes a path: a file in memory where there is one.
    static const std::string path = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                                    std::string("/zeb-bundle-fuzz-") + std::to_string(::getpid()) + ".bundle";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    std::string error;
    if (auto archive = engine::content::BundleArchive::Open(path, &error)) {
        for (const std::string& name : archive->EntryNames()) {
            if (!archive->Has(name)) __builtin_trap();
            archive->Read(name, &error);
        }
        archive->Read("Assets/missing.txt", &error);
    }
    return 0;
}
