#pragma once

#include <QtGlobal>

#include <functional>

namespace shd {

/// Copies bytes between two open files inside the kernel (copy_file_range), with plain
/// pread/pwrite where the file systems do not allow that. Every read and write names its
/// position, so the descriptors' own file offsets are neither used nor moved: the source may be
/// a descriptor someone else (SQLite) holds. Each step written is handed to the disk at once,
/// so writing back overlaps the copy; the caller's fsync still decides when it is durable.
class FileByteCopy
{
public:
    /// Told after each step how many of the bytes are copied; answering false stops the copy.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    enum class Outcome { Copied, Stopped, Failed };

    /// Shown each piece of the bytes once it is written, in order, on a thread of its own a few
    /// pieces behind the copy (while the piece is still in the processors' caches); every piece
    /// has been shown when copy() returns.
    using Look = std::function<void(const uchar *bytes, qint64 size)>;

    /// Copies `length` bytes from offset 0 of `from` to offset 0 of `to`, in steps of
    /// `stepBytes`. On Failed, *errorNumber holds errno (EIO for a file shorter than length).
    /// With look, the bytes pass through a small buffer of ours (pieces of 256 KB) instead of
    /// being copied inside the kernel.
    static Outcome copy(int from, int to, qint64 length, qint64 stepBytes, const Progress &progress,
                        int *errorNumber, const Look &look = {});
};

} // namespace shd
