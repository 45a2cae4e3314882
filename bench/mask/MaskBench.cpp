// Masks a 4096 x 4096 sprite sheet (black background, sprites holding near-black pixels) two ways and
// prints `mask: ours X ms, imagemagick Y ms, ratio X/Y`.
//
// What is timed is the same job on both sides: one program run that starts, decodes the 24-bit BMP
// file, masks it and writes the mask as a BMP file. Ours is `stencilor IN OUT`, the reference is
// ImageMagick's `convert IN -alpha off -fuzz 0 -fill white +opaque '#000000' -negate -type TrueColor
// BMP3:OUT`. Both run as child processes, alternating, so a change in machine load hits both alike;
// the line reports the medians. Before any timing, both masks are decoded and must match pixel for
// pixel. Our mask file has one bit per pixel and ImageMagick's 24 (its command asks for TrueColor):
// the pixels are what must agree. The in-process figures below the line time the steps alone.

#include "RunProgram.h"
#include "stencilor/Graphics.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using veyra::bench::ImageMagick;
using veyra::bench::RunProgram;
using veyra::stencilor::LoadPicture;
using veyra::stencilor::MaskPixels;
using veyra::stencilor::NewMaskPicture;
using veyra::stencilor::SavePicture;

constexpr int SheetSide = 4096;

struct Setup {
    QTemporaryDir dir;
    std::string sheet;
    std::string ourMask;
    std::string theirMask;
    std::string convert;
    std::vector<double> oursMs;
    std::vector<double> theirsMs;
};

Setup* setup = nullptr;

QImage SpriteSheet()
{
    QImage sheet(SheetSide, SheetSide, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    std::mt19937 random(2024);
    const quint32 nearBlack[] = {0x010000, 0x000100, 0x000001, 0x010101};
    // 64 x 64 cells; two in three hold a sprite: a body of colours with a near-black outline.
    for (int cellY = 0; cellY < SheetSide; cellY += 64) {
        for (int cellX = 0; cellX < SheetSide; cellX += 64) {
            if (random() % 3 == 0)
                continue;
            for (int y = 8; y < 56; ++y) {
                auto* row = reinterpret_cast<quint32*>(sheet.scanLine(cellY + y));
                for (int x = 12; x < 52; ++x) {
                    const bool edge = y == 8 || y == 55 || x == 12 || x == 51;
                    row[cellX + x] = 0xFF000000u | (edge ? nearBlack[random() % 4] : (random() & 0xFFFFFFu));
                }
            }
        }
    }
    return sheet;
}

bool RunOurs()
{
    return RunProgram({STENCILOR_EXE, setup->sheet, setup->ourMask});
}

bool RunTheirs()
{
    return RunProgram({setup->convert, setup->sheet, "-alpha", "off", "-fuzz", "0", "-fill", "white", "+opaque",
                       "#000000", "-negate", "-type", "TrueColor", "BMP3:" + setup->theirMask});
}

double TimeMs(bool (*run)(), benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run())
        state.SkipWithError("a program failed");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_ProgramsAlternating(benchmark::State& state)
{
    for (auto _ : state) {
        const double ours = TimeMs(RunOurs, state);
        const double theirs = TimeMs(RunTheirs, state);
        setup->oursMs.push_back(ours);
        setup->theirsMs.push_back(theirs);
        state.SetIterationTime(ours / 1000.0);
    }
    state.counters["imagemagick_ms"] = Median(setup->theirsMs);
    state.counters["ours_ms"] = Median(setup->oursMs);
}
BENCHMARK(BM_ProgramsAlternating)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_InProcessDecodeMaskWrite(benchmark::State& state)
{
    const QString sheet = QString::fromStdString(setup->sheet);
    const QString mask = QString::fromStdString(setup->ourMask);
    for (auto _ : state) {
        const auto picture = LoadPicture(sheet);
        if (!picture) {
            state.SkipWithError("sheet not read");
            break;
        }
        QImage output = NewMaskPicture(picture->width(), picture->height());
        MaskPixels(output, *picture, std::int16_t(picture->height()), std::int16_t(picture->width()));
        if (!SavePicture(output, mask)) {
            state.SkipWithError("mask not written");
            break;
        }
    }
}
BENCHMARK(BM_InProcessDecodeMaskWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaskPixelsOnly(benchmark::State& state)
{
    const auto picture = LoadPicture(QString::fromStdString(setup->sheet));
    if (!picture) {
        state.SkipWithError("sheet not read");
        return;
    }
    QImage output = NewMaskPicture(picture->width(), picture->height());
    for (auto _ : state) {
        MaskPixels(output, *picture, std::int16_t(picture->height()), std::int16_t(picture->width()));
        benchmark::DoNotOptimize(output.constBits());
    }
    state.SetBytesProcessed(state.iterations() * picture->sizeInBytes());
}
BENCHMARK(BM_MaskPixelsOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup state;
    setup = &state;
    if (!state.dir.isValid()) {
        std::fprintf(stderr, "mask: no temporary folder\n");
        return 1;
    }
    state.sheet = state.dir.filePath("sheet.bmp").toStdString();
    state.ourMask = state.dir.filePath("sheetM.bmp").toStdString();
    state.theirMask = state.dir.filePath("sheet-imagemagick.bmp").toStdString();
    state.convert = ImageMagick("convert");
    if (!SpriteSheet().save(QString::fromStdString(state.sheet), "BMP")) {
        std::fprintf(stderr, "mask: the sprite sheet could not be written\n");
        return 1;
    }

    if (!RunOurs() || !RunTheirs()) {
        std::fprintf(stderr, "mask: a program failed (is ImageMagick installed?)\n");
        return 1;
    }
    const QImage ours = QImage(QString::fromStdString(state.ourMask)).convertToFormat(QImage::Format_RGB32);
    const QImage theirs = QImage(QString::fromStdString(state.theirMask)).convertToFormat(QImage::Format_RGB32);
    if (ours.isNull() || ours != theirs) {
        std::fprintf(stderr, "mask: the two masks differ; nothing timed\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (state.oursMs.empty())
        return 1;
    const double oursMs = Median(state.oursMs);
    const double theirsMs = Median(state.theirsMs);
    std::printf("mask: ours %.1f ms, imagemagick %.1f ms, ratio %.3f\n", oursMs, theirsMs, oursMs / theirsMs);
    return 0;
}
