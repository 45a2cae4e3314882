#pragma once
// Shared by the fuzz targets whose reader takes a path rather than bytes: one private scratch folder per
// process, removed again when the process ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace veyra::fuzz {

inline const std::string& ScratchFolder()
{
    // Never destroyed, so that the clean-up at exit can still read it.
    static const std::string* folder = [] {
        // In memory where there is such a folder: the targets write a file or two on every run.
        std::error_code noShm;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", noShm) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "veyra-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        auto* path = new std::string(pattern + "/");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return path;
    }();
    return *folder;
}

// Writes the bytes to the named file of the scratch folder and answers its path.
inline std::string WriteScratchFile(const char* name, std::string_view bytes)
{
    const std::string path = ScratchFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
    return path;
}

// Stops the run so that libFuzzer (or the replay under ctest) reports the input that broke the rule.
#define VEYRA_FUZZ_CHECK(condition)                                                                    \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);         \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)

} // namespace veyra::fuzz
