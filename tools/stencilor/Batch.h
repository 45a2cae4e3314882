#pragma once

// The mask tool without a window: `stencilor INPUT [OUTPUT]`.

#include <QStringList>

class QTextStream;

namespace veyra::stencilor {

enum BatchExit : int {
    BatchDone = 0,
    BatchUnreadableInput = 1, // missing, unreadable, not a BMP, GIF or JPEG picture, or damaged
    BatchUsage = 2,
    BatchUnwritableOutput = 3,
};

// Masks INPUT into OUTPUT (by default the name the window would propose). `arguments` excludes the
// program name. On failure one line goes to `errors` and nothing is written.
int RunBatch(const QStringList& arguments, QTextStream& errors);

} // namespace veyra::stencilor
