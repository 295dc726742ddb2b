#pragma once

#include <QString>

class CKorDoc;
class QWidget;
class TreePaneWindow;

/// The folder an export writes into, asked for from the last export
/// folder, which it becomes; empty when cancelled.
QString PromptForExportFolder();

/// The open project as XML for other programs (command 621): a folder is
/// asked for and the whole project written into a new folder in it.
void ExportProjectXml(CKorDoc& document);
/// The report file (command 622): the top-level codes are picked in a
/// dialog over `parent`, the file with their codings is written into a new
/// folder among the user's documents, and that folder is opened. The
/// documents come in the document tree's order (`documentTree`, may be
/// null: then in key order).
void ExportReportXml(CKorDoc& document, QWidget* parent, const TreePaneWindow* documentTree);
