// The media marks of documents: stored, read, written back from the
// browser's time column and deleted without leaving a gap in the times;
// the time stamps of transcripts and of single time links.

#include "document/mediamarks.h"

#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "foundation/filehelpers.h"
#include "foundation/xmldoc.h"
#include "platform/rtf/cursorformatmarks.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/rtfformat.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using namespace rowfields;

namespace {

// Sets the fields of a new or an existing mark alike and stops at the first one the row refuses.
// On false the row may be partly filled, so callers commit it only after true.
bool FillMark(RowBuffer& row, const MediaMarkRecord& mark)
{
    return SetInt(row, MediaMarkField::Document, mark.TextID) && SetInt(row, MediaMarkField::State, mark.State) &&
           SetInt(row, MediaMarkField::StartChar, mark.StartChar) && SetText(row, MediaMarkField::Begin, mark.Begin) &&
           SetText(row, MediaMarkField::End, mark.End);
}

// The twelve-character stamps of a text with tables, whose row marks have no
// place in the document: each stamp replaced in turn, the text read again
// after each.
QString TakeOutStampsOneByOne(CRichEditCtrlEx& edit, QList<TranscriptMark>& marks)
{
    QString reference;
    QString previous = FormatMediaTime(0);
    qint32 segmentStart = 0;
    int from = 0;
    for (;;) {
        const QString current = edit.GetTextRange(0, edit.GetTextLength());
        const qsizetype first = current.indexOf(QLatin1Char('#'), from);
        if (first < 0)
            break;
        const qsizetype second = current.indexOf(QLatin1Char('#'), first + 1);
        if (second < 0)
            break;
        // A stamp's two "#" lie exactly 11 apart, with ten characters between them. At any other
        // distance the second "#" may itself open a stamp, so the search goes on from it and not
        // behind it.
        if (second - first != 11) {
            from = int(second);
            continue;
        }
        QString digits = current.mid(first + 1, 10);
        digits.replace(QLatin1Char('-'), QLatin1Char('.'));
        // The single decimal is padded to three: "00:01:05-3" becomes "00:01:05.300" before it is
        // parsed.
        const QString stamp = FormatMediaTime(ParseVersionSuffix(digits + QStringLiteral("00")));
        // The selection takes in the stamp and the one character behind it. "Hi#00:01:05-3# Yo"
        // becomes "Hi", a blank, a break and "Yo"; the next segment then starts at 2 + 2 = 4, the
        // "Y".
        edit.SetSel(int(first), int(second) + 2);
        const bool breakFollows = second + 2 < current.size() && current.at(second + 2) == QLatin1Char('\r');
        edit.ReplaceSelText(breakFollows ? QStringLiteral(" ") : QStringLiteral(" \r"));
        marks.append({segmentStart, previous, stamp});
        previous = stamp;
        segmentStart = int(first) + 2;
        if (reference.isEmpty())
            reference = QStringLiteral("*");
        from = int(first) + 1;
    }
    return reference;
}

}  // namespace

// Delete hands deleteRow the kind, the key and a callback that closes the gap in the times, and
// takes false from it as failure.
MediaMarks::MediaMarks(TopicDatabase& db, ObjectListRegistry& registry, DeleteRow deleteRow)
    : m_db(db), m_registry(registry), m_deleteRow(std::move(deleteRow))
{
}

// Add and Store ask this before they open a transaction, so that no mark is written under a
// document that has no row.
bool MediaMarks::HasDocument(qint32 document) const
{
    return m_db.HasRow(ObjectKind::Documents, document);
}

// Answers true even when the document has no marks; the list is then empty. Delete relies on the
// sorted order to find a mark's neighbour.
bool MediaMarks::Load(qint32 document, QList<MediaTimestamp>& marks) const
{
    marks.clear();
    QList<qint32> keys;
    m_db.FindKeysByParent(ObjectKind::MediaMarks, ObjectKind::Documents, document, keys);
    for (const qint32 key : std::as_const(keys)) {
        MediaTimestamp mark;
        mark.id = key;
        mark.startChar = m_db.GetIntValue(ObjectKind::MediaMarks, key, MediaMarkField::StartChar);
        // The store keeps the times as text; here they become numbers, while Get hands the text on
        // as it is.
        mark.begin = ParseVersionSuffix(TextOfKey(m_db, ObjectKind::MediaMarks, key, MediaMarkField::Begin));
        mark.end = ParseVersionSuffix(TextOfKey(m_db, ObjectKind::MediaMarks, key, MediaMarkField::End));
        marks.append(mark);
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const MediaTimestamp& a, const MediaTimestamp& b) { return a.startChar < b.startChar; });
    return true;
}

