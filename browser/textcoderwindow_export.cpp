// Saving the shown rich text: as stored, with paragraph numbers as rich
// text, or as a workbook of numbered paragraphs.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "document/listnotifyinfo.h"
#include "exchange/exchangeids.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/workbook.h"
#include "platform/files/completesavefile.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kNoTemplateText = 200033;   ///< "%1" the template
const char* const kTemplateName = "Template.tab";

bool g_openSavedDocuments = true;

/// The table of the top level that holds the position, or none.
const QTextTable* TopTableAt(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    const QTextFrame* frame = cursor.currentFrame();
    while (frame && frame->parentFrame() && frame->parentFrame() != document.rootFrame())
        frame = frame->parentFrame();
    return qobject_cast<const QTextTable*>(frame);
}

/// The font of the character at the position: a paragraph number takes its
/// paragraph's, and nothing else of it (no link, no hidden text).
QTextCharFormat FontAt(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(std::clamp(position, 0, document.characterCount() - 1));
    if (!cursor.atBlockEnd())
        cursor.movePosition(QTextCursor::NextCharacter);
    QTextCharFormat font;
    font.setFont(cursor.charFormat().font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    return font;
}

bool Fail(const QString& path, const QString& reason)
{
    ShowMessage(LoadString(ExportText::NotWritten).arg(QFileInfo(path).fileName(), reason), MessageKind::Error);
    return false;
}

}  // namespace

void TextCoderWindow::SetOpenSavedDocuments(bool open)
{
    g_openSavedDocuments = open;
}

