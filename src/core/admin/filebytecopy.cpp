#include "filebytecopy.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace shd {

namespace {

// One step's bytes through user space, for file systems without an in-kernel copy.
bool copyThroughBuffer(int from, int to, off_t at, qint64 length, QByteArray *buffer, int *errorNumber)
{
    if (buffer->isEmpty())
        buffer->resize(1 << 20);
    while (length > 0) {
        const ssize_t n = ::pread(from, buffer->data(), size_t(qMin<qint64>(length, buffer->size())), at);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            *errorNumber = n < 0 ? errno : EIO;
            return false;
        }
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
                                         const Progress &progress, int *errorNumber)
{
    *errorNumber = 0;
    bool inKernel = true;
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
            && !copyThroughBuffer(from, to, off_t(done + stepDone), step - stepDone, &buffer, errorNumber))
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
