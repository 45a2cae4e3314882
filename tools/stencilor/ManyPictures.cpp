#include "stencilor/ManyPictures.h"

#include "stencilor/Batch.h"
#include "stencilor/Graphics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace veyra::stencilor {

namespace {

// The names in one folder that are the mask name of a picture in that folder.
QSet<QString> MaskNamesIn(const QDir& folder)
{
    QSet<QString> masks;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (HasPictureSuffix(name))
            masks.insert(ProposeMaskPath(name));
    return masks;
}

class Finder {
public:
    void AddPath(const QString& path)
    {
        const QFileInfo info(path);
        if (info.isDir()) {
            AddFolder(path);
            return;
        }
        if (MaskNamesFor(info.absolutePath()).contains(info.fileName()))
            return;
        // A path that does not exist stays in the list: masking it fails and says so.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        AddPicture(path, folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName());
    }

    PictureList Finish()
    {
        RefuseSharedMaskNames();
        return std::move(result_);
    }

private:
    // Folders are walked without recursion, so a deep tree costs no stack; folders reached twice
    // (through a link, or named inside another) are walked once.
    void AddFolder(const QString& top)
    {
        std::vector<QString> pending{top};
        while (!pending.empty()) {
            const QString path = std::move(pending.back());
            pending.pop_back();
            const QFileInfo info(path);
            const QString canonical = info.canonicalFilePath();
            if (seenFolders_.contains(canonical))
                continue;
            seenFolders_.insert(canonical);
            const QDir folder(path);
            if (!info.isReadable() || !info.isExecutable()) {
                result_.failures.push_back(
                    {path, QStringLiteral("stencilor: cannot read the folder \"%1\": permission denied").arg(path)});
                continue;
            }
            const QFileInfoList entries =
                folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
            AddUnreadableNames(path);
            QSet<QString> masks;
            for (const QFileInfo& entry : entries)
                if (!entry.isDir() && HasPictureSuffix(entry.fileName()))
                    masks.insert(ProposeMaskPath(entry.fileName()));
            maskNames_.insert(info.absoluteFilePath(), masks);
            std::vector<QString> subfolders;
            for (const QFileInfo& entry : entries) {
                const QString entryPath = folder.filePath(entry.fileName());
                if (entry.isDir())
                    subfolders.push_back(entryPath);
                else if (entry.isFile() && HasPictureSuffix(entry.fileName()) && !masks.contains(entry.fileName()))
                    AddPicture(entryPath, canonical + u'/' + entry.fileName());

            }
            // Last pushed is walked first: subfolders in name order.
            pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
        }
    }

    // A picture whose name is no UTF-8 (a name from an old archive) cannot be opened through a text path,
    // and the folder listing above leaves it out: it is named as failed rather than passed over.
    void AddUnreadableNames(const QString& folder)
    {
        DIR* listing = ::opendir(QFile::encodeName(folder).constData());
        if (listing == nullptr)
            return;
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray raw(entry->d_name);
            const QString name = QFile::decodeName(raw);
            if (QFile::encodeName(name) == raw || raw.startsWith('.'))
                continue;
            const QString path = QDir(folder).filePath(name);
            struct stat status {};
            const bool isFolder = entry->d_type == DT_DIR ||
                                  ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                   stat((QFile::encodeName(folder) + '/' + raw).constData(), &status) == 0 &&
                                   S_ISDIR(status.st_mode));
            if (isFolder)
                result_.failures.push_back(
                    {path, QStringLiteral("stencilor: cannot read the folder \"%1\": its name is not UTF-8").arg(path)});
            else if (HasPictureSuffix(name))
                result_.failures.push_back(
                    {path, QStringLiteral("stencilor: cannot mask \"%1\": its name is not UTF-8").arg(path)});
        }
        ::closedir(listing);
    }

    const QSet<QString>& MaskNamesFor(const QString& folder)
    {
        auto known = maskNames_.find(folder);
        if (known == maskNames_.end())
            known = maskNames_.insert(folder, MaskNamesIn(QDir(folder)));
        return *known;
    }

    // `identity` is the path through the folder's canonical path, the same however the picture was
    // reached. (A link to a picture is masked beside the link.)
    void AddPicture(const QString& path, const QString& identity)
    {
        if (seenPictures_.contains(identity))
            return;
        seenPictures_.insert(identity);
        result_.pictures << path;
    }

    void RefuseSharedMaskNames()
    {
        QHash<QString, QStringList> byMask;
        for (const QString& picture : std::as_const(result_.pictures))
            byMask[QFileInfo(ProposeMaskPath(picture)).absoluteFilePath()] << picture;
        QStringList kept;
        for (const QString& picture : std::as_const(result_.pictures)) {
            const QStringList& sharing = byMask[QFileInfo(ProposeMaskPath(picture)).absoluteFilePath()];
            if (sharing.size() == 1) {
                kept << picture;
                continue;
            }
            const QString other = sharing[0] == picture ? sharing[1] : sharing[0];
            result_.failures.push_back({picture, QStringLiteral("stencilor: cannot mask \"%1\": \"%2\" has the same "
                                                                "mask name \"%3\"")
                                                     .arg(picture, other, ProposeMaskPath(picture))});
        }
        result_.pictures = kept;
    }

    PictureList result_;
    QSet<QString> seenFolders_;
    QSet<QString> seenPictures_;
    QHash<QString, QSet<QString>> maskNames_; // by absolute folder path
};

