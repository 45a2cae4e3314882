#include "stencilor/Graphics.h"

#include "stencilor/BmpCheck.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace veyra::stencilor {

namespace {

constexpr quint32 ColourBits = 0x00FFFFFFu;

bool IsMaskableFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr qsizetype HugePageBytes = qsizetype(2) << 20;

struct Mapping {
    void* start;
    std::size_t length;
};

// Touching fresh memory page by page is most of the cost of decoding a big sprite sheet: a 4096 x 4096
// picture is 16384 small pages. Memory that asks for huge pages is mapped 2 MiB at a time.
QImage NewHugePagePicture(QSize size, QImage::Format format, qsizetype bytesPerLine)
{
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    const std::size_t length = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    // Over-allocated by one huge page so that a 2 MiB boundary can be picked as the start.
    void* mapped = mmap(nullptr, length + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return {};
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (address + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    if (aligned > address)
        munmap(mapped, aligned - address);
    if (aligned + length < address + length + HugePageBytes)
        munmap(reinterpret_cast<void*>(aligned + length), address + HugePageBytes - aligned);
    auto* mapping = new Mapping{reinterpret_cast<void*>(aligned), length};
    madvise(mapping->start, length, MADV_HUGEPAGE);
    return QImage(
        static_cast<uchar*>(mapping->start), size.width(), size.height(), bytesPerLine, format,
        [](void* info) {
            auto* done = static_cast<Mapping*>(info);
            munmap(done->start, done->length);
            delete done;
        },
        mapping);
}
#endif

// What the largest picture the tool opens takes in the widest format a reader decodes to (64 bits a
// pixel, for 16-bit PNG channels), in the mebibytes Qt's decoding limit is counted in.
constexpr int LargestPictureMiB = int((qint64(MaxPictureSide) * MaxPictureSide * 8 + (1 << 20) - 1) >> 20);

// Qt's readers refuse a picture past a memory limit of their own (128 MB in Qt 6.4, a 5800 x 5800
// sheet), far below the sides the tool promises to mask. The limit is one for the whole process; it is
// raised once, before the first picture is read, and never lowered (0 is no limit at all).
void AllowLargestPicture()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int limit = QImageReader::allocationLimit();
        if (limit != 0 && limit < LargestPictureMiB)
            QImageReader::setAllocationLimit(LargestPictureMiB);
    });
}

// The picture a reader decodes into, of the size and format it announced; Qt's readers use a picture
// they are given when both match. It starts all zeros (palette index 0, or black): run-length BMP data
// may jump over pixels and a reader leaves those as it found them, which must not be left to chance.
// A null picture for a size and format that are valid means the memory ran out.
QImage NewDecodeTarget(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    const qsizetype bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (qsizetype(size.width()) * bitsPerPixel + 31) / 32 * 4;
    const qsizetype bytes = bytesPerLine * size.height();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Fresh anonymous memory is zero already.
    if (IsMaskableFormat(format) && bytes >= 4 * HugePageBytes)
        return NewHugePagePicture(size, format, bytesPerLine);
#endif
    QImage picture(size, format);
    if (!picture.isNull())
        picture.fill(0);
    return picture;
}

void SetError(QString* error, const QString& text)
{
    if (error != nullptr)
        *error = text;
}

// Mask pictures store pixels most significant bit first, eight to a byte, a set bit being white.
constexpr std::array<uchar, 256> ReversedBits = [] {
    std::array<uchar, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((value >> bit) & 1) << (7 - bit);
        table[std::size_t(value)] = uchar(reversed);
    }
    return table;
}();

void MaskRow(uchar* out, const quint32* in, int count)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(int(ColourBits));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16) {
        const auto isBlack = [&](int offset) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + offset));
            return _mm_cmpeq_epi32(_mm_and_si128(pixels, colour), zero);
        };
        const __m128i words = _mm_packs_epi32(isBlack(0), isBlack(4));
        const __m128i moreWords = _mm_packs_epi32(isBlack(8), isBlack(12));
        const int bits = _mm_movemask_epi8(_mm_packs_epi16(words, moreWords));
        out[x / 8] = ReversedBits[std::size_t(bits & 0xFF)];
        out[x / 8 + 1] = ReversedBits[std::size_t(bits >> 8)];
    }
#endif
    for (; x + 8 <= count; x += 8) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            byte = (byte << 1) | ((in[x + bit] & ColourBits) == 0 ? 1u : 0u);
        out[x / 8] = uchar(byte);
    }
    if (x < count) {
        // The last byte is shared with pixels past `count`, which keep their value.
        const int used = count - x;
        unsigned byte = 0;
        for (int bit = 0; bit < used; ++bit)
            byte |= ((in[x + bit] & ColourBits) == 0 ? 1u : 0u) << (7 - bit);
        const unsigned keep = 0xFFu >> used;
        out[x / 8] = uchar((out[x / 8] & keep) | byte);
    }
}

