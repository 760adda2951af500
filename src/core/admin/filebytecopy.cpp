#include "filebytecopy.h"

#include <QByteArray>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace shd {

namespace {

// Pieces through user space: small enough to stay in the processors' caches between the read,
// the write and the look.
constexpr qsizetype kPieceBytes = 256 << 10;
// Pieces that the look may lag behind the copy.
constexpr qint64 kPiecesAhead = 4;

/// The pieces' buffers, shared with a thread of its own that looks at each piece once it is
/// written: while a second processor is free, the look costs the copy no time. Pieces are looked
/// at in order, one at a time; a buffer is filled again only after its piece was looked at.
class LookBeside
{
public:
    explicit LookBeside(const FileByteCopy::Look &look)
        : m_look(look)
    {
        for (QByteArray &b : m_buffers)
            b.resize(kPieceBytes);
        m_thread = std::thread([this] { run(); });
    }
    ~LookBeside()
    {
        {
            std::lock_guard guard(m_lock);
            m_finished = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    LookBeside(const LookBeside &) = delete;
    LookBeside &operator=(const LookBeside &) = delete;

    /// The buffer for the next piece; waits while the look is kPiecesAhead pieces behind.
    char *next()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_given - m_looked < kPiecesAhead; });
        return m_buffers[size_t(m_given % kPiecesAhead)].data();
    }
    /// The buffer next() gave holds the next piece, of size bytes.
    void give(qint64 size)
    {
        {
            std::lock_guard guard(m_lock);
            m_sizes[size_t(m_given % kPiecesAhead)] = size;
            ++m_given;
        }
        m_changed.notify_all();
    }

private:
    void run()
    {
        std::unique_lock guard(m_lock);
        while (true) {
            m_changed.wait(guard, [this] { return m_looked < m_given || m_finished; });
            if (m_looked == m_given)
                return;
            const size_t i = size_t(m_looked % kPiecesAhead);
            guard.unlock();
            m_look(reinterpret_cast<const uchar *>(m_buffers[i].constData()), m_sizes[i]);
            guard.lock();
            ++m_looked;
            m_changed.notify_all();
        }
    }

    const FileByteCopy::Look &m_look;
    std::array<QByteArray, kPiecesAhead> m_buffers;
    std::array<qint64, kPiecesAhead> m_sizes{};
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_given = 0;
    qint64 m_looked = 0;
    bool m_finished = false;
    std::thread m_thread;
};

// One step's bytes through user space, for file systems without an in-kernel copy or for a
// look at them. Each piece is read whole before it is written and looked at.
bool copyThroughBuffer(int from, int to, off_t at, qint64 length, QByteArray *buffer, int *errorNumber,
                       LookBeside *looker)
{
    if (!looker && buffer->isEmpty())
        buffer->resize(kPieceBytes);
    while (length > 0) {
        char *piece = looker ? looker->next() : buffer->data();
        const ssize_t want = ssize_t(qMin<qint64>(length, kPieceBytes));
        ssize_t n = 0;
        while (n < want) {
            const ssize_t got = ::pread(from, piece + n, size_t(want - n), at + n);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                *errorNumber = got < 0 ? errno : EIO;
                return false;
            }
            n += got;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(to, piece + written, size_t(n - written), at + written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *errorNumber = w < 0 ? errno : EIO;
                return false;
            }
            written += w;
        }
        if (looker)
            looker->give(n);
        at += n;
        length -= n;
    }
    return true;
}

} // namespace

FileByteCopy::Outcome FileByteCopy::copy(int from, int to, qint64 length, qint64 stepBytes,
                                         const Progress &progress, int *errorNumber, const Look &look)
{
    *errorNumber = 0;
    bool inKernel = !look;
    QByteArray buffer;
    // Declared after what it uses: on every way out it waits for the pieces given to the look.
    std::optional<LookBeside> looker;
    if (look)
        looker.emplace(look);
    qint64 done = 0;
    while (done < length) {
        const qint64 step = qMin(stepBytes, length - done);
        qint64 stepDone = 0;
        while (inKernel && stepDone < step) {
            loff_t in = done + stepDone;
            loff_t out = in;
            const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(step - stepDone), 0);
            if (n > 0) {
                stepDone += n;
            } else if (n == 0) {
                *errorNumber = EIO; // the source ended early
                return Outcome::Failed;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                inKernel = false;
            } else {
                *errorNumber = errno;
                return Outcome::Failed;
            }
        }
        if (stepDone < step
            && !copyThroughBuffer(from, to, off_t(done + stepDone), step - stepDone, &buffer, errorNumber,
                                  looker ? &*looker : nullptr))
            return Outcome::Failed;
        // Hand the step to the disk now, while the next one is copied: the final fsync then
        // finds little left to write.
        ::sync_file_range(to, off_t(done), off_t(step), SYNC_FILE_RANGE_WRITE);
        done += step;
        if (progress && !progress(done, length))
            return Outcome::Stopped;
    }
    return Outcome::Copied;
}

} // namespace shd
