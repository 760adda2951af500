#pragma once

#include <QString>

#include <functional>

namespace shd {

/// Told how far long work has come (done of total; a total of 0 tells no amount); answers false
/// to stop the work. Work that can stop only where stopping loses nothing asks it only there.
using Progress = std::function<bool(qint64 done, qint64 total)>;

/// Asks `progress` (when set), at most once every `step` units and always at the end.
inline bool tellProgress(const Progress &progress, qint64 done, qint64 total, qint64 step = 100)
{
    if (!progress)
        return true;
    if (done != total && step > 1 && done % step != 0)
        return true;
    return progress(done, total);
}

/// The answer of work stopped by its progress: nothing of it was kept.
inline QString cancelledText()
{
    return QStringLiteral("已取消，没有写入任何数据。");
}

} // namespace shd
