// Masks a folder of 500 sprites (32 x 32 to 512 x 512 pixels, half BMP, half PNG of three kinds) and
// prints `maskfolder: ours X ms, imagemagick Y ms, ratio X/Y`.
//
// Ours is one `stencilor FOLDER` with its default number of workers. The reference is ImageMagick
// doing the same masks the quickest ways an artist would script them: one `mogrify` process for every
// picture of the folder, one `mogrify` per processor each on its share of the folder (`xargs -P`), and a
// shell loop that runs `convert` once per picture; whichever is fastest counts. All use the mask command
// that matches ours pixel for pixel (`-alpha off -fuzz 0 -fill white +opaque '#000000' -negate`). Before
// any timing every mask of all four is decoded and compared pixel for pixel. The four then run in turn,
// round after round, so a change in machine load hits all alike; the line reports medians. Our masks are
// deleted (untimed) before each of our runs, since masks that are up to date would not be made again.
//   bench_maskfolder [ROUNDS]     default 3

#include "../mask/RunProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using veyra::bench::ImageMagick;
using veyra::bench::RunProgram;

constexpr int SpriteCount = 500;
constexpr int SmallestSide = 32;
constexpr int LargestSide = 512;

const std::vector<std::string> MaskCommand = {"-alpha", "off",  "-fuzz", "0",       "-fill", "white",
                                              "+opaque", "#000000", "-negate", "-type", "TrueColor"};

// A sprite as drawn for the game: pure black around a figure of flat colour patches, its outline and
// a few specks one step off black, which a careless mask takes for background.
QImage Sprite(int width, int height, std::mt19937& random)
{
    QImage sprite(width, height, QImage::Format_RGB32);
    sprite.fill(Qt::black);
    const quint32 nearBlack[] = {0x010000, 0x000100, 0x000001, 0x010101};
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double rx = width * 0.4;
    const double ry = height * 0.45;
    quint32 patch = 0;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(sprite.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double d = (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry);
            if (x % 6 == 0 || (y % 6 == 0 && x % 6 == 1))
                patch = random() & 0xFFFFFFu;
            if (d < 0.9)
                row[x] = 0xFF000000u | patch;
            else if (d < 1.0)
                row[x] = 0xFF000000u | nearBlack[random() % 4];
            else if (random() % 97 == 0)
                row[x] = 0xFF000000u | nearBlack[random() % 4];
        }
    }
    return sprite;
}

// Writes the sprites as sprite000.bmp ... sprite499.png: even numbers 24-bit BMP, odd ones PNG in
// turn RGB, RGBA (some colour under full transparency) and palette.
QStringList WriteSprites(const QString& folder)
{
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> side(SmallestSide, LargestSide);
    QStringList paths;
    for (int i = 0; i < SpriteCount; ++i) {
        QImage sprite = Sprite(side(random), side(random), random);
        const bool bmp = i % 2 == 0;
        const QString name =
            QStringLiteral("sprite%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(bmp ? "bmp" : "png");
        const QString path = QDir(folder).filePath(name);
        if (!bmp && i % 3 == 1) {
            sprite = sprite.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < sprite.height(); y += 3)
                sprite.setPixel(0, y, qRgba(200, 40, 40, 0));
        } else if (!bmp && i % 3 == 2) {
            sprite = sprite.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        }
        if (!sprite.save(path, bmp ? "BMP" : "PNG"))
            return {};
        paths << path;
    }
    return paths;
}

struct Bench {
    QString pictures;   // the sprites, and our masks beside them
    QString mogrifyOut; // mogrify's masks
    QString loopOut;    // the convert loop's masks
    QString perCoreOut; // the masks of one mogrify per core
    QStringList sprites;
    std::string convert = ImageMagick("convert");
    std::string mogrify = ImageMagick("mogrify");

    static QString Stem(const QString& path) { return QFileInfo(path).completeBaseName(); }

    QString OurMask(const QString& sprite) const { return QDir(pictures).filePath(Stem(sprite) + "M.bmp"); }

    bool Ours() const
    {
        for (const QString& sprite : sprites)
            QFile::remove(OurMask(sprite));
        return Timed([&] { return RunProgram({STENCILOR_EXE, pictures.toStdString()}); });
    }

    bool Mogrify() const
    {
        std::vector<std::string> arguments{mogrify, "-path", mogrifyOut.toStdString(), "-format", "bmp",
                                           "-define", "bmp:format=bmp3"};
        arguments.insert(arguments.end(), MaskCommand.begin(), MaskCommand.end());
        for (const QString& sprite : sprites)
            arguments.push_back(sprite.toStdString());
        return Timed([&] { return RunProgram(arguments); });
    }

    // The folder split into one share per core, each share masked by a mogrify of its own, all at once:
    // what `xargs -P` makes of a folder.
    bool MogrifyPerCore() const
    {
        const int cores = std::max(1, int(std::thread::hardware_concurrency()));
        const int share = (int(sprites.size()) + cores - 1) / cores;
        std::string mask;
        for (const std::string& word : MaskCommand)
            mask += " '" + word + "'";
        const std::string script = "out=$1; shift; printf '%s\\0' \"$@\" | xargs -0 -P " + std::to_string(cores) +
                                   " -n " + std::to_string(share) + " '" + mogrify +
                                   "' -path \"$out\" -format bmp -define bmp:format=bmp3" + mask;
        std::vector<std::string> arguments{"/bin/sh", "-c", script, "sh", perCoreOut.toStdString()};
        for (const QString& sprite : sprites)
            arguments.push_back(sprite.toStdString());
        return Timed([&] { return RunProgram(arguments); });
    }

