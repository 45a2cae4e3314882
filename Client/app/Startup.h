#pragma once

namespace veyra {

// The entry procedure: start-up, the main loop, shutdown. Returns the process's exit code.
int RunClient(int argc, char** argv);

// The desktop passes when it is at least 800 x 600 pixels at 16 bits per pixel or more.
bool ScreenIsLargeEnough(int width, int height, int depth);

} // namespace veyra
