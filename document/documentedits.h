#pragma once

#include "document/codingrecord.h"
#include "document/kordoc.h"
#include "foundation/richtexthelpers.h"
#include "foundation/textedit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

/// @short The edits of one document made in the browser, gathered by the
/// window and stored by CKorDoc::CommitDocumentEdits as one change.
///
/// Positions are rich-edit positions (UTF-16 units). Each list keeps the
/// order in which the browser hands its items out; a deleted item needs
/// only its id.
struct DocumentEdits {
    qint32 document = 0;
    QByteArray text;            ///< the new RTF (a table document: its table image)
    qint32 length = 0;          ///< the new text length
    bool lengthChanged = false; ///< the codings' coverage is recomputed for length

    struct CodingEdit {
        CodingRecord coding;
        bool deleted = false;
    };
    struct MemoPlace {
        qint32 memo = 0;
        qint32 pos = 0;
        qint32 paragraph = 0;
    };
    struct LinkEdit {
        LinkRecord link;
        bool deleted = false;
    };
    struct TimeMarkEdit {
        qint32 mark = 0;
        qint32 position = 0;  ///< character offset in the transcript
        bool deleted = false;
    };
    QList<CodingEdit> codings;
    QList<MemoPlace> memos;
    QList<LinkEdit> links;
    QList<TimeMarkEdit> marks;
    /// Every change of the text in the order made, in stored positions: what
    /// the document keeps of places in it elsewhere follows them as the
    /// codings did (FollowCodedExtent).
    QList<TextEdit> textEdits;
    /// The paragraphs of the new text as the browser numbers them
    /// (GetParagraphRanges).
    ParagraphMap paragraphs;
};

/// @short One search hit as a window found it, before the document stores
/// it. Positions are in the hit's page or text; end is after the last unit.
struct SearchHitRow {
    qint32 document = 0;
    qint32 start = 0;
    qint32 end = 0;
    qint32 page = 0;
    qint32 paragraph = 0;
    qint32 category = 0;  ///< the dictionary category; stored for dictionary hits only
    QString text;         ///< the word found
};
