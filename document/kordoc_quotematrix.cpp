// The quote matrix and the crosstab counts: codes against groups of
// documents that conditions on document variables make. Codings are
// bucketed by document and code in one pass over the codings, never
// intersected per cell.

#include "document/analysistable.h"

#include "document/kordoc.h"

#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "foundation/colorhelpers.h"
#include "foundation/messageservice.h"
#include "foundation/privatetempfolder.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "platform/files/completesavefile.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/rtfreader.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topictable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cctype>
#include <optional>

using namespace rowfields;

namespace {

namespace Text {
constexpr int TemplateMissing = 208004;   ///< "%1" the template
constexpr int NoFreeName = 208005;        ///< "%1" the folder
// Not a message of its own: it is filled into TemplateMissing as the reason, where a file error
// would stand otherwise.
constexpr int NoTable = 208006;
}  // namespace Text

// The template's file name contains the number of conditions, so a higher limit needs a further
// template for each added count.
constexpr int kMaxMatrixConditions = 4;
constexpr int kMaxOutputNumber = 99;
constexpr COLORREF kSourceBackground = MakeColor(232, 232, 0);

/// The documents (store order) that meet each condition, activated ones
/// only when asked. A condition on a field the documents lack is met.
QList<QList<qint32>> DocumentsMeeting(TopicDatabase& db, const QList<ActivationCondition>& conditions,
                                      bool onlyActivated)
{
    // Sized before the first return, so callers can index the result by condition even when there
    // is no documents table.
    QList<QList<qint32>> meeting(conditions.size());
    const TopicTable* table = db.GetTable(ObjectKind::Documents);
    if (!table)
        return meeting;
    // The descriptors are looked up once, ahead of the pass over the rows. An empty entry marks a
    // field the documents do not have.
    QList<std::optional<FieldDescriptor>> fields;
    for (const ActivationCondition& condition : conditions) {
        FieldDescriptor field;
        fields.append(db.GetFieldDescriptor(ObjectKind::Documents, condition.fieldId, field) ? std::optional(field)
                                                                                         : std::nullopt);
    }
    FieldDescriptor state;
    const bool hasState = db.GetFieldDescriptor(ObjectKind::Documents, DocumentField::State, state);
    table->ForEachRow([&](qint32 key, const char* row) {
        // Without a State field there is nothing to test, and the documents pass even when only
        // activated ones are asked for.
        if (onlyActivated && hasState
            && !(FieldView(state, row + state.Offset).GetInt() & ObjectState::Activated))
            return;
        // The conditions are tested independently, so one document can stand in several lists and
        // is then counted in several columns.
        for (qsizetype i = 0; i < conditions.size(); ++i) {
            // The test for a missing field has to come first: it keeps the right side from using
            // an empty descriptor.
            const bool met = !fields.at(i)
                             || MeetsActivationCondition(
                                 FieldView(*fields.at(i), row + fields.at(i)->Offset),
                                 conditions.at(i));
            if (met)
                meeting[i].append(key);
        }
    });
    return meeting;
}

/// The codings of the listed codes by document and code, in store order.
QHash<qint64, QList<qint32>> CodingsByDocumentAndCode(TopicDatabase& db, const QList<qint32>& codes)
{
    QSet<qint32> wanted(codes.cbegin(), codes.cend());
    // Rows of code 0 are temporary results, not codings, so they stay out even when the caller
    // lists 0.
    wanted.remove(0);
    QHash<qint64, QList<qint32>> buckets;
    const TopicTable* table = db.GetTable(ObjectKind::Codings);
    FieldDescriptor document;
    FieldDescriptor code;
    if (!table || !db.GetFieldDescriptor(ObjectKind::Codings, CodingField::Document, document)
        || !db.GetFieldDescriptor(ObjectKind::Codings, CodingField::Code, code))
        return buckets;
    table->ForEachRow([&](qint32 key, const char* row) {
        const qint32 c = IntAt(row, code.Offset);
        // This has to be the same packing as in BucketKey, which the export uses to look the
        // buckets up.
        if (wanted.contains(c))
            buckets[qint64(IntAt(row, document.Offset)) << 32 | quint32(c)].append(key);
    });
    return buckets;
}

// Packs the document into the upper 32 bits and the code into the lower: document 3 and code 7
// give 3 * 4294967296 + 7 = 12884901895. The code goes through quint32 because the sign bits of a
// negative one would otherwise overwrite the document.
qint64 BucketKey(qint32 document, qint32 code)
{
    return qint64(document) << 32 | quint32(code);
}

/// The RTF of the template with exactly `rows` data rows: its first data
/// row is repeated or the rows after it dropped. Rows are the "\trowd" to
/// "\row" runs; a template without a data row comes back as it is.
QByteArray TemplateWithRows(const QByteArray& rtf, qsizetype rows)
{
    QList<qsizetype> starts;
    for (qsizetype at = rtf.indexOf("\\trowd"); at >= 0; at = rtf.indexOf("\\trowd", at + 6))
        starts.append(at);
    // One row start is the heading alone, so there is no data row to repeat.
    if (starts.size() < 2)
        return rtf;
    // The end of the last row: after its "\row" control word.
    qsizetype end = -1;
    // The search starts at the last row. A letter after the match means a longer control word that
    // merely begins with "\row", and the search goes on behind it.
    for (qsizetype at = rtf.indexOf("\\row", starts.back()); at >= 0; at = rtf.indexOf("\\row", at + 4)) {
        const qsizetype after = at + 4;
        if (after >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf.at(after)))) {
            end = after;
            break;
        }
    }
    if (end < 0)
        return rtf;
    // The first data row reaches to the start of the next one, or to the end of the table when it
    // is the only one.
    const qsizetype dataEnd = starts.size() > 2 ? starts.at(2) : end;
    const QByteArray data = rtf.mid(starts.at(1), dataEnd - starts.at(1));
    // With row starts at 100, 300 and 500 and the table's end at 700, three rows give bytes 0 to
    // 299, then three times 300 to 499, then everything from 700. With no rows just the heading is
    // left.
    QByteArray result = rtf.left(starts.at(1));
    for (qsizetype i = 0; i < rows; ++i)
        result += data;
    // A data row copied from the middle has no delimiter after its "\row".
    if (starts.size() > 2 && !result.endsWith(' '))
        result += ' ';
    result += rtf.mid(end);
    return result;
}