// Either every mark is stored or none: a row that cannot be created leaves without a commit. No
// window is told from here.
bool MediaMarks::Add(qint32 document, const QList<MediaMarkRecord>& marks)
{
    if (!HasDocument(document))
        return false;
    StoreTransaction transaction(&m_db);
    if (!transaction.IsActive())
        return false;
    for (MediaMarkRecord mark : marks) {
        // The record is a copy, and whatever document it named gives way to the one asked for.
        mark.TextID = document;
        if (!CreateRow(m_db, ObjectKind::MediaMarks, [&](RowBuffer& row, qint32) { return FillMark(row, mark); }))
            return false;
    }
    return transaction.Commit();
}

// Writes the entries of marks that indexes names: an entry with id 0 becomes a new row and
// receives its id, the others are updated in place. Indexes outside the list are skipped. Windows
// are told only after the commit, so they never read rows that could still be withdrawn.
bool MediaMarks::Store(qint32 document, QList<MediaTimestamp>& marks, const QList<qsizetype>& indexes)
{
    if (!HasDocument(document))
        return false;
    struct Written {
        qsizetype index;
        bool added;
    };
    QList<Written> written;
    {
        StoreTransaction transaction(&m_db);
        if (!transaction.IsActive())
            return false;
        bool ok = true;
        for (const qsizetype index : indexes) {
            if (index < 0 || index >= marks.size())
                continue;
            MediaTimestamp& entry = marks[index];
            const MediaMarkRecord mark{document, 0, entry.startChar, FormatMediaTime(entry.begin),
                                       FormatMediaTime(entry.end)};
            // Taken before CreateRow fills in the id. If an index comes twice, the first pass
            // creates the row and the second updates it, and on failure the id is still cleared
            // through the first entry.
            const bool adding = entry.id == 0;
            if (!adding) {
                RowBuffer row;
                ok = m_db.ReadRow(ObjectKind::MediaMarks, entry.id, row, false) && FillMark(row, mark) &&
                     row.Commit(RowBuffer::FieldsOnly);
            } else {
                entry.id = CreateRow(m_db, ObjectKind::MediaMarks,
                                     [&](RowBuffer& row, qint32) { return FillMark(row, mark); });
                ok = entry.id != 0;
            }
            if (!ok)
                break;
            written.append({index, adding});
        }
        if (!ok || !transaction.Commit()) {
            // The rows went with the transaction: so do their ids.
            for (const Written& done : std::as_const(written)) {
                if (done.added)
                    marks[done.index].id = 0;
            }
            return false;
        }
    }
    // All added rows are announced with the id of the first written mark as their position, even
    // when that mark is itself new.
    const qint32 position = written.isEmpty() ? 0 : marks.at(written.first().index).id;
    for (const Written& done : std::as_const(written)) {
        const qint32 id = marks.at(done.index).id;
        if (!done.added) {
            m_registry.NotifyChange(ObjectKind::MediaMarks, id);
            continue;
        }
        m_registry.NotifyAdded(ObjectKind::MediaMarks, id, position, ObjectKind::Documents, document, true);
        m_registry.SelectObject(ObjectKind::MediaMarks, id, 0);
    }
    return true;
}

// Checks for the row first, so on false the record is untouched.
bool MediaMarks::Get(qint32 mark, MediaMarkRecord& record) const
{
    if (!m_db.HasRow(ObjectKind::MediaMarks, mark))
        return false;
    record.TextID = m_db.GetIntValue(ObjectKind::MediaMarks, mark, MediaMarkField::Document);
    record.State = m_db.GetIntValue(ObjectKind::MediaMarks, mark, MediaMarkField::State);
    record.StartChar = m_db.GetIntValue(ObjectKind::MediaMarks, mark, MediaMarkField::StartChar);
    record.Begin = TextOfKey(m_db, ObjectKind::MediaMarks, mark, MediaMarkField::Begin);
    record.End = TextOfKey(m_db, ObjectKind::MediaMarks, mark, MediaMarkField::End);
    return true;
}

