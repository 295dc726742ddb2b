#pragma once

// Memos as researchers write them, added to the benchmark's own copy of the
// large project (whose own memos are one plain sentence or three): one at
// the start of every fifth coding, linked to its code, of one to three
// sentences; four on each document's text, spread over it, of one to three
// paragraphs. Each has a title, an author and a date, and bold and italic
// words; every tenth holds a small table of three rows, every
// twenty-fifth a small picture.

#include "document/kordoc.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <random>

namespace benchmemos {

struct ResearchMemos {
    qint32 onDocuments = 0;
    qint32 onCodings = 0;
    qint32 withTables = 0;
    qint32 withPictures = 0;
};

/// A picture as a researcher pastes it: 120 by 80 pixels, as RTF.
inline const QByteArray& MemoPictureRtf()
{
    static const QByteArray rtf = [] {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::darkBlue);
        for (int x = 0; x < 120; x += 12)
            painter.drawLine(x, 79, x + 6, 79 - (x * 7) % 70);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QByteArray("{\\pict\\pngblip\\picw120\\pich80\\picwgoal1800\\pichgoal1200 ") + png.toHex() + "}";
    }();
    return rtf;
}

/// The rich text of memo number n: sentences of a note on a coding, or
/// the paragraphs of a memo on the document.
inline QByteArray ResearchMemoRtf(std::mt19937& random, qint32 n, bool ofCoding)
{
    static const char* const kWords[] = {
        "participant", "describes", "the", "moment", "when", "work", "changed", "and", "family", "support",
        "seems", "important", "here", "compare", "with", "earlier", "interview", "theme", "of", "trust",
        "uncertain", "whether", "this", "is", "coping", "or", "resignation", "check", "second", "coder",
        "note", "strong", "emotion", "in", "voice", "pause", "before", "answer", "maybe", "code",
        "again", "later", "link", "to", "category", "money", "time", "health", "neighbours", "school"};
    const auto word = [&] { return QByteArray(kWords[random() % std::size(kWords)]); };
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                     "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    const auto words = [&](int count) {
        for (int w = 0; w < count; ++w) {
            const unsigned style = random() % 16;
            rtf += w == 0 ? "" : " ";
            rtf += style == 0 ? "{\\b " + word() + "}" : style == 1 ? "{\\i " + word() + "}" : word();
        }
    };
    if (ofCoding) {
        for (int sentence = 1 + int(random() % 3); sentence > 0; --sentence) {
            words(8 + int(random() % 18));
            rtf += sentence > 1 ? ". " : ".\\par ";
        }
    } else {
        for (int paragraph = 1 + int(random() % 3); paragraph > 0; --paragraph) {
            words(30 + int(random() % 51));
            rtf += ".\\par ";
        }
    }
    if (n % 10 == 0) {
        for (int row = 0; row < 3; ++row) {
            rtf += "\\trowd\\trgaph108\\cellx2500\\cellx4000\\cellx7000";
            for (int cell = 0; cell < 3; ++cell)
                rtf += "\\pard\\intbl " + (row == 0 ? QByteArray("\\b ") + word() + "\\b0" : word()) + "\\cell";
            rtf += "\\row";
        }
        rtf += "\\pard ";
    }
    if (n % 25 == 0)
        rtf += MemoPictureRtf() + "\\par ";
    rtf += word() + "}";
    return rtf;
}

/// Adds the memos in one transaction; false when a write failed.
inline bool AddResearchMemos(CKorDoc& doc, ResearchMemos& made)
{
    TopicDatabase& db = StoreAccess::Writable(doc);
    QList<qint32> codings;
    db.GetAllKeys(ObjectKind::Codings, codings);
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    // The extent of a document's text, as far as its codings show it.
    QHash<qint32, qint32> extent;
    for (const qint32 coding : std::as_const(codings)) {
        const qint32 document = db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document);
        const qint32 finish = db.GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar);
        extent[document] = std::max(extent.value(document), finish);
    }
    std::mt19937 random(11);
    qint32 number = 0;
    QHash<qint32, qint32> added;
    const QDateTime date(QDate(2025, 4, 1), QTime(10, 0));
    const auto add = [&](qint32 document, qint32 position, qint32 paragraph, qint32 code, bool ofCoding) {
        ++number;
        RowBuffer row;
        if (!db.AddRow(ObjectKind::Memos, row, -1))
            return false;
        const QByteArray text = ResearchMemoRtf(random, number, ofCoding);
        const qint32 group = db.GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID);
        const QString author = number % 3 == 0 ? QStringLiteral("second") : QStringLiteral("first");
        bool ok = rowfields::SetInt(row, MemoField::GroupID, group) &&
                  rowfields::SetInt(row, MemoField::Document, document) &&
                  rowfields::SetInt(row, MemoField::Paragraph, paragraph) &&
                  rowfields::SetInt(row, MemoField::Pos, position) && rowfields::SetInt(row, MemoField::Page, 1) &&
                  rowfields::SetText(row, MemoField::Title, QStringLiteral("Note %1").arg(number)) &&
                  rowfields::SetText(row, MemoField::Author, author) &&
                  rowfields::SetDate(row, MemoField::Date, date.addSecs(number * 60)) &&
                  rowfields::SetBlob(row, MemoField::Text, text);
        if (ofCoding) {
            QByteArray ids(4, '\0');
            qToLittleEndian<qint32>(code, ids.data());
            ok = ok && rowfields::SetBlob(row, MemoField::Codewords, ids) &&
                 rowfields::SetInt(row, MemoField::Source, 1);
        }
        if (!ok || !row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables))
            return false;
        ++added[document];
        ++(ofCoding ? made.onCodings : made.onDocuments);
        made.withTables += number % 10 == 0 ? 1 : 0;
        made.withPictures += number % 25 == 0 ? 1 : 0;
        return true;
    };
    CKorDoc::Transaction transaction(doc);
    if (!transaction.IsActive())
        return false;
    for (qsizetype i = 0; i < codings.size(); i += 5) {
        const qint32 coding = codings.at(i);
        if (!add(db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document),
                 db.GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar),
                 db.GetIntValue(ObjectKind::Codings, coding, CodingField::StartPara),
                 db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code), true))
            return false;
    }
    for (const qint32 document : std::as_const(documents))
        for (int quarter = 1; quarter <= 4; ++quarter)
            if (!add(document, qint32(qint64(extent.value(document)) * quarter / 5), 0, 0, false))
                return false;
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        RowBuffer row;
        if (!db.ReadRow(ObjectKind::Documents, it.key(), row, false) ||
            !rowfields::SetInt(row, DocumentField::Memos, rowfields::IntOf(row, DocumentField::Memos) + it.value()) ||
            !row.Commit(RowBuffer::WithUserVariables))
            return false;
    }
    return transaction.Commit();
}

}  // namespace benchmemos