// A grey PNG (colour type 0) of up to 8 bits may name one grey level transparent. The decoder gives that
// level's palette entry as transparent black, but transparency plays no part in a mask: the pixel keeps
// its grey, which the entry's number gives (level i of n is i * 255 / (n - 1)).
void KeepTransparentGrey(QImage& picture, const QByteArray& pngHeader)
{
    // Signature (8), IHDR length and type (8), width and height (8), bit depth, colour type.
    constexpr int DepthAt = 24;
    constexpr int ColourTypeAt = 25;
    if (pngHeader.size() <= ColourTypeAt || pngHeader.mid(12, 4) != "IHDR" || pngHeader[ColourTypeAt] != 0)
        return;
    const int depth = uchar(pngHeader[DepthAt]);
    if (depth < 1 || depth > 8 || picture.colorCount() == 0)
        return;
    const int levels = 1 << depth;
    QList<QRgb> colours = picture.colorTable();
    for (int i = 0; i < colours.size() && i < levels; ++i)
        if (qAlpha(colours[i]) == 0) {
            const int grey = i * 255 / (levels - 1);
            colours[i] = qRgb(grey, grey, grey);
        }
    picture.setColorTable(colours);
}

} // namespace

std::optional<QImage> LoadPicture(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("it cannot be opened (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    const QByteArray header = file.peek(32);
    QImageReader reader(&file);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "gif" && format != "jpeg" && format != "png") {
        SetError(error, QStringLiteral("it is not a BMP, GIF, JPEG or PNG picture"));
        return std::nullopt;
    }
    // The checks read the file through a handle of their own, so that the reader's stays at the start.
    QFile whole(path);
    if (!whole.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("it cannot be opened (%1)").arg(whole.errorString()));
        return std::nullopt;
    }
    if (format == "bmp") {
        if (const auto damage = FindBmpDamage(whole)) {
            SetError(error, QStringLiteral("it is a damaged BMP file: %1").arg(*damage));
            return std::nullopt;
        }
    } else if (const auto damage = FindCutShort(format, whole)) {
        SetError(error, QStringLiteral("it is a damaged picture: %1").arg(*damage));
        return std::nullopt;
    }
    const QSize size = reader.size();
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide) {
        SetError(error, QStringLiteral("it is %1 x %2 pixels; the largest side allowed is %3")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(MaxPictureSide));
        return std::nullopt;
    }

    AllowLargestPicture();
    const QImage::Format announced = reader.imageFormat();
    QImage picture = NewDecodeTarget(size, announced);
    if (picture.isNull() && !size.isEmpty() && announced != QImage::Format_Invalid) {
        SetError(error, QStringLiteral("there is not enough memory to decode it"));
        return std::nullopt;
    }
    if (!reader.read(&picture) || picture.isNull()) {
        SetError(error, QStringLiteral("it cannot be decoded (%1)").arg(reader.errorString()));
        return std::nullopt;
    }
    // The header's size is what was checked above; the decoded picture is what gets masked.
    if (picture.width() > MaxPictureSide || picture.height() > MaxPictureSide) {
        SetError(error, QStringLiteral("it is larger than %1 pixels on a side").arg(MaxPictureSide));
        return std::nullopt;
    }
    if (format == "png")
        KeepTransparentGrey(picture, header);
    if (HasIndexOutsidePalette(picture)) {
        SetError(error, QStringLiteral("it is a damaged picture: its pixels use colours its palette does not have"));
        return std::nullopt;
    }
    if (!IsMaskableFormat(picture.format())) {
        picture = picture.convertToFormat(QImage::Format_RGB32);
        if (picture.isNull()) {
            SetError(error, QStringLiteral("there is not enough memory to convert it"));
            return std::nullopt;
        }
    }
    return picture;
}

QImage NewMaskPicture(int width, int height)
{
    QImage mask(width, height, QImage::Format_Mono);
    if (mask.isNull())
        return mask;
    QList<QRgb> colours(2);
    colours[MaskBlackIndex] = qRgb(0, 0, 0);
    colours[MaskWhiteIndex] = qRgb(255, 255, 255);
    mask.setColorTable(colours);
    // Every byte, the padding at the end of each row too: the file holds nothing but the mask, and the same
    // picture gives the same file (fill sets only the bytes that hold pixels).
    static_assert(MaskBlackIndex == 0);
    std::memset(mask.bits(), 0, static_cast<std::size_t>(mask.sizeInBytes()));
    return mask;
}

