#pragma once

#include <QString>

namespace shd {

/// The answer of a master-data rule: accepted, or refused with the text the window shows and
/// the kind of box it shows it in.
struct RuleVerdict
{
    enum Box {
        NoBox,   ///< accepted, or refused without a message
        Plain,   ///< a plain message box (save checks, duplicate codes)
        Error,   ///< the error box (refusals the windows raise as errors)
    };

    bool accepted = true;
    QString message;
    Box box = NoBox;

    static RuleVerdict ok() { return {}; }
    static RuleVerdict refused(const QString &text, Box kind) { return {false, text, kind}; }

    explicit operator bool() const { return accepted; }
};

} // namespace shd