enum class Outcome { Written, UpToDate, Failed };

bool IsLater(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// True when `mask` exists and was modified later than `picture`. Times are compared to the
// nanosecond; a mask stamped in the same clock tick as its picture is made again. Masks are not
// flushed to the disk one by one, so a power cut may leave one empty: that one is made again too.
bool IsUpToDate(const QString& picture, const QString& mask)
{
    struct stat pictureStatus {};
    struct stat maskStatus {};
    return stat(QFile::encodeName(picture).constData(), &pictureStatus) == 0 &&
           stat(QFile::encodeName(mask).constData(), &maskStatus) == 0 && S_ISREG(maskStatus.st_mode) &&
           maskStatus.st_size > 0 &&
           IsLater(maskStatus.st_mtim, pictureStatus.st_mtim);
}

// Masks made and waiting to be written. Creating and renaming files can wait on the disk (replacing a
// file makes the system write the new one out first); those waits are left to threads of their own,
// so that the workers go on decoding meanwhile. The queue holds a few masks per writer at most, which
// bounds its memory.
class WriteQueue {
public:
    struct Item {
        int index = 0;
        QString path;
        QByteArray bytes;
    };

    explicit WriteQueue(std::size_t capacity) : capacity_(capacity) {}

    void Push(Item item)
    {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [&] { return items_.size() < capacity_; });
        items_.push_back(std::move(item));
        notEmpty_.notify_one();
    }

    // Nothing once the queue is closed and empty.
    std::optional<Item> Pop()
    {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [&] { return !items_.empty() || closed_; });
        if (items_.empty())
            return std::nullopt;
        Item item = std::move(items_.front());
        items_.pop_front();
        notFull_.notify_one();
        return item;
    }

    void Close()
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        notEmpty_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    std::deque<Item> items_;
    std::size_t capacity_;
    bool closed_ = false;
};

// Threads that mostly wait for the disk: they cost no processor time while they do.
constexpr int WriterThreads = 8;

