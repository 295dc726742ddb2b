#pragma once

#include "foundation/commandtarget.h"

#include <QString>

class CKorDoc;
class CMainFrame;
class CWorkbook;

/// @short The print, export and table commands: each prints or writes the
/// content of one pane, the project's statistics or the whole project, or
/// reads variables, coded segments and code lists from tables.
///
/// Print commands 600 to 610 (printcontroller.cpp), export commands 612 to
/// 622, 611 and 658 (printcontroller_export.cpp), the table commands
/// (printcontroller_tables.cpp); asked in this order from the end.
class PrintController : public ICommandTarget {
public:
    explicit PrintController(CMainFrame& frame);
    ~PrintController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Documents with coded segments from one or more tables (20146).
    void ImportCodedSegmentTables();
    /// Codes with memos from a table (20172).
    void ImportCodeList();
    /// Activates the codes of a list file (20058).
    void ActivateCodesFromListFile();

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
    void ImportVariablesTable(bool codes);
    void ExportVariablesTable(bool codes);
    /// The hint a table import shows first (a text viewer kind).
    void ShowTableHint(int kind);
    /// The whole project as one workbook (620).
    void ExportProjectWorkbook();
    /// The sheets of the project workbook, the wait window telling which;
    /// the message of the first sheet not written, empty when all were.
    QString WriteWorkbookSheets(CKorDoc& document, CWorkbook& book, const QString& work);

    CMainFrame& m_frame;
};