bool TextCoderWindow::ExportDocument(const QString& path, const QString& sheetName, bool numbered, bool excel)
{
    if (d->m_kind != RichText)
        return false;
    RecordNotifyInfo info;
    info.topic = ObjectKind::Documents;
    info.key = d->m_shownId;
    info.readBlobs = true;
    SendToOwner(info);
    FieldValue content;
    if (!info.found || !info.row.GetFieldValue(DocumentField::Text, content) || !content.GetBlob())
        return false;
    QByteArray rtf = *content.GetBlob();

    QString saved = path;
    if (numbered) {
        // The paragraphs and their numbers are the browser's: empty
        // paragraphs get no number and stay as blank lines between them.
        std::unique_ptr<CRichEditCtrlEx> text = CreateHiddenRichEdit();
        text->StreamInRtf(&rtf, false);
        const ParagraphMap ranges = GetParagraphRanges(*text);
        const QString characters = text->TextMap().text();
        QTextDocument* source = text->GetDocument();
        const qsizetype count = ranges.size() / 2;
        const auto selectParagraph = [&](qsizetype k) {
            QTextCursor cursor(source);
            const int last = source->characterCount() - 1;
            // Each range but the last ends at its paragraph end; the last at its last character.
            const qint32 end = k + 1 < count ? ranges[2 * k + 1] : ranges[2 * k + 1] + 1;
            cursor.setPosition(std::clamp(text->ToDocumentPosition(ranges[2 * k]), 0, last));
            cursor.setPosition(std::clamp(text->ToDocumentPosition(end), 0, last), QTextCursor::KeepAnchor);
            return cursor;
        };
        // A row of a table is one paragraph to the browser. Its range may
        // begin on the row's start mark, which lies before the table in the
        // document: any of its start, middle and end inside a table tells.
        const auto tableOf = [&](qsizetype k) -> const QTextTable* {
            const qint32 first = ranges[2 * k];
            const qint32 last = ranges[2 * k + 1];
            for (const qint32 at : {first, first + (last - first) / 2, last})
                if (const QTextTable* table = TopTableAt(
                        *source, std::clamp(text->ToDocumentPosition(at), 0, source->characterCount() - 1)))
                    return table;
            return nullptr;
        };
        const auto blankLinesAfter = [&](qsizetype k) {
            int blanks = 0;
            for (qint32 at = ranges[2 * k + 1] + 1; at < ranges[2 * k + 2] && at < characters.size(); ++at)
                if (characters.at(at) == rtf::kParagraphEnd && characters.at(at - 1) == rtf::kParagraphEnd)
                    ++blanks;
            return blanks;
        };
        if (excel) {
            CWorkbook book;
            QString error;
            if (!book.CreateFor(saved, &error))
                return error.isEmpty() ? false : Fail(saved, error);
            book.SetDefaultFont(QStringLiteral("Verdana"), 8);
            WorkbookCellFormat format;
            format.thinBorder = true;
            format.borderColour = PackWorkbookColour(192, 192, 192);
            const int number = book.AddFormat(format);
            format.wrap = true;
            const int body = book.AddFormat(format);
            CWorkbookSheet* sheet = book.AddSheet(sheetName);
            if (!sheet)
                return Fail(saved, QString());
            sheet->HideGridlines();
            bool ok = sheet->SetColumnWidth(0, 0, 6) && sheet->SetColumnWidth(1, 1, 120);
            int row = 0;
            for (qsizetype k = 0; k < count && ok; ++k) {
                QString plain = selectParagraph(k).selectedText();
                plain.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
                ok = sheet->WriteNumber(row, 0, double(k + 1), number) && sheet->WriteString(row, 1, plain, body);
                ++row;
                // A gap before the next paragraph shows as an empty row.
                if (ok && k + 1 < count && ranges[2 * k + 2] - ranges[2 * k + 1] > 1)
                    ok = sheet->WriteBlank(row, 0, number) && sheet->WriteBlank(row++, 1, body);
            }
            QString written;
            if (!ok || !book.Save(saved, &written, &error))
                return Fail(saved, error);
            saved = written;
        } else {
            QFile templateFile(QDir(g_program.ProgramFolder).filePath(QString::fromLatin1(kTemplateName)));
            if (!templateFile.open(QIODevice::ReadOnly)) {
                ShowMessage(LoadString(kNoTemplateText).arg(templateFile.fileName()), MessageKind::Error);
                return false;
            }
            const QByteArray frame = templateFile.readAll();
            std::unique_ptr<CRichEditCtrlEx> out = CreateHiddenRichEdit();
            out->StreamInRtf(&frame, false);
            QTextCursor cursor(out->GetDocument());
            cursor.movePosition(QTextCursor::End);
            for (qsizetype k = 0; k < count; ++k) {
                if (k > 0) {
                    for (int blank = blankLinesAfter(k - 1); blank >= 0; --blank)
                        cursor.insertBlock();
                }
                // A table goes whole, after the numbers of the paragraphs
                // the browser counts in it: a paragraph's range cut out of
                // a table is a piece of its cells.
                const QTextTable* table = tableOf(k);
                if (!table) {
                    const QTextCursor paragraph = selectParagraph(k);
                    cursor.insertText(QStringLiteral("%1\t").arg(k + 1), FontAt(*source, paragraph.selectionStart()));
                    cursor.insertFragment(paragraph.selection());
                    continue;
                }
                qsizetype last = k;
                while (last + 1 < count && tableOf(last + 1) == table)
                    ++last;
                cursor.insertText(last == k ? QStringLiteral("%1").arg(k + 1)
                                            : QStringLiteral("%1-%2").arg(k + 1).arg(last + 1),
                                  FontAt(*source, table->firstPosition()));
                QTextCursor whole(source);
                whole.setPosition(table->firstPosition() - 1);
                whole.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
                cursor.insertFragment(whole.selection());
                k = last;
            }
            rtf.clear();
            out->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
        }
    }
    if (!excel || !numbered) {
        while (rtf.endsWith('\0'))
            rtf.chop(1);
        CompleteSaveFile file(saved);
        if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.CommitComplete())
            return Fail(saved, file.errorString());
    }
    if (g_openSavedDocuments)
        QDesktopServices::openUrl(QUrl::fromLocalFile(saved));
    return true;
}
