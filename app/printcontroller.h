#pragma once

#include "foundation/commandtarget.h"

#include <QString>

class CKorDoc;
class CWorkbook;
class FrameServices;
struct FrameViews;

/// @short The print and export commands: each prints or writes the content
/// of one pane, the project's statistics, the variables or the whole
/// project.
///
/// Print commands 600 to 610 (printcontroller.cpp), export commands 612 to
/// 622, 611 and 658 (printcontroller_export.cpp), the table exports
/// (printcontroller_tables.cpp); asked in this order from the end.
class PrintController : public ICommandTarget {
public:
    /// `document` is the kept project document (may be null, not owned).
    PrintController(CKorDoc* document, FrameServices& services, const FrameViews& views);
    ~PrintController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    bool OnExportCommand(int id);
    bool OnUpdateExportCommand(CCmdUI& ui);
    /// The document tree (612) or the code tree (613) as a workbook or RTF.
    void ExportTree(int id);
    void ExportBrowserDocument();
    /// The retrieved segments as a workbook, HTML or RTF file the user names.
    void ExportSegments(CKorDoc& document);
    /// The documents as files in folders like their groups.
    void ExportDocumentFolders(CKorDoc& document);
    void ExportCodeMatrix(CKorDoc& document);
    /// The retrieved segments as HTML or a workbook, without a file prompt.
    void ExportSegmentsAtOnce(CKorDoc& document, bool html);
    bool OnTableCommand(int id);
    bool OnUpdateTableCommand(CCmdUI& ui);
    void ExportVariablesTable(bool codes);
    /// The whole project as one workbook (620).
    void ExportProjectWorkbook();
    /// The sheets of the project workbook, the wait window telling which;
    /// the message of the first sheet not written, empty when all were.
    QString WriteWorkbookSheets(CKorDoc& document, CWorkbook& book, const QString& work);

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
};