void MaskPixels(QImage& output, const QImage& input, std::int16_t height, std::int16_t width)
{
    if (!IsMaskableFormat(input.format()) || output.format() != QImage::Format_Mono)
        return;
    const int rows = std::min({int(height), input.height(), output.height()});
    const int columns = std::min({int(width), input.width(), output.width()});
    if (rows <= 0 || columns <= 0)
        return;
    for (int y = 0; y < rows; ++y)
        MaskRow(output.scanLine(y), reinterpret_cast<const quint32*>(input.constScanLine(y)), columns);
}

std::optional<QByteArray> EncodeBmp(const QImage& picture, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(picture)) {
        SetError(error, QStringLiteral("the picture cannot be written (%1)").arg(writer.errorString()));
        return std::nullopt;
    }
    return bytes;
}

namespace {

QString SystemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// A file beside `target`, holding `bytes` and closed, or an empty name (with *error set). Its name is
// short whatever the target's, so that any name the folder takes can be written; the process number and
// a count keep the names of the writer threads and of other runs apart. With `keep`, the file gets
// those permissions (those of the file it is to replace); it is private until then. Without, it gets
// what the user's umask gives new files.
QByteArray WriteTemporaryFile(const QByteArray& bytes, const QByteArray& target, std::optional<mode_t> keep,
                              QString* error)
{
    static std::atomic<unsigned> serial{0};
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = folder + ".stencilor-" + QByteArray::number(getpid()) + '-' +
                                     QByteArray::number(serial.fetch_add(1)) + ".tmp";
        const int fd = open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keep ? 0600 : 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            SetError(error, QStringLiteral("it cannot be created (%1)").arg(SystemError(errno)));
            return {};
        }
        // Should this fail, the mask stays private rather than readable by more people than before.
        if (keep)
            (void)fchmod(fd, *keep);
        qsizetype written = 0;
        int failure = 0;
        while (written < bytes.size() && failure == 0) {
            const ssize_t count = write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
            if (count > 0)
                written += count;
            else if (count < 0 && errno != EINTR)
                failure = errno;
        }
        if (close(fd) != 0 && failure == 0)
            failure = errno;
        if (failure != 0) {
            unlink(temporary.constData());
            SetError(error, QStringLiteral("it cannot be written (%1)").arg(SystemError(failure)));
            return {};
        }
        return temporary;
    }
    SetError(error, QStringLiteral("it cannot be created (no free temporary name)"));
    return {};
}

// The file a write to `path` lands on: a link is followed to what it names, so that the link stays and
// its file is replaced. A chain of links too long to follow is replaced itself.
QString FollowLinks(const QString& path)
{
    QFileInfo info(path);
    int depthLeft = 128;
    while (--depthLeft > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depthLeft > 0 ? info.filePath() : path;
}

} // namespace

bool SaveFile(const QByteArray& bytes, const QString& path, QString* error, FileFlush flush)
{
    if (flush == FileFlush::ToDisk) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            SetError(error, QStringLiteral("it cannot be created (%1)").arg(file.errorString()));
            return false;
        }
        if (file.write(bytes) != bytes.size() || !file.commit()) {
            SetError(error, QStringLiteral("it cannot be written (%1)").arg(file.errorString()));
            file.cancelWriting();
            return false;
        }
        return true;
    }
    // QSaveFile flushes every file to the disk before the rename, and WhenDue is there to save that
    // wait; what is at `path` already is treated as QSaveFile treats it, in the same words.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable()) {
        SetError(error, QStringLiteral("it cannot be created (Existing file %1 is not writable)").arg(path));
        return false;
    }
    const QByteArray target = QFile::encodeName(FollowLinks(path));
    std::optional<mode_t> keep;
    struct stat status {};
    if (stat(target.constData(), &status) == 0)
        keep = status.st_mode & 0777;
    const QByteArray temporary = WriteTemporaryFile(bytes, target, keep, error);
    if (temporary.isEmpty())
        return false;
    if (rename(temporary.constData(), target.constData()) != 0) {
        const int failure = errno;
        unlink(temporary.constData());
        SetError(error, QStringLiteral("it cannot be written (%1)").arg(SystemError(failure)));
        return false;
    }
    return true;
}

bool SavePicture(const QImage& picture, const QString& path, QString* error)
{
    const std::optional<QByteArray> bytes = EncodeBmp(picture, error);
    return bytes && SaveFile(*bytes, path, error);
}

QString ProposeMaskPath(const QString& inputPath)
{
    const qsizetype nameStart = inputPath.lastIndexOf(u'/') + 1;
    qsizetype keep = std::max(nameStart, inputPath.size() - 4);
    // Four UTF-16 units may end inside a character beyond the first plane; its first half goes too.
    if (keep > nameStart && inputPath[keep - 1].isHighSurrogate() && inputPath[keep].isLowSurrogate())
        --keep;
    return inputPath.left(keep) + QStringLiteral("M.bmp");
}

} // namespace veyra::stencilor