// Refuses a document's only mark, as no neighbour could take over its time. With marks 0-10, 10-25
// and 25-40 seconds, deleting the second makes the first 0-25; deleting the first makes the second
// start at 0.
bool MediaMarks::Delete(qint32 mark)
{
    MediaMarkRecord deleted;
    if (!Get(mark, deleted))
        return false;
    QList<MediaTimestamp> marks;
    Load(deleted.TextID, marks);
    const auto found =
        std::find_if(marks.cbegin(), marks.cend(), [mark](const MediaTimestamp& entry) { return entry.id == mark; });
    if (marks.size() < 2 || found == marks.cend())
        return false;
    // The times stay without a gap: the mark before takes over the end, or
    // the next one starts where the first started.
    const bool first = found == marks.cbegin();
    const qint32 neighbour = first ? marks.at(1).id : (found - 1)->id;
    // Captures locals by reference, so deleteRow has to call it before it returns and must not
    // keep it. False from here means that the neighbour could not be rewritten.
    const auto closeGap = [&] {
        RowBuffer row;
        if (!m_db.ReadRow(ObjectKind::MediaMarks, neighbour, row, false))
            return false;
        const bool filled = first ? SetInt(row, MediaMarkField::StartChar, 0) &&
                                        SetText(row, MediaMarkField::Begin, FormatMediaTime(0))
                                  : SetText(row, MediaMarkField::End, deleted.End);
        return filled && row.Commit(RowBuffer::FieldsOnly);
    };
    if (!m_deleteRow(ObjectKind::MediaMarks, mark, closeGap))
        return false;
    m_registry.NotifyChange(ObjectKind::MediaMarks, neighbour);
    return true;
}

// Expects "file=" before "time=", with quotes allowed anywhere. From file=a.mp3 time=65300 come
// the name "a.mp3" and the formatted time of 65300 ms. On false both outputs are untouched.
bool MediaMarks::ParseTimeMark(const QString& text, QString& fileName, QString& time)
{
    QString mark = text;
    mark.remove(QLatin1Char('"'));
    mark = mark.trimmed();
    const qsizetype file = mark.indexOf(QLatin1String("file="));
    const qsizetype at = file >= 0 ? mark.indexOf(QLatin1String("time="), file + 5) : -1;
    if (at < 0)
        return false;
    const QString milliseconds = mark.mid(at + 5).trimmed();
    qsizetype digits = 0;
    // isDigit also accepts digits of other scripts, hence the ASCII limit. Text behind the digits
    // is ignored; without a leading digit the conversion below fails.
    while (digits < milliseconds.size() && milliseconds.at(digits).isDigit() &&
           milliseconds.at(digits).unicode() < 0x80)
        ++digits;
    bool ok = false;
    const qint64 value = milliseconds.left(digits).toLongLong(&ok);
    // The time is formatted from a 32-bit number, so a larger value is refused before the cast
    // could change it.
    if (!ok || value > INT32_MAX)
        return false;
    fileName = CXmlDoc::DecodeEntity(QStringView(mark).mid(file + 5, at - file - 5).trimmed());
    time = FormatMediaTime(qint32(value));
    return true;
}

