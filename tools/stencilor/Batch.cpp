/*
 * Parses the stencilor command line and chooses between two forms: the single form masks INPUT
 * into OUTPUT through MaskFile, and the many form passes the paths to FindPictures and
 * MaskPictures in RunMany, then prints the sorted failures and a summary. MaskFile is split into
 * EncodeMask, which loads the picture and builds the two-colour BMP bytes in memory, and
 * WriteMask, which saves those bytes through SaveFile. Each step reports trouble by filling the
 * failure text and returning one of the Batch exit statuses named in the help text.
 */
#include "stencilor/Batch.h"

#include "stencilor/Graphics.h"
#include "stencilor/ManyPictures.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace veyra::stencilor {

namespace {

// Upper bound for --jobs; any count outside 1 to 1024 is a usage error.
constexpr int MaxJobs = 1024;

// %1 is filled with DefaultJobs() when the help is printed.
const QString Help = QStringLiteral(
    "usage: stencilor                                open the window\n"
    "       stencilor INPUT [OUTPUT]                 mask one picture\n"
    "       stencilor [--jobs N] [--force] PATH...   mask folders and many pictures\n"
    "       stencilor --window [PATH...]             open the window and mask the PATHs as if dropped on it\n"
    "\n"
    "A mask is a two-colour BMP picture of its picture's size: white where the pixel is exactly #000000,\n"
    "black everywhere else; alpha is ignored. Pictures are BMP, GIF, JPEG and PNG files, known by their\n"
    "content. A mask's name is its picture's path without the last four characters, followed by M.bmp\n"
    "(Hero.png -> HeroM.bmp, pic.jpeg -> pic.M.bmp).\n"
    "\n"
    "INPUT [OUTPUT] is the form when one or two paths are given, no option, and neither path is a\n"
    "folder: the mask of INPUT is written to OUTPUT (by default the name above), always.\n"
    "Exit status: 0 written, 1 INPUT cannot be read, 2 wrong arguments, 3 the mask cannot be written.\n"
    "\n"
    "PATH... is the form when more than two paths are given, any path is a folder, or an option is:\n"
    "  A folder stands for every file under it, in every subfolder, whose name ends in .bmp, .gif, .jpg,\n"
    "  .jpeg or .png in any letter case; hidden files and folders are left out. Any other PATH is a\n"
    "  picture whatever its name. Each mask is written beside its picture.\n"
    "  A file whose name is the mask name of a picture in the same folder is never masked itself.\n"
    "  Pictures whose masks would have the same name (Hero.bmp, Hero.png) fail, all of them.\n"
    "  A mask modified later than its picture is up to date and left alone; any other is written.\n"
    "  --force     write every mask, up to date or not\n"
    "  --jobs N    mask N pictures at a time (default: the number of processors, here %1)\n"
    "  --          every argument after it is a PATH\n"
    "  On a terminal a progress line is redrawn on stderr while the masks are made. At the end, one\n"
    "  line per failure and \"N masks written, M up to date, K failed\".\n"
    "  Exit status: 0 every mask written or up to date, 1 any picture failed (the others are still\n"
    "  masked), 2 wrong arguments.\n");

// Every argument error goes through here, so each one prints one line and returns BatchUsage.
int UsageError(QTextStream& errors, const QString& what)
{
    errors << QStringLiteral("stencilor: %1 (see stencilor --help)").arg(what) << Qt::endl;
    return BatchUsage;
}

// The single form prints its message only on failure and passes the exit code through unchanged,
// so an unreadable picture gives 1 and an unwritable mask gives 3.
int RunOne(const QString& input, const QString& output, QTextStream& errors)
{
    QString failure;
    const int exitCode = MaskFile(input, output, &failure);
    if (exitCode != BatchDone)
        errors << failure << Qt::endl;
    return exitCode;
}

// Draws the progress line over the previous one; a shorter line is padded over what the longer left.
class ProgressLine {
public:
    explicit ProgressLine(QTextStream& errors) : errors_(errors) {}

    // After a 9-character line, a 5-character text is padded with 4 spaces to width 9 so no old
    // characters remain; width_ only ever grows.
    void Draw(const QString& text)
    {
        errors_ << '\r' << text.leftJustified(width_) << Qt::flush;
        width_ = std::max(width_, text.size());
    }

    // Blanks the widest line drawn and returns to column 0 so the failure lines start clean; if
    // Draw never ran, as off a terminal, nothing is written.
    void Clear()
    {
        if (width_ > 0)
            errors_ << '\r' << QString(width_, u' ') << '\r' << Qt::flush;
    }

private:
    QTextStream& errors_;
    qsizetype width_ = 0;
};

int RunMany(const QStringList& paths, const MaskOptions& options, QTextStream& errors, bool terminal)
{
    PictureList found = FindPictures(paths);
    ProgressLine line(errors);
    std::function<void(const MaskProgress&)> report;
    // Only on a terminal is report set, so off a terminal no progress line is ever drawn.
    if (terminal)
        report = [&line](const MaskProgress& progress) { line.Draw(ProgressText(progress)); };
    MaskTally tally = MaskPictures(found.pictures, options, report);
    line.Clear();

    // Failures found while collecting pictures are added after the masking failures and everything
    // is sorted by path; stable_sort keeps several messages for the same path in that order.
    tally.failures.insert(tally.failures.end(), found.failures.begin(), found.failures.end());
    std::stable_sort(tally.failures.begin(), tally.failures.end(),
                     [](const MaskFailure& a, const MaskFailure& b) { return a.path < b.path; });
    for (const MaskFailure& failure : tally.failures)
        errors << failure.message << '\n';
    errors << SummaryText(tally) << Qt::endl;
    // Any failure gives status 1, even when a mask could not be written; status 3 is used only by
    // the single form.
    return tally.failures.empty() ? BatchDone : BatchUnreadableInput;
}

} // namespace