/// Whether a word processor holds the file: LibreOffice leaves
/// ".~lock.<name>#" beside a file it has open.
bool HeldByWordProcessor(const QString& path)
{
    const QFileInfo info(path);
    // For "QuoteMatrix01.rtf" this looks for ".~lock.QuoteMatrix01.rtf#" in the same folder.
    return QFileInfo::exists(info.dir().filePath(QStringLiteral(".~lock.%1#").arg(info.fileName())));
}

}  // namespace

QString AnalysisTable::FormatConditionLabel(const ActivationCondition& condition)
{
    // A comparison of -1 has no operator to show: the label is the field name, or the value when
    // there is no name.
    if (condition.comparison == -1)
        return condition.fieldName.isEmpty() ? condition.value : condition.fieldName;
    static const char* const operators[] = {"=", "<>", "<", ">"};
    const QString symbol = condition.comparison >= 0 && condition.comparison < 4
                               ? QString::fromLatin1(operators[condition.comparison])
                               : QStringLiteral("?");
    // All three parts are filled in by one call, so a "%1" inside a field name or value is left as
    // it is. A field "Age" with comparison 3 and value 30 reads "Age > 30".
    return QStringLiteral("%1 %2 %3").arg(condition.fieldName, symbol, condition.value);
}

// Fills two tables of the same shape, stored row by row: a row per code, a column per condition,
// and a last row and column for the sums. With 2 codes and 3 conditions they have 3 * 4 = 12
// entries; the second code under the third condition is at 1 * 4 + 2 = 6, the grand total at 11.
void AnalysisTable::CollectAnalysisTableCodings(CKorDoc& doc, const QList<ActivationCondition>& conditions,
                                                const QList<qint32>& codes, QList<qint32>& codingCounts,
                                                QList<qint32>& documentCounts, bool onlyActivated)
{
    const qsizetype columns = conditions.size() + 1;
    const qsizetype rows = codes.size() + 1;
    codingCounts = QList<qint32>(rows * columns, 0);
    documentCounts = QList<qint32>(rows * columns, 0);
    TopicDatabase& db = StoreAccess::Writable(doc);
    // Per document, how many codings each listed code has there.
    QHash<qint32, QList<qint32>> rowsOfCode;
    // A code may be listed more than once, so it maps to a list of rows, and each of them gets the
    // counts.
    for (qsizetype r = 0; r < codes.size(); ++r)
        rowsOfCode[codes.at(r)].append(qint32(r));
    QHash<qint32, QList<std::pair<qint32, qint32>>> perDocument;   // document -> (code, count)
    const QHash<qint64, QList<qint32>> buckets = CodingsByDocumentAndCode(db, codes);
    // Takes the bucket key apart again, so that the loop below visits just the codes that occur in
    // a document instead of trying each pair.
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it)
        perDocument[qint32(it.key() >> 32)].append({qint32(it.key() & 0xFFFFFFFF), qint32(it.value().size())});

    const QList<QList<qint32>> meeting = DocumentsMeeting(db, conditions, onlyActivated);
    for (qsizetype c = 0; c < conditions.size(); ++c)
        for (const qint32 document : meeting.at(c))
            for (const auto& [code, count] : perDocument.value(document))
                for (const qint32 r : rowsOfCode.value(code)) {
                    codingCounts[r * columns + c] += count;
                    // perDocument has one entry per code, so a document adds 1 to a cell however
                    // many codings it has there.
                    documentCounts[r * columns + c] += 1;
                }
    for (qsizetype r = 0; r < rows - 1; ++r)
        for (qsizetype c = 0; c < columns - 1; ++c) {
            // The sums add up cells, not distinct documents: a document that meets two conditions
            // counts twice in its code's row sum.
            codingCounts[r * columns + columns - 1] += codingCounts.at(r * columns + c);
            documentCounts[r * columns + columns - 1] += documentCounts.at(r * columns + c);
            codingCounts[(rows - 1) * columns + c] += codingCounts.at(r * columns + c);
            documentCounts[(rows - 1) * columns + c] += documentCounts.at(r * columns + c);
        }
    // Runs after the loop above because it needs the finished bottom row. It adds up that row
    // alone; adding the last column as well would double the grand total.
    for (qsizetype c = 0; c < columns - 1; ++c) {
        codingCounts[rows * columns - 1] += codingCounts.at((rows - 1) * columns + c);
        documentCounts[rows * columns - 1] += documentCounts.at((rows - 1) * columns + c);
    }
}

