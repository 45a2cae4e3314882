// INI text as the client reads it from Veyra.ini, the indexes and the body definitions.
#include "shell/Ini.h"
#include "shell/Numbers.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const veyra::IniDocument doc = veyra::IniDocument::Parse(text);
    // The lower-case "init" and the empty key test lookups that differ by case or have no name.
    for (const char* section : {"INIT", "BODY1", "init"})
        for (const char* key : {"Port", "Path", "Walk3", "LastMap", ""}) {
            const std::string value = doc.Get(section, key);
            // A value over 4999 characters traps, so libFuzzer reports the input.
            if (value.size() > 4999)
                __builtin_trap();
            (void)veyra::LenientInt16(value);
            (void)veyra::StrictInt32(value);
        }
    (void)veyra::ReadNumberLenient(text);
    (void)veyra::ReadNumberStrict(text);
    // The number readers' results are dropped; only a crash or sanitizer report counts.
    return 0;
}
