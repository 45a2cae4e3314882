#pragma once

// Masking many pictures in one go: whole sprite folders, worked like a build. Only what changed since its
// mask was written is masked again, on several threads at once. The window's drop and the command line's
// `stencilor PATH...` both come here.

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace veyra::stencilor {

// How the masking of one picture went wrong: the path the user knows it by and the whole line to show.
struct MaskFailure {
    QString path;
    QString message;
};

// The pictures behind the paths a user gave, each once, in the order found.
struct PictureList {
    QStringList pictures;
    // Pictures that cannot be masked whatever their content (two of them would share a mask), and
    // folders that cannot be read.
    std::vector<MaskFailure> failures;
};

// True for names ending in .bmp, .gif, .jpg, .jpeg or .png, in any letter case.
bool HasPictureSuffix(const QString& name);

// A folder stands for every file under it, in every subfolder, that HasPictureSuffix; hidden files and
// folders are left out. Any other path stands for itself, whatever its name (its content decides
// whether it is a picture). Either way a file whose name is the mask name of a picture beside it is no
// picture to mask, and pictures whose masks would have the same name fail, all of them.
PictureList FindPictures(const QStringList& paths);

struct MaskProgress {
    int done = 0;
    int total = 0;
    double seconds = 0; // since the work began
};

struct MaskTally {
    int written = 0;
    int upToDate = 0;
    std::vector<MaskFailure> failures; // in the order of the pictures
};

struct MaskOptions {
    int jobs = 1;       // pictures masked at the same time, each on a thread of its own
    bool force = false; // also rewrite masks that are up to date
    std::chrono::milliseconds reportEvery{100};
};

// The number of processors, at least 1.
int DefaultJobs();

// Masks each picture into the file ProposeMaskPath names, unless that file was modified later than
// the picture (and not `force`). Only `options.jobs` pictures are in memory at a time. `report` is
// called on the calling thread when the work begins, about every `reportEvery` while it runs, and once
// when it is over. Once `stop` becomes true, no further picture is started; those left out are in no
// count.
MaskTally MaskPictures(const QStringList& pictures, const MaskOptions& options,
                       const std::function<void(const MaskProgress&)>& report = {},
                       const std::atomic<bool>* stop = nullptr);

// "12/500 pictures, 85.3 per second, 0:06 left".
QString ProgressText(const MaskProgress& progress);

// "N masks written, M up to date, K failed".
QString SummaryText(const MaskTally& tally);

} // namespace veyra::stencilor