bool AnalysisTable::ExportQuoteMatrix(CKorDoc& doc, const QList<ActivationCondition>& allConditions,
                                      const QList<qint32>& codes, bool onlyActivated, QString* written)
{
    // Cleared before anything can fail, so a path in it afterwards means that the file was
    // written.
    if (written)
        written->clear();
    // Conditions beyond the fourth are left out of the matrix without a message.
    const QList<ActivationCondition> conditions = allConditions.mid(0, kMaxMatrixConditions);
    if (conditions.isEmpty())
        return false;
    const QString templatePath = QDir(g_program.ProgramFolder)
                                     .filePath(QStringLiteral("TemplateQm%1.tab").arg(conditions.size()));
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly)) {
        ShowMessage(LoadString(Text::TemplateMissing).arg(templatePath, templateFile.errorString()),
                    MessageKind::Error);
        return false;
    }
    // The rows are multiplied in the RTF before it is loaded, so the table has its final size when
    // the cells are filled.
    const QByteArray rtf = TemplateWithRows(templateFile.readAll(), codes.size());
    templateFile.close();

    TopicDatabase& db = StoreAccess::Writable(doc);
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    if (!edit)
        return false;
    edit->StreamInRtf(&rtf, false);
    // The places the steps reach in the template (one position after a cell,
    // four after a row, from the first condition cell) are its table's cells
    // by row and column. They are filled through the table itself, so that
    // no insertion recounts the positions of the whole text.
    QTextTable* table = nullptr;
    for (QTextFrame* frame : edit->GetDocument()->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame)))
            break;
    // One row and one column more than codes and conditions are needed for the labels. A template
    // without a data row comes back unchanged from TemplateWithRows and is stopped here as soon as
    // there is a code.
    if (!table || table->rows() < codes.size() + 1 || table->columns() < conditions.size() + 1) {
        ShowMessage(LoadString(Text::TemplateMissing).arg(templatePath, LoadString(Text::NoTable)),
                    MessageKind::Error);
        return false;
    }
    // The end of the cell, so that text the template already has there stays in front of what is
    // inserted.
    const auto cellEnd = [table](int row, int column) { return table->cellAt(row, column).lastCursorPosition(); };
    for (qsizetype c = 0; c < conditions.size(); ++c)
        cellEnd(0, int(c) + 1).insertText(FormatConditionLabel(conditions.at(c)));

    const QList<QList<qint32>> meeting = DocumentsMeeting(db, conditions, onlyActivated);
    const QHash<qint64, QList<qint32>> buckets = CodingsByDocumentAndCode(db, codes);
    // Keeps document names between cells, as a document can supply quotes to many of them and its
    // name is read just once.
    QHash<qint32, QString> names;
    for (qsizetype r = 0; r < codes.size(); ++r) {
        const qint32 code = codes.at(r);
        cellEnd(int(r) + 1, 0).insertText(db.FormatRowDisplay(ObjectKind::Codes, code, false));
        for (qsizetype c = 0; c < conditions.size(); ++c) {
            // One cursor serves the whole cell: it moves along with each insertion, so the quotes
            // follow each other in document and coding order.
            QTextCursor cursor = cellEnd(int(r) + 1, int(c) + 1);
            for (const qint32 document : meeting.at(c)) {
                const auto bucket = buckets.constFind(BucketKey(document, code));
                if (bucket == buckets.cend())
                    continue;
                for (const qint32 coding : *bucket) {
                    RowBuffer row;
                    FieldValue content;
                    if (!db.ReadRow(ObjectKind::Codings, coding, row, true)
                        || !row.GetFieldValue(CodingField::Text, content) || !content.GetBlob()
                        || content.GetBlob()->isEmpty())
                        continue;
                    // The stored text can be RTF or plain UTF-8. Inserted as plain text, RTF would
                    // show its control words in the cell.
                    if (rtf::IsRtf(*content.GetBlob()))
                        rtf::InsertRtf(*content.GetBlob(), cursor);
                    else
                        cursor.insertText(QString::fromUtf8(*content.GetBlob()));
                    auto name = names.constFind(document);
                    if (name == names.cend())
                        name =
                            names.insert(document, TextOfKey(db, ObjectKind::Documents, document, DocumentField::Name));
                    const qint32 first = IntOf(row, CodingField::StartPara);
                    const qint32 last = IntOf(row, CodingField::FinishPara);
                    // A quote within paragraph 4 of "Interview" gets "Interview, 4", one from 4 to
                    // 7 gets "Interview, 4-7".
                    const QString source = first == last ? QStringLiteral("%1, %2").arg(*name, QString::number(first))
                                                         : QStringLiteral("%1, %2-%3").arg(*name, QString::number(first), QString::number(last));
                    cursor.insertBlock();
                    // The format is remembered before the highlight and set again after it;
                    // otherwise the background would carry over into the following blocks and the
                    // next quote.
                    const QTextCharFormat plain = cursor.charFormat();
                    QTextCharFormat highlight = plain;
                    highlight.setBackground(QColor(RedOf(kSourceBackground), GreenOf(kSourceBackground),
                                                   BlueOf(kSourceBackground)));
                    cursor.insertText(source, highlight);
                    cursor.setCharFormat(plain);
                    // The first block ends the source line, the second leaves an empty line before
                    // the next quote.
                    cursor.insertBlock();
                    cursor.insertBlock();
                }
            }
        }
    }
    QByteArray out;
    edit->StreamOutRtf(&out, RtfOutOption::WithObjects);
    // The document is complete in out now, so the hidden control is released before the attempts
    // to save.
    edit.reset();

    const QString folder = g_program.SettingsFolder.isEmpty() ? PrivateTempFolder() : g_program.SettingsFolder;
    // Takes the first number that can be written, from QuoteMatrix01.rtf on. A lock file or a
    // failed write leads to the next number; whether the name already exists is not asked here.
    for (int number = 1; number <= kMaxOutputNumber; ++number) {
        const QString path = QDir(folder).filePath(QStringLiteral("QuoteMatrix%1.rtf").arg(number, 2, 10, QChar(u'0')));
        if (HeldByWordProcessor(path))
            continue;
        // Each attempt has a file object of its own, so a failed one leaves no state behind for
        // the next name.
        CompleteSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.CommitComplete()) {
            if (written)
                *written = path;
            return true;
        }
    }
    ShowMessage(LoadString(Text::NoFreeName).arg(folder), MessageKind::Error);
    return false;
}
