#pragma once

// The mask tool without a window: `stencilor INPUT [OUTPUT]` for one picture, and
// `stencilor [--jobs N] [--force] PATH...` for folders and many pictures.

#include "stencilor/Graphics.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace veyra::stencilor {

enum BatchExit : int {
    BatchDone = 0,
    BatchUnreadableInput = 1, // one picture: missing, unreadable, not a picture it opens, or damaged;
                              // many: any picture failed
    BatchUsage = 2,
    BatchUnwritableOutput = 3, // one picture only
};

// Runs the command line. `arguments` excludes the program name. Reports go to `errors`: one line on
// failure for one picture; for many, a line per failure and a summary, with a progress line redrawn in
// place before them when `terminal`. The help asked for with --help goes to `output` (to `errors`
// without one), where a reader or pager takes it.
int RunBatch(const QStringList& arguments, QTextStream& errors, bool terminal = false, QTextStream* output = nullptr);

// Masks `input` into `output`, whatever is there already, and returns BatchDone,
// BatchUnreadableInput or BatchUnwritableOutput. On failure *failure is the line that says why and
// nothing is written.
int MaskFile(const QString& input, const QString& output, QString* failure);

// The two halves of MaskFile: the mask of `input` as the bytes of its BMP file, and those bytes written
// to `output`. Each returns what MaskFile would and sets *failure as it does.
int EncodeMask(const QString& input, QByteArray* bytes, QString* failure);
int WriteMask(const QByteArray& bytes, const QString& output, QString* failure,
              FileFlush flush = FileFlush::ToDisk);

} // namespace veyra::stencilor
