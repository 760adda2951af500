#include "filebytecopy.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace shd {

namespace {

// Pieces through user space: small enough to stay in the processor's cache between the read,
// the look and the write.
constexpr qsizetype kPieceBytes = 256 << 10;

// One step's bytes through user space, for file systems without an in-kernel copy or for a
// look at them. Each piece is read whole before it is looked at and written.
bool copyThroughBuffer(int from, int to, off_t at, qint64 length, QByteArray *buffer, int *errorNumber,
                       const FileByteCopy::Look &look)
{
    if (buffer->isEmpty())
        buffer->resize(kPieceBytes);
    while (length > 0) {
        const ssize_t want = ssize_t(qMin<qint64>(length, buffer->size()));
        ssize_t n = 0;
        while (n < want) {
            const ssize_t got = ::pread(from, buffer->data() + n, size_t(want - n), at + n);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                *errorNumber = got < 0 ? errno : EIO;
                return false;
            }
            n += got;
        }
        if (look)
            look(reinterpret_cast<const uchar *>(buffer->constData()), n);
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(to, buffer->constData() + written, size_t(n - written), at + written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *errorNumber = w < 0 ? errno : EIO;
                return false;
            }
            written += w;
        }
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
            && !copyThroughBuffer(from, to, off_t(done + stepDone), step - stepDone, &buffer, errorNumber, look))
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