QString Duration(double seconds)
{
    const long long whole = static_cast<long long>(seconds + 0.5);
    if (whole >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(whole / 3600)
            .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool HasPictureSuffix(const QString& name)
{
    for (const char* suffix : {".bmp", ".gif", ".jpg", ".jpeg", ".png"})
        if (name.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

PictureList FindPictures(const QStringList& paths)
{
    Finder finder;
    for (const QString& path : paths)
        finder.AddPath(path);
    return finder.Finish();
}

int DefaultJobs()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

MaskTally MaskPictures(const QStringList& pictures, const MaskOptions& options,
                       const std::function<void(const MaskProgress&)>& report, const std::atomic<bool>* stop)
{
    const int total = int(pictures.size());
    // Each entry is set by one thread only, then read once every thread has been joined.
    std::vector<Outcome> outcomes(static_cast<std::size_t>(total), Outcome::Failed);
    std::vector<QString> failures(static_cast<std::size_t>(total));
    std::vector<char> started(static_cast<std::size_t>(total), 0); // not vector<bool>: threads set neighbours
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    const int workers = std::clamp(options.jobs, 1, std::max(1, total));
    const int writers = std::min(WriterThreads, std::max(1, total));
    WriteQueue queue(std::size_t(2 * writers));

    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    int workersRunning = 0;
    bool writeOnWorkers = false; // set before any worker starts
    const auto leave = [&](bool worker) {
        const std::lock_guard lock(mutex);
        if (worker && --workersRunning == 0)
            queue.Close();
        if (--running == 0)
            finished.notify_all();
    };

    const auto start = std::chrono::steady_clock::now();
    const auto progress = [&] {
        return MaskProgress{done.load(), total,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    };
    if (report)
        report(progress());

    const auto work = [&] {
        for (;;) {
            if (stop != nullptr && stop->load())
                break;
            const int i = next.fetch_add(1);
            if (i >= total)
                break;
            const auto at = std::size_t(i);
            started[at] = 1;
            const QString mask = ProposeMaskPath(pictures[i]);
            if (!options.force && IsUpToDate(pictures[i], mask)) {
                outcomes[at] = Outcome::UpToDate;
            } else {
                QByteArray bytes;
                if (EncodeMask(pictures[i], &bytes, &failures[at]) == BatchDone) {
                    if (!writeOnWorkers) {
                        queue.Push({i, mask, std::move(bytes)});
                        continue; // counted when written
                    }
                    if (WriteMask(bytes, mask, &failures[at], FileFlush::WhenDue) == BatchDone)
                        outcomes[at] = Outcome::Written;
                }
            }
            ++done;
        }
    };
    const auto write = [&] {
        while (std::optional<WriteQueue::Item> item = queue.Pop()) {
            const auto at = std::size_t(item->index);
            if (WriteMask(item->bytes, item->path, &failures[at], FileFlush::WhenDue) == BatchDone)
                outcomes[at] = Outcome::Written;
            ++done;
        }
    };

    // The system may refuse more threads; the work is then shared by those it gave, or done here.
    std::vector<std::thread> threads;
    const auto startThreads = [&](int count, const std::function<void()>& body) {
        int begun = 0;
        try {
            for (; begun < count; ++begun)
                threads.emplace_back(body);
        } catch (const std::system_error&) {
        }
        return begun;
    };
    bool noWorkers = false;
    {
        // Held until the counts are right: a thread that ends early waits here to count itself out.
        const std::lock_guard lock(mutex);
        const int writing = startThreads(writers, [&] {
            write();
            leave(false);
        });
        writeOnWorkers = writing == 0;
        workersRunning = startThreads(workers, [&] {
            work();
            leave(true);
        });
        running = writing + workersRunning;
        noWorkers = workersRunning == 0;
        if (noWorkers)
            queue.Close();
    }
    if (noWorkers) {
        writeOnWorkers = true; // the writers are told to end; what is left is written here
        work();
    }
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, options.reportEvery, [&] { return running == 0; })) {
            if (report) {
                lock.unlock();
                report(progress());
                lock.lock();
            }
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    if (report)
        report(progress());

    MaskTally tally;
    for (int i = 0; i < total; ++i) {
        const auto at = std::size_t(i);
        if (!started[at])
            continue;
        switch (outcomes[at]) {
        case Outcome::Written: ++tally.written; break;
        case Outcome::UpToDate: ++tally.upToDate; break;
        case Outcome::Failed: tally.failures.push_back({pictures[i], failures[at]}); break;
        }
    }
    return tally;
}

QString ProgressText(const MaskProgress& progress)
{
    const double rate = progress.seconds > 0 ? progress.done / progress.seconds : 0;
    const QString left = progress.done > 0 && rate > 0 ? Duration((progress.total - progress.done) / rate)
                                                       : QStringLiteral("-:--");
    return QStringLiteral("%1/%2 pictures, %3 per second, %4 left")
        .arg(progress.done)
        .arg(progress.total)
        .arg(rate, 0, 'f', 1)
        .arg(left);
}

QString SummaryText(const MaskTally& tally)
{
    return QStringLiteral("%1 masks written, %2 up to date, %3 failed")
        .arg(tally.written)
        .arg(tally.upToDate)
        .arg(tally.failures.size());
}

} // namespace veyra::stencilor
