#pragma once

// The state of the document browser behind its façade (textcoderwindow.h).

#include "browser/textcoderwindow.h"

#include <QTextEdit>

struct TextCoderWindow::Private {
    DocumentViewerFactory m_viewerFactory;
    std::unique_ptr<IDocumentViewer> m_viewer;
    qint32 m_viewerKind = NoDocument;
    /// The viewer's profile values, read when the first viewer is made and
    /// written back only when they were read; kept while no PDF viewer is there.
    bool m_viewerSettingsRead = false;
    bool m_pdfContinuous = true;
    bool m_pdfBookmarks = false;
    bool m_commitRefused = false;  // the frame refused the last CommitRequested

    QTabBar* m_tabs = nullptr;
    QHeaderView* m_header = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    CSideColumnG* m_text = nullptr;
    CChartWndF* m_paragraphMargin = nullptr;
    CChartWndE* m_memoMargin = nullptr;
    CChartWndC* m_stripeMargin = nullptr;

    QString m_caption;
    QString m_userFilter;
    bool m_userFilterOn = false;
    bool m_activatedFilterOn = false;
    bool m_colourAll = false;
    bool m_batchUpdate = false;
    bool m_loading = false;
    bool m_layoutSuspended = false;
    qint32 m_shownId = 0;
    bool m_modified = false;
    qint32 m_kind = NoDocument;
    bool m_hasTables = false;
    int m_blockCount = 0;
    int m_editStartLength = 0;
    bool m_relayoutPending = false;
    bool m_relayoutAfterEdit = false;
    bool m_paragraphsDirty = false;

    QList<StripeItem> m_stripes;
    QList<StripeRecord> m_stripeRecords;  // what the stripe margin draws, index for index
    QList<InTextMemoItem> m_memos;
    QList<MemoMark> m_memoMarks;          // what the memo margin draws, index for index
    QList<LinkItem> m_links;
    QList<QTextEdit::ExtraSelection> m_linkSelections;  // the marks of the link anchors
    QList<COLORREF> m_colourFilter;
    QList<TimeMarkItem>* m_timeMarks = nullptr;
    QList<MediaMarkBand> m_markBands;
    bool m_showTimeMarks = false;
    ParagraphTables m_paragraphs;         // characters: the paragraph table, pairs (start, end)
    QList<qint32> m_paragraphMap;         // the same pairs, as the paragraph lookups read them
    QString m_pendingLinkText;
    qint32 m_pendingLinkId = 0;    // the link whose context menu is open
    int m_pressedLink = -1;         // the link item the left button went down on
    bool m_followedOnRelease = false;
    CRTFTipCtrl m_linkTip;
    qint32 m_tipLinkId = 0;         // the link whose tip texts are kept
    QString m_tipText;
    QByteArray m_tipRtf;

    int m_stripeWidthNeeded = 10;
    int m_memoWidth = BrowserLayout::MinMarginWidth;
    int m_paragraphWidth = BrowserLayout::MinMarginWidth;
    bool m_codesLeft = true;
    int m_codesWidth = 115;
    bool m_showLabels = true;
    int m_textLength = 0;
    int m_stripeIterator = 0;
    int m_memoIterator = 0;
    int m_linkIterator = 0;
    int m_markIterator = 0;
    int m_laneCount = 0;
    qint32 m_hotCoding = 0;
    ContextSearchHits m_hits;
    QList<qint32> m_hitPages;  ///< PDF: the page (from 1) of each hit
    qint32 m_dropKeys = 0;  // ModifierKey bits of the drag event being handled
    bool m_tableEdited = false;       // a cell changed since the last commit
    QList<TableHit> m_tableHits;      // the context search's hits in the table
};
