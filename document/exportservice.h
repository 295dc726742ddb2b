#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

class CKorDoc;
class CWorkbook;

/// How a table export writes.
enum class TableExportOption {
    None = 0x0,
    /// Tab text in Unicode; otherwise in the local code page, asking first
    /// when characters would be lost.
    Unicode = 0x1,
    /// Only the activated documents and codes.
    ActivatedOnly = 0x2,
    /// A workbook rather than tab text.
    Workbook = 0x4,
    /// The codes' variables rather than the documents'.
    CodeVariables = 0x8,
};
Q_DECLARE_FLAGS(TableExportOptions, TableExportOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TableExportOptions)

/// @short What the project document asks of the table exports.
///
/// The exports live above the document (exchange/), so the document
/// declares the calls it needs and the exports register themselves through
/// CKorDoc::SetExportService at start-up; callers reach them through
/// CKorDoc::GetExports. Without an open project (or a registered service)
/// nothing is written and false is returned; the HTML table alone needs no
/// project. Every file is written under a temporary name and renamed into
/// place: a failed export leaves an existing target as it was and says so.
/// UI thread only.
class IExportService {
public:
    virtual ~IExportService() = default;

    /// One sheet of objects of a topic; an empty path writes into the
    /// documents folder under the topic's title. With a book the sheet goes
    /// into it and nothing is saved. `path` becomes the name written.
    virtual bool ExportRetrievedSegments(CKorDoc& doc, qint32 topic, const QList<qint32>& ids, QString& path,
                                         bool openAfter, CWorkbook* book) = 0;
    /// A table of texts as an HTML page; cells[r × columns + c], "~" a line
    /// break. An empty path writes into the working folder.
    virtual bool ExportHtmlTable(CKorDoc& doc, const QStringList& columns, const QStringList& rows,
                                 const QStringList& cells, const QString& path) = 0;
    virtual bool ExportCodingsHtml(CKorDoc& doc, const QList<qint32>& codings, const QString& path) = 0;
    /// The variables of the documents (with CodeVariables of the codes) as
    /// tab text; keys: those rows only. Of the options Unicode counts too.
    virtual bool WriteTabTextFile(CKorDoc& doc, const QString& path, const QList<qint32>* keys,
                                  TableExportOptions options) = 0;
    virtual bool ExportDocumentFolders(CKorDoc& doc, const QString& base) = 0;
    /// The hits as RTF in output mode 0 (counts), 1 (list) or 2 (ranges);
    /// the counts follow modes 1 and 2 when asked.
    virtual bool ExportSearchHitsText(CKorDoc& doc, const QString& path, const QList<qint32>& hits, int mode,
                                      bool withCounts) = 0;
    /// Fills the link overview (topic 21) from the links of one document,
    /// or of all with 0, after emptying it (unless `append`).
    virtual void BuildLinkTable(CKorDoc& doc, qint32 document, bool append) = 0;
    /// The code matrix: documents × codes, as a workbook or tab text;
    /// ActivatedOnly, Workbook and Unicode (for tab text) count.
    virtual bool ExportTableExcel(CKorDoc& doc, const QString& path, TableExportOptions options) = 0;
};