// Tries the hyperlinks first and turns to the "#" stamps only when no link gave both a mark and a
// media name. The links stay in the text; the stamps are replaced. Each mark runs from the
// previous stamp to its own, the first from time zero.
QString MediaMarks::ReadTranscriptTimestamps(CRichEditCtrlEx& edit, QList<TranscriptMark>& marks)
{
    marks.clear();
    QString reference;
    QString previous = FormatMediaTime(0);
    qint32 segmentStart = 0;
    qint32 removed = 0;

    // Stamps written as hyperlinks "file=<media> time=<ms>".
    const QString text = edit.GetTextRange(0, edit.GetTextLength());
    const int length = int(text.size());
    // A cursor per character costs a block layout and a format copy,
    // seconds on a long transcript: the formats are read in one walk.
    const CursorFormatMarks formats(*edit.GetDocument());
    // A cursor's character format is that of the character before it, so the format at a position
    // is read one further on.
    const auto format = [&](int position) { return formats.At(edit.ToDocumentPosition(position) + 1); };
    const auto isHidden = [&](int position) { return bool(format(position) & CursorFormatMarks::kHidden); };
    const auto isLink = [&](int position) { return bool(format(position) & CursorFormatMarks::kLink); };
    for (int i = 0; i < length;) {
        if (!isLink(i)) {
            ++i;
            continue;
        }
        // The hidden instruction first, then the visible name of the link.
        const int linkStart = i;
        while (i < length && isHidden(i))
            ++i;
        QString instruction = text.mid(linkStart, i - linkStart);
        // Hidden characters are counted for every link, even one without a time, because segment
        // positions leave them out.
        removed += i - linkStart;
        instruction.remove(QLatin1Char('"'));
        instruction = instruction.trimmed();
        const qsizetype file = instruction.indexOf(QLatin1String("file="));
        const qsizetype time = file >= 0 ? instruction.indexOf(QLatin1String("time="), file) : -1;
        while (i < length && isLink(i) && !isHidden(i))
            ++i;
        if (time < 0)
            continue;
        const QString media = instruction.mid(file + 5, time - file - 5).trimmed();
        const QString stamp = FormatMediaTime(ReadLeadingInt(QStringView(instruction).mid(time + 5)));
        marks.append({segmentStart, previous, stamp});
        previous = stamp;
        if (reference.isEmpty())
            reference = media;
        // The next segment starts behind the paragraph break(s) after the
        // stamp, counted in the text without the instructions.
        while (i < length && text.at(i) != QLatin1Char('\r'))
            ++i;
        while (i < length && text.at(i) == QLatin1Char('\r'))
            ++i;
        // With 3 characters, a hidden instruction of 20, a name of 4 and a break, i is 28 and the
        // segment starts at 28 - 20 = 8.
        segmentStart = i - removed;
    }
    if (!reference.isEmpty() && !marks.isEmpty()) {
        // The text behind the last link gets a mark of its own, whose empty end says that no later
        // time is known.
        marks.append({segmentStart, previous, QString()});
        return reference;
    }

    // Stamps of twelve characters: "#hh:mm:ss-t#". The stamp and the
    // character after it become one blank, followed by a paragraph break
    // unless one follows already. The replacements leave no "#" behind, so
    // the text is read once and the stamps replaced together afterwards;
    // their positions are those of the text with the earlier ones replaced.
    marks.clear();
    if (text.contains(QChar(rtf::kRowStart)))
        return TakeOutStampsOneByOne(edit, marks);
    // The walk over the links may have moved both values, so they start afresh.
    previous = FormatMediaTime(0);
    segmentStart = 0;
    std::vector<CRichEditCtrlEx::TextReplacement> replacements;
    int shift = 0;  // what the replacements so far added to the length
    for (qsizetype from = 0;;) {
        const qsizetype first = text.indexOf(QLatin1Char('#'), from);
        if (first < 0)
            break;
        const qsizetype second = text.indexOf(QLatin1Char('#'), first + 1);
        if (second < 0)
            break;
        if (second - first != 11) {
            from = second;
            continue;
        }
        QString digits = text.mid(first + 1, 10);
        digits.replace(QLatin1Char('-'), QLatin1Char('.'));
        const QString stamp = FormatMediaTime(ParseVersionSuffix(digits + QStringLiteral("00")));
        // A stamp may end the text, with no character behind it to take along.
        const qsizetype end = std::min<qsizetype>(second + 2, length);
        const bool breakFollows = second + 2 < length && text.at(second + 2) == QLatin1Char('\r');
        replacements.push_back({int(first), int(end), breakFollows ? QStringLiteral(" ") : QStringLiteral(" \r")});
        marks.append({segmentStart, previous, stamp});
        previous = stamp;
        // For "Hi#00:01:05-3# Yo#00:02:00-0# " the first stamp gives start 4 and, with 13
        // characters replaced by 2, shift -11; the second, found at 17, gives 17 - 11 + 2 = 8.
        // Where a break follows already, the 2 counts that break.
        segmentStart = int(first) + shift + 2;
        shift += int(replacements.back().text.size()) - int(end - first);
        if (reference.isEmpty())
            reference = QStringLiteral("*");
        // Continuing behind the swallowed character keeps the ranges in ascending order and free
        // of overlap.
        from = end;
    }
    edit.ReplaceRanges(replacements);
    return reference;
}
