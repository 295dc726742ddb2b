#pragma once

#include "document/kordoc.h"
#include "foundation/commandtarget.h"
#include "visual/chartbrowserdlg.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <array>

class CCommandManager;
class CKorDoc;
class DocPicDlg;
class FrameServices;
struct FrameViews;
class RequestOwner;

/// @short The frame's chart windows: the commands that compute and open
/// the code matrix, code relations, sequence, comparison and typology
/// views, one window per view, and the windows' requests back.
///
/// A command of a view replaces the open window of that view.
class CChartCommands : public QObject, public ICommandTarget, public IChartBrowserOwner {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null); `requests`
    /// answers the windows' requests; `commands` runs the tools' own
    /// commands. None is owned.
    CChartCommands(CKorDoc* document, FrameServices& services, const FrameViews& views, RequestOwner& requests,
                   CCommandManager& commands);
    ~CChartCommands() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Closes every chart window (the project goes).
    void CloseWindows();
    /// The open window of a variant; null when none.
    CChartBrowserDlg* Window(int variant) const;

    void OpenCodeMatrix();
    /// From how many codings in the project on the code matrix counts under
    /// the wait window; tests make it small.
    static void SetWaitedMatrixCodings(qint32 codings);
    void OpenCodeRelations();
    void OpenSequence();
    void OpenComparison();
    void OpenTypology();
    /// Counts the open code relations again with its near switch and
    /// distance, and redraws it.
    void RecomputeCodeRelations();
    /// The typology window's table as an HTML page.
    void ExportToolTable();
    /// The portrait of the document selected in the document tree.
    void OnDocpic();
    /// The open portraits, one per document.
    const QList<DocPicDlg*>& Portraits() const { return m_portraits; }
    /// The crosstab of the codes (rows) by the documents that meet each
    /// condition (columns), replacing an open one.
    void OpenCrosstab(const QList<ActivationCondition>& conditions, const QList<qint32>& codes, bool onlyActivated);
    /// The second output of the crosstab (its conditions and codes as
    /// quote-matrix files) or of the code matrix (its codings as a workbook).
    void ExportSecondOutput(int variant);
    /// Which codes two coders set in two documents: the code matrix of the
    /// two, with their agreement in percent in the title.
    void OpenCoderPresence(qint32 first, qint32 second, bool onlyActivatedCodes);
    /// Destroys the open window of the variant.
    void CloseWindow(int variant);
    /// A chart window's request (tool kind 0-5, action): action 2 exports
    /// the code matrix's or crosstab's table, 0 recounts the code
    /// relations, any other rebuilds the tool through its command. Always 0.
    qint32 OnRefreshToolWindows(qint32 kind, qint32 action);

    /// The paragraphs of a document as the sequence and comparison views
    /// number them: a table's rows, a rich text's paragraphs; 0 for others.
    static qint32 CountParagraphs(CKorDoc& document, qint32 id);

    // IChartBrowserOwner
    void ChartRequest(NotifyHead& record) override;
    void ChartRefresh(qint32 variant, qint32 action) override;
    void ChartExportTable(CChartBrowserDlg& window) override;
    void ChartDoubleClick(CChartBrowserDlg& window, MatrixDoubleClick kind, qint32 first, qint32 second) override;

signals:
    /// A row of a plain table was double-clicked: its document, with the
    /// paragraph at the top.
    void DocumentParagraphRequested(int paragraph, qint32 document);

private:
    CKorDoc* Document() const;
    /// Destroys the open window of the variant and makes an empty new one.
    CChartBrowserDlg* NewWindow(ChartVariant variant);
    void Show(CChartBrowserDlg* window);
    /// The code tree's rows, as grid rows.
    QList<MatrixRow> CodeRows() const;
    /// The selected document of the document tree when a sequence can show
    /// it (rich text or table); 0 otherwise.
    qint32 SequenceDocument() const;
    void ActivateDocumentAndCode(qint32 document, qint32 code);
    void ActivateCodePair(const CChartBrowserDlg& window, qint32 first, qint32 second);
    /// A crosstab cell: the documents of its column's condition and its
    /// row's code; the totals row (code 0) only deactivates everything.
    void ActivateFromCrosstabCell(qint32 column, qint32 code);
    void GoToCoding(const CChartBrowserDlg& window, qint32 paragraph, qint32 code);
    void AfterActivation();

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    RequestOwner& m_requests;
    CCommandManager& m_commands;
    std::array<QPointer<CChartBrowserDlg>, 6> m_windows;
    /// The document selected in the document tree and its type; 0 when none.
    qint32 SelectedDocument(qint32& type) const;
    /// A text, PDF or table document selected in the document tree; 0 otherwise.
    qint32 PortraitDocument() const;
    QList<DocPicDlg*> m_portraits;   // each window leaves the list when it goes
    /// The open crosstab's conditions, for its second output.
    QList<ActivationCondition> m_crosstabConditions;
};

/// The frame's menu of the chart windows.
constexpr int kVisualMenuTextId = 207000;

/// Rows left after some were removed: levels no deeper than one below the
/// row before, and the has-children flags that follow from them.
void RepairTreeRows(QList<MatrixRow>& rows);
