#pragma once

namespace shd::report {

/// What became of a report handed to an output (the preview, a printer, a file).
enum class PrintOutcome {
    Failed,   ///< it could not be laid out or written; an error says why
    Closed,   ///< shown and closed without printing or exporting
    Printed,  ///< pages went to a printer
    Exported, ///< pages were written to a file
};

/// Whether the pages left the program (the note then counts as printed).
inline bool leftTheProgram(PrintOutcome o) { return o == PrintOutcome::Printed || o == PrintOutcome::Exported; }

} // namespace shd::report
