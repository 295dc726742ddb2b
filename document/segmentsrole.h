#pragma once

#include <QtGlobal>

#include <memory>

class CRichEditCtrlEx;
class ProjectQueries;

/// @short Appends the memos anchored in segments to one report.
/// Made for a report and dropped with it: a memo that several segments
/// hold is read from the project once for the report, and a memo changed
/// afterwards shows as changed in the next one.
class SegmentMemoWriter {
public:
    virtual ~SegmentMemoWriter() = default;
    /// Appends a block for each memo of the document anchored from start to
    /// end; false when they cannot be read.
    [[nodiscard]] virtual bool Write(qint32 document, qint32 start, qint32 end) = 0;
};

/// @short What the list of retrieved segments asks of the open project for
/// its reports.
/// The project document (CKorDoc) implements it; windows that need no more
/// of the document include this header instead of kordoc.h.
class SegmentsRole {
public:
    /// The questions over the project's rows.
    virtual const ProjectQueries& GetQueries() const = 0;
    /// The writer of the segments' memos into the report.
    virtual std::unique_ptr<SegmentMemoWriter> SegmentMemos(CRichEditCtrlEx& report) = 0;

protected:
    ~SegmentsRole() = default;
};