    bool ConvertLoop() const
    {
        std::string mask;
        for (const std::string& word : MaskCommand)
            mask += " '" + word + "'";
        const std::string script = "out=$1; shift; for f; do n=${f##*/}; '" + convert + "' \"$f\"" + mask +
                                   " \"BMP3:$out/${n%.*}.bmp\" || exit 1; done";
        std::vector<std::string> arguments{"/bin/sh", "-c", script, "sh", loopOut.toStdString()};
        for (const QString& sprite : sprites)
            arguments.push_back(sprite.toStdString());
        return Timed([&] { return RunProgram(arguments); });
    }

    template <typename Run>
    bool Timed(Run run) const
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = run();
        lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return ok;
    }

    // Every sprite's four masks are the same picture; the first difference is printed.
    bool MasksAgree() const
    {
        for (const QString& sprite : sprites) {
            const QImage picture(sprite);
            const QImage ours = QImage(OurMask(sprite)).convertToFormat(QImage::Format_RGB32);
            const QImage mogrified =
                QImage(QDir(mogrifyOut).filePath(Stem(sprite) + ".bmp")).convertToFormat(QImage::Format_RGB32);
            const QImage looped =
                QImage(QDir(loopOut).filePath(Stem(sprite) + ".bmp")).convertToFormat(QImage::Format_RGB32);
            const QImage perCore =
                QImage(QDir(perCoreOut).filePath(Stem(sprite) + ".bmp")).convertToFormat(QImage::Format_RGB32);
            if (ours.isNull() || ours.size() != picture.size() || ours != mogrified || ours != looped ||
                ours != perCore) {
                std::fprintf(stderr,
                             "maskfolder: the masks of %s differ (ours %dx%d%s, mogrify %s, per core %s, convert %s)\n",
                             qPrintable(sprite), ours.width(), ours.height(), ours.isNull() ? " unreadable" : "",
                             ours == mogrified ? "same" : "different", ours == perCore ? "same" : "different",
                             ours == looped ? "same" : "different");
                return false;
            }
        }
        return true;
    }

    mutable double lastMs = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each round's line shows at once in the kept output
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "maskfolder: no temporary folder\n");
        return 1;
    }
    Bench bench;
    bench.pictures = dir.filePath("sprites");
    bench.mogrifyOut = dir.filePath("mogrify");
    bench.loopOut = dir.filePath("convert");
    bench.perCoreOut = dir.filePath("mogrify-per-core");
    for (const QString& folder : {bench.pictures, bench.mogrifyOut, bench.loopOut, bench.perCoreOut})
        QDir().mkpath(folder);
    bench.sprites = WriteSprites(bench.pictures);
    if (bench.sprites.size() != SpriteCount) {
        std::fprintf(stderr, "maskfolder: the sprites could not be written\n");
        return 1;
    }

    if (!bench.Ours() || !bench.Mogrify() || !bench.MogrifyPerCore() || !bench.ConvertLoop()) {
        std::fprintf(stderr, "maskfolder: a program failed (is ImageMagick installed?)\n");
        return 1;
    }
    if (!bench.MasksAgree()) {
        std::fprintf(stderr, "maskfolder: nothing timed\n");
        return 1;
    }
    std::printf("%d sprites, %d x %d to %d x %d, BMP and PNG; all %d masks of each program equal\n", SpriteCount,
                SmallestSide, SmallestSide, LargestSide, LargestSide, SpriteCount);

    std::vector<double> ours, mogrify, perCore, loop;
    for (int round = 0; round < rounds; ++round) {
        if (!bench.Ours())
            return 1;
        ours.push_back(bench.lastMs);
        if (!bench.Mogrify())
            return 1;
        mogrify.push_back(bench.lastMs);
        if (!bench.MogrifyPerCore())
            return 1;
        perCore.push_back(bench.lastMs);
        if (!bench.ConvertLoop())
            return 1;
        loop.push_back(bench.lastMs);
        std::printf("round %d: stencilor %.1f ms, mogrify %.1f ms, mogrify per core %.1f ms, convert loop %.1f ms\n",
                    round + 1, ours.back(), mogrify.back(), perCore.back(), loop.back());
    }
    const double oursMs = Median(ours);
    const double mogrifyMs = Median(mogrify);
    const double perCoreMs = Median(perCore);
    const double loopMs = Median(loop);
    const double referenceMs = std::min({mogrifyMs, perCoreMs, loopMs});
    std::printf("medians: stencilor %.1f ms, mogrify %.1f ms, mogrify per core %.1f ms, convert loop %.1f ms "
                "(reference: %s)\n",
                oursMs, mogrifyMs, perCoreMs, loopMs,
                referenceMs == mogrifyMs ? "mogrify" : referenceMs == perCoreMs ? "mogrify per core" : "convert loop");
    std::printf("maskfolder: ours %.1f ms, imagemagick %.1f ms, ratio %.3f\n", oursMs, referenceMs,
                oursMs / referenceMs);
    return 0;
}
