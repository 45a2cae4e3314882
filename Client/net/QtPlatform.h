#pragma once
#include <string>

namespace veyra {

// Starts the program at path, without arguments and without waiting for it.
void StartProgramDetached(const std::string& path);

} // namespace veyra
