#pragma once

#include <QtGlobal>

class CRichEditCtrlEx;
class ProjectQueries;

/// @short What the list of retrieved segments asks of the open project for
/// its reports.
/// The project document (CKorDoc) implements it; windows that need no more
/// of the document include this header instead of kordoc.h.
class SegmentsRole {
public:
    /// The questions over the project's rows.
    virtual const ProjectQueries& GetQueries() const = 0;
    [[nodiscard]] virtual bool WriteSegmentMemos(CRichEditCtrlEx* control, qint32 document, qint32 start, qint32 end) = 0;

protected:
    ~SegmentsRole() = default;
};