int RunBatch(const QStringList& arguments, QTextStream& errors, bool terminal, QTextStream* output)
{
    MaskOptions options;
    options.jobs = DefaultJobs();
    bool manyForm = false;
    QStringList paths;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Everything after "--" is a path, even text that begins with '-'.
        if (argument == u"--") {
            paths += arguments.mid(i + 1);
            break;
        }
        // Help is handled where it appears: an error in an earlier argument has already returned,
        // while later arguments are never looked at.
        if (argument == u"--help" || argument == u"-h") {
            (output != nullptr ? *output : errors) << Help.arg(DefaultJobs()) << Qt::flush;
            return BatchDone;
        }
        if (argument == u"--force") {
            options.force = true;
            manyForm = true;
        } else if (argument == u"--jobs" || argument.startsWith(u"--jobs=")) {
            QString count;
            if (argument == u"--jobs") {
                if (++i == arguments.size())
                    return UsageError(errors, QStringLiteral("--jobs needs a number"));
                count = arguments[i];
            } else {
                count = argument.mid(7);
            }
            bool number = false;
            options.jobs = count.toInt(&number);
            if (!number || options.jobs < 1 || options.jobs > MaxJobs)
                return UsageError(errors, QStringLiteral("--jobs needs a whole number from 1 to %1, not \"%2\"")
                                              .arg(MaxJobs)
                                              .arg(count));
            manyForm = true;
        } else if (argument.size() > 1 && argument.startsWith(u'-')) {
            return UsageError(errors, QStringLiteral("unknown option \"%1\"").arg(argument));
        } else {
            paths << argument;
        }
    }
    if (paths.isEmpty())
        return UsageError(errors, QStringLiteral("no picture or folder given"));
    if (paths.contains(QString()))
        return UsageError(errors, QStringLiteral("an empty path was given"));

    // For example, "stencilor a.png b.png" with neither path a folder is the single form and
    // writes a.png's mask to b.png, while a third path, a folder or any option switches to the
    // many form.
    manyForm = manyForm || paths.size() > 2 ||
               std::any_of(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo(path).isDir(); });
    if (manyForm)
        return RunMany(paths, options, errors, terminal);
    // Without OUTPUT, ProposeMaskPath gives the name described in the help, e.g. Hero.png becomes
    // HeroM.bmp.
    return RunOne(paths[0], paths.size() == 2 ? paths[1] : ProposeMaskPath(paths[0]), errors);
}

int MaskFile(const QString& input, const QString& output, QString* failure)
{
    QByteArray bytes;
    // Output is written only when encoding fully succeeded, so a failed read or encode leaves any
    // existing output file untouched.
    const int encoded = EncodeMask(input, &bytes, failure);
    return encoded == BatchDone ? WriteMask(bytes, output, failure) : encoded;
}

int EncodeMask(const QString& input, QByteArray* bytes, QString* failure)
{
    QString why;
    const std::optional<QImage> picture = LoadPicture(input, &why);
    if (!picture) {
        *failure = QStringLiteral("stencilor: cannot read \"%1\": %2").arg(input, why);
        return BatchUnreadableInput;
    }
    QImage mask = NewMaskPicture(picture->width(), picture->height());
    // A null image means the picture-sized mask could not be allocated, which is reported as
    // status 3 rather than as an unreadable input.
    if (mask.isNull()) {
        *failure = QStringLiteral("stencilor: cannot make the mask of \"%1\": not enough memory").arg(input);
        return BatchUnwritableOutput;
    }
    MaskPixels(mask, *picture, std::int16_t(picture->height()), std::int16_t(picture->width()));
    std::optional<QByteArray> encoded = EncodeBmp(mask, &why);
    if (!encoded) {
        *failure = QStringLiteral("stencilor: cannot make the mask of \"%1\": %2").arg(input, why);
        return BatchUnwritableOutput;
    }
    *bytes = std::move(*encoded);
    return BatchDone;
}

// flush is passed on to SaveFile unchanged, and any reason it gives is prefixed with the output
// path.
int WriteMask(const QByteArray& bytes, const QString& output, QString* failure, FileFlush flush)
{
    QString why;
    if (!SaveFile(bytes, output, &why, flush)) {
        *failure = QStringLiteral("stencilor: cannot write \"%1\": %2").arg(output, why);
        return BatchUnwritableOutput;
    }
    return BatchDone;
}

} // namespace veyra::stencilor
