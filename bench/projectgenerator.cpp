/*
 * Turns the files of a corpus folder into a project file and compares such a project with its
 * corpus again. Generation first reads the codings and attributes into memory, then writes group,
 * variables, code tree and documents as rows through RowWriter, since later rows carry keys and
 * counts found earlier. All of it goes into a ".partial" file that gets its final name at the end.
 * The check reads the stored rows back and stops at the first difference. BenchProject ties corpus
 * script and generation together behind a cache, so a project is made once for a scale.
 */
#include "bench/projectgenerator.h"

#include "bench/benchcache.h"

#include "document/kordoc.h"
#include "document/upgradesteps.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Key of the single document group; documents, codings and the memos of codings all refer to it.
constexpr qint32 kGroup = 1;
constexpr int kImportantWeight = 100;
// Counted in UTF-16 units, as QString counts, so a preview can hold fewer visible characters than
// 63.
constexpr qsizetype kPreviewUnits = 63;
constexpr int kDocumentsPerTransaction = 50;

// One record of codings.csv, with the members in column order because Codings() fills it as an
// aggregate. The code is the corpus id, not yet shifted past the categories. The extent runs from
// start up to but not including finish: 10 to 14 covers four units.
struct Coding {
    qint32 id, document, code, start, finish;
    QString owner;
    double date;
    bool important;
    QString memo;
};

// Returns false whatever happens, so that a caller can report and leave in one expression, also as
// the right side of ||. A null error drops the reason.
bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool ReadWhole(const QString& path, QByteArray& bytes, QString* error)
{
    // The bytes are replaced, not appended to, so callers can use one buffer for several files in
    // turn.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    bytes = file.readAll();
    return true;
}

/// "YYYY-MM-DD HH:MM:SS" as OLE days.
double OleDaysOf(const QString& text)
{
    const QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return OleDaysFromDateTime(when.date(), when.time());
}

/// Calls row for each record of a CSV text (header skipped): fields split at
/// commas, double quotes around fields that hold commas, quotes or breaks.
bool ForEachCsvRow(const QByteArray& data, const std::function<bool(const QList<QByteArray>&)>& row)
{
    // State carried from byte to byte: the finished fields of the record, the field being built,
    // whether the position is inside quotes, and whether the header is still to be passed over.
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    bool header = true;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (quoted) {
            // A doubled quote inside quotes stands for one quote and does not end the field: "a
            // ""b""" gives a "b". The second quote is skipped here, or the next round would take
            // it for the closing one.
            if (c == '"' && i + 1 < data.size() && data.at(i + 1) == '"') {
                field.append('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.append(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.append(field);
            field.clear();
        } else if (c == '\n') {
            // Files with CR LF line ends would otherwise leave a carriage return at the end of the
            // last field, and a flag such as "1" would no longer compare equal.
            if (field.endsWith('\r'))
                field.chop(1);
            fields.append(field);
            field.clear();
            if (!header && !row(fields))
                return false;
            header = false;
            fields.clear();
        } else {
            field.append(c);
        }
    }
    // A last record without a line break is still delivered. After a final line break both are
    // empty, so no extra empty record is made.
    if (!fields.isEmpty() || !field.isEmpty()) {
        fields.append(field);
        if (!header && !row(fields))
            return false;
    }
    return true;
}

/// Each line of a JSON Lines text as an object; false at a broken line.
bool ForEachJsonLine(const QByteArray& data, const std::function<bool(const QJsonObject&)>& line)
{
    for (const QByteArray& text : data.split('\n')) {
        // Blank lines, such as the one split() yields after the last line break, count as no
        // record rather than as broken JSON.
        if (text.trimmed().isEmpty())
            continue;
        QJsonParseError parsed{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
        if (parsed.error != QJsonParseError::NoError || !document.isObject() || !line(document.object()))
            return false;
    }
    return true;
}

/// "#RRGGBB" as a COLORREF (0x00BBGGRR).
qint32 ColorRefOf(const QString& hex)
{
    // Red and blue change places: "#FF8000" is read as 0xFF8000 and becomes 0x0080FF. An empty
    // string gives 0, which is black.
    const quint32 rgb = hex.mid(1).toUInt(nullptr, 16);
    return qint32(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

QByteArray PlainRtf(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    return rtf::WriteRtf(document);
}

/// Writes the fields of a new row, given by field id, and commits it.
class RowWriter {
public:
    explicit RowWriter(TopicDatabase& db) : m_db(db) {}

    // Must come before the setters, which write into the row it prepares. Memos pass -1 as the key
    // and ask Key() for the row's key afterwards.
    bool Begin(qint32 topic, qint32 key) { return m_db.AddRow(topic, m_row, key); }
    void Int(qint32 field, qint32 value) { Value(field).SetInt(value); }
    void Real(qint32 field, double value) { Value(field).SetReal(value); }
    void Text(qint32 field, const QString& value) { Value(field).SetText(value); }
    void Date(qint32 field, double days) { Value(field).SetDate({days, DateStatus::Valid}); }
    void Blob(qint32 field, const QByteArray& bytes) { Value(field).SetBlob(bytes); }
    qint32 Key() const { return m_row.GetKey(); }
    // Both flags are needed because a document row holds its RTF as a blob and its attributes in
    // user variable fields.
    bool Commit() { return m_row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables); }

private:
    // The setters change the returned FieldValue and then drop it, so this relies on GetFieldValue
    // binding the value to the row's own field.
    FieldValue Value(qint32 field)
    {
        FieldValue value;
        m_row.GetFieldValue(field, value);
        return value;
    }

    TopicDatabase& m_db;
    RowBuffer m_row;
};

// Holds what one step learns for the next ones: the steps share the hashes below and are meant to
// run once, on an empty project whose tables are loaded.
class Generator {
public:
    Generator(const QString& corpus, ProjectDataEngine& engine, TopicDatabase& db, QString* error)
        : m_corpus(corpus), m_engine(engine), m_db(db), m_error(error)
    {
    }

    bool Run(GeneratedCounts& counts)
    {
        // The order matters: code rows need the coding counts from Codings, and document rows need
        // the variables' field ids, the code colours and the greatest category id. The && stops at
        // the first step that fails.
        return Group() && Variables(counts) && Codings(counts) && CodeTree(counts) && Documents(counts);
    }

private:
    QString Path(const char* name) const { return QDir(m_corpus).filePath(QLatin1String(name)); }
    bool Broken(const char* what)
    {
        // Takes the engine's last error as it is now, so it has to be called right after the write
        // that failed.
        return Fail(m_error, QStringLiteral("cannot write %1: %2").arg(QLatin1String(what), m_engine.LastError()));
    }

    bool Group()
    {
        RowWriter row(m_db);
        if (!row.Begin(ObjectKind::DocumentGroups, kGroup))
            return Broken("the group");
        row.Text(3, QStringLiteral("Interviews"));
        return row.Commit() || Broken("the group");
    }

    bool Variables(GeneratedCounts& counts)
    {
        QByteArray data;
        if (!ReadWhole(Path("attribute_types.jsonl"), data, m_error))
            return false;
        return ForEachJsonLine(data, [&](const QJsonObject& type) {
            FieldDescriptor field;
            field.Name = type.value(QLatin1String("name")).toString();
            // A variable is either an integer column or a short text; every value type other than
            // "numeric" becomes text and is marked categorial.
            const bool numeric = type.value(QLatin1String("valuetype")).toString() == QLatin1String("numeric");
            field.Type = numeric ? FieldType::Integer : FieldType::ShortText;
            field.State = FieldState::UserVariable;
            field.Categorial = numeric ? 0 : 1;
            if (!m_db.AddField(ObjectKind::Documents, field))
                return Broken("a variable");
            // The id is read only after AddField has taken the descriptor; the attribute values
            // name their variable, so documents find the field through this hash.
            m_variables.insert(field.Name, field.ID);
            ++counts.variables;
            return true;
        }) || Fail(m_error, QStringLiteral("attribute_types.jsonl is not readable"));
    }

    /// Reads the codings, the attribute values and the per-document and
    /// per-code counts before anything that holds them is written.
    bool Codings(GeneratedCounts& counts)
    {
        QByteArray data;
        if (!ReadWhole(Path("codings.csv"), data, m_error))
            return false;
        const bool read = ForEachCsvRow(data, [&](const QList<QByteArray>& f) {
            // The record must have exactly nine fields, which also makes the indexing below valid.
            // A different number ends the reading as a failure.
            if (f.size() != 9)
                return false;
            m_codings.append({f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt(),
                              QString::fromUtf8(f[5]), OleDaysOf(QString::fromUtf8(f[6])), f[7] == "1",
                              QString::fromUtf8(f[8])});
            return true;
        });
        if (!read)
            return Fail(m_error, QStringLiteral("codings.csv is not readable"));
        // One pass builds the indexes that the later steps look up, so that writing a document
        // does not search through all codings.
        for (qsizetype i = 0; i < m_codings.size(); ++i) {
            const Coding& coding = m_codings.at(i);
            m_codingsOfDocument[coding.document].append(i);
            ++m_codesOfCode[coding.code];
            // A coding with a memo gets one memo row later, so this count equals the memos that
            // Document() writes for the document.
            if (!coding.memo.isEmpty())
                ++m_memosOfDocument[coding.document];
        }
        counts.codings = int(m_codings.size());
        // The buffer can be used again because the codings already hold their own decoded strings
        // and numbers.
        if (!ReadWhole(Path("file_attributes.csv"), data, m_error))
            return false;
        return ForEachCsvRow(data, [&](const QList<QByteArray>& f) {
            if (f.size() != 3)
                return false;
            m_attributes[f[0].toInt()].append({QString::fromUtf8(f[1]), QString::fromUtf8(f[2])});
            return true;
        }) || Fail(m_error, QStringLiteral("file_attributes.csv is not readable"));
    }

    // Writes a memo row and returns its key, or 0 when it could not be written. The fields that
    // differ between a code's memo and a coding's memo are set by owner, which runs before the
    // commit so that they are saved with the row.
    qint32 AddMemo(const QString& title, const QString& author, double date, const QString& text,
                   const std::function<void(RowWriter&)>& owner)
    {
        RowWriter row(m_db);
        if (!row.Begin(ObjectKind::Memos, -1))
            return 0;
        // The row needs its key before this line, since an untitled memo is named after it: key 12
        // gives "Memo 12".
        row.Text(8, title.isEmpty() ? QStringLiteral("Memo %1").arg(row.Key()) : title.left(kPreviewUnits));
        row.Text(9, author);
        row.Date(10, date);
        row.Blob(11, PlainRtf(text));
        row.Text(13, text.left(kPreviewUnits));
        row.Int(14, 1);
        owner(row);
        const qint32 key = row.Key();
        return row.Commit() ? key : 0;
    }

    bool CodeTree(GeneratedCounts& counts)
    {
        QByteArray categories;
        QByteArray codes;
        if (!ReadWhole(Path("categories.jsonl"), categories, m_error) || !ReadWhole(Path("codes.jsonl"), codes, m_error))
            return false;
        // One transaction spans categories, codes and their memos, and is committed only after
        // both files have been read through.
        StoreTransaction transaction(&m_db);
        QHash<qint32, qint32> childCount;  // parent -> children so far, for Index
        // Writes one node of the tree, category or code alike. The memo comes first because the
        // node's row stores the memo's key, while the memo points back to the node through the
        // key, which is known beforehand.
        const auto addCode = [&](qint32 key, qint32 parent, const QJsonObject& object, qint32 colour, qint32 codings) {
            const QString name = object.value(QLatin1String("name")).toString();
            const QString author = object.value(QLatin1String("owner")).toString();
            const double date = OleDaysOf(object.value(QLatin1String("date")).toString());
            const QString memo = object.value(QLatin1String("memo")).toString();
            // Stays 0 for a node without a memo text.
            qint32 memoKey = 0;
            if (!memo.isEmpty()) {
                memoKey = AddMemo(name, author, date, memo, [&](RowWriter& row) {
                    row.Int(4, key);
                    row.Int(7, -1);
                });
                if (memoKey == 0)
                    return Broken("a code memo");
                ++counts.memos;
            }
            RowWriter row(m_db);
            if (!row.Begin(ObjectKind::Codes, key))
                return Broken("a code");
            // A parent not met before starts at 0, so its children are numbered 0, 1, 2 in file
            // order. Categories and codes below the same parent share one count.
            row.Int(1, childCount[parent]++);
            row.Int(2, parent);
            row.Int(4, colour);
            row.Text(5, name);
            row.Int(6, memoKey);
            row.Int(7, codings);
            row.Text(9, author);
            row.Date(10, date);
            // Kept under the key in the store, so that the codings can copy the colour without
            // reading the code row back.
            m_colourOfCode.insert(key, colour);
            return row.Commit() || Broken("a code");
        };
        // Categories come first and have no codings of their own; code ids
        // follow the greatest category id.
        bool ok = ForEachJsonLine(categories, [&](const QJsonObject& category) {
            const qint32 key = category.value(QLatin1String("catid")).toInt();
            // The codes are shifted by this greatest id, so categories and codes cannot share a
            // key: with a greatest category of 40, code 3 gets key 43. It has to be final before
            // the first code is written, hence the two separate passes.
            m_categoryCount = qMax(m_categoryCount, key);
            ++counts.categories;
            // A category without a parent has no number in "supercatid", which toInt() turns into
            // 0, the parent of the top level.
            return addCode(key, category.value(QLatin1String("supercatid")).toInt(), category, 0, 0);
        });
        ok = ok && ForEachJsonLine(codes, [&](const QJsonObject& code) {
            const qint32 cid = code.value(QLatin1String("cid")).toInt();
            ++counts.codes;
            // The parent is a category id and is used unshifted, and the coding count is looked up
            // by the corpus id; only the code's own key is shifted.
            return addCode(m_categoryCount + cid, code.value(QLatin1String("catid")).toInt(), code,
                           ColorRefOf(code.value(QLatin1String("color")).toString()), m_codesOfCode.value(cid));
        });
        return ok && (transaction.Commit() || Broken("the code tree"));
    }

    // Writes one document row, then a row for each of its codings and for each coding memo. It
    // runs inside the transaction that Documents() holds open, and relies on the counts, colours
    // and variables collected before.
    bool Document(const QJsonObject& file, GeneratedCounts& counts)
    {
        const qint32 id = file.value(QLatin1String("id")).toInt();
        const QString text = file.value(QLatin1String("text")).toString();
        // Kept for the whole method: the segments of the codings are cut out of this same
        // document, whose positions match those of the text.
        QTextDocument document;
        document.setPlainText(text);
        const QByteArray rtfText = rtf::WriteRtf(document);
        // Paragraphs numbered as the program numbers them: empty lines count
        // none, so corpus line numbers would run ahead of the browser's.
        ParagraphMap paragraphs;
        QString plain;
        // The direct reader is tried first and delivers the paragraph ranges along the way. If it
        // declines the RTF, a hidden rich edit loads the text and supplies the ranges instead. The
        // plain text itself is not used further.
        if (!PlainTextOfRtf(rtfText, plain, paragraphs)) {
            const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
            edit->StreamInRtf(&rtfText, false);
            paragraphs = GetParagraphRanges(*edit);
        }
        RowWriter row(m_db);
        if (!row.Begin(ObjectKind::Documents, id))
            return Broken("a document");
        row.Int(1, id);
        row.Int(DocumentField::GroupID, kGroup);
        row.Blob(DocumentField::Text, rtfText);
        row.Text(6, file.value(QLatin1String("name")).toString());
        row.Date(7, OleDaysOf(file.value(QLatin1String("date")).toString()));
        // The two counters are stored before the rows they count exist; both come from the indexes
        // that also steer the loop below, so they agree with what is written.
        row.Int(DocumentField::Codes, qint32(m_codingsOfDocument.value(id).size()));
        row.Int(DocumentField::Memos, m_memosOfDocument.value(id));
        row.Text(11, file.value(QLatin1String("owner")).toString());
        row.Int(12, qint32(text.size()));
        // The variable's type decides how the value is stored, since the corpus gives every value
        // as text. An attribute whose field is not found is left out.
        for (const auto& [name, value] : m_attributes.value(id)) {
            FieldDescriptor field;
            if (m_db.GetFieldDescriptor(ObjectKind::Documents, m_variables.value(name), field))
                field.Type == FieldType::Integer ? row.Int(field.ID, value.toInt()) : row.Text(field.ID, value);
        }
        if (!row.Commit())
            return Broken("a document");
        ++counts.documents;

        for (qsizetype index : m_codingsOfDocument.value(id)) {
            const Coding& coding = m_codings.at(index);
            // The same shift as for the code rows, so that this key finds the code and its colour.
            const qint32 code = m_categoryCount + coding.code;
            // The flag tells the start of a range from its end. The start paragraph is kept
            // because the coding's memo is placed there too.
            const qint32 startPara = ParagraphOfPosition(coding.start, true, paragraphs);
            RowWriter codingRow(m_db);
            if (!codingRow.Begin(ObjectKind::Codings, coding.id))
                return Broken("a coding");
            codingRow.Int(1, coding.id);
            codingRow.Int(2, m_colourOfCode.value(code));
            codingRow.Int(3, id);
            codingRow.Int(4, code);
            codingRow.Int(5, coding.start);
            codingRow.Int(6, coding.finish);
            codingRow.Int(7, startPara);
            codingRow.Int(8, ParagraphOfPosition(coding.finish, false, paragraphs));
            codingRow.Int(9, coding.important ? kImportantWeight : 0);
            codingRow.Text(10, text.mid(coding.start, kPreviewUnits));
            // The segment is written from the document, not from a cut of the string, with the
            // same start and finish that the row stores. CheckProject later compares its plain
            // text with that part of the corpus text.
            codingRow.Blob(11, rtf::WriteRtf(document, coding.start, coding.finish));
            codingRow.Text(12, coding.owner);
            codingRow.Date(13, coding.date);
            codingRow.Int(15, kGroup);
            codingRow.Int(18, 1);
            codingRow.Int(19, 1);
            // Length and share of the text: a coding from 200 to 450 in a text of 10,000 units has
            // area 250 and coverage 2.5 percent. An empty text gives 0 instead of a division by
            // zero.
            codingRow.Int(20, coding.finish - coding.start);
            codingRow.Real(21, text.isEmpty() ? 0 : (coding.finish - coding.start) * 100.0 / double(text.size()));
            if (!codingRow.Commit())
                return Broken("a coding");
            if (coding.memo.isEmpty())
                continue;
            // The memo's list of codes holds a single entry, stored as four bytes with the lowest
            // first on every machine: key 43 becomes 2B 00 00 00.
            QByteArray codeList(4, '\0');
            qToLittleEndian(code, codeList.data());
            // The empty title makes AddMemo name the memo after its key. Coder and date are those
            // of the coding.
            const qint32 memo = AddMemo(QString(), coding.owner, coding.date, coding.memo, [&](RowWriter& memoRow) {
                memoRow.Int(MemoField::GroupID, kGroup);
                memoRow.Int(MemoField::Document, id);
                memoRow.Int(3, startPara);
                memoRow.Int(MemoField::Pos, coding.start);
                memoRow.Blob(12, codeList);
                memoRow.Int(15, 1);
            });
            if (memo == 0)
                return Broken("a coding memo");
            ++counts.memos;
        }
        return true;
    }

    bool Documents(GeneratedCounts& counts)
    {
        QFile file(Path("files.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return Fail(m_error, file.errorString());
        // Documents are read one line at a time: the corpus text is large.
        int inTransaction = 0;
        // Optional, so that a transaction begins only when there is a document to write and none
        // is left open after a full batch.
        std::optional<StoreTransaction> transaction;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.trimmed().isEmpty())
                continue;
            const QJsonDocument json = QJsonDocument::fromJson(line);
            if (!json.isObject())
                return Fail(m_error, QStringLiteral("files.jsonl is not readable"));
            if (!transaction)
                transaction.emplace(&m_db);
            if (!Document(json.object(), counts))
                return false;
            // Batches limit how much one transaction holds: 120 documents are committed after the
            // 50th, after the 100th and, below the loop, after the last 20.
            if (++inTransaction == kDocumentsPerTransaction) {
                if (!transaction->Commit())
                    return Broken("the documents");
                // The committed transaction ends here, before the next document starts a new one.
                transaction.reset();
                inTransaction = 0;
            }
        }
        // Commits the last, incomplete batch. Without an open transaction, as with exactly 100
        // documents or an empty file, there is nothing left to do.
        return !transaction || transaction->Commit() || Broken("the documents");
    }

    QString m_corpus;
    ProjectDataEngine& m_engine;
    TopicDatabase& m_db;
    // May be null; it is written through Fail, which checks for that.
    QString* m_error;
    // In file order. The lists in m_codingsOfDocument hold positions in this list, so it must not
    // be sorted or shortened once they are filled.
    QList<Coding> m_codings;
    QHash<qint32, QList<qsizetype>> m_codingsOfDocument;
    QHash<qint32, qint32> m_codesOfCode;  // corpus code id -> codings
    QHash<qint32, qint32> m_memosOfDocument;
    QHash<qint32, QList<std::pair<QString, QString>>> m_attributes;  // document -> (name, value)
    QHash<QString, qint32> m_variables;  // name -> field id
    // Keyed by the code's key in the store, with the shift past the categories, unlike
    // m_codesOfCode.
    QHash<qint32, qint32> m_colourOfCode;
    qint32 m_categoryCount = 0;  // greatest category id: code ids start above it
};

}  // namespace

bool GenerateProject(const QString& corpusFolder, const QString& projectPath, QString* error, GeneratedCounts* counts)
{
    if (QFileInfo::exists(projectPath))
        return Fail(error, QStringLiteral("%1 exists already").arg(projectPath));
    const QString partial = projectPath + QStringLiteral(".partial");
    // Clears what an interrupted earlier run may have left, so that Create starts from no file.
    QFile::remove(partial);
    GeneratedCounts made;
    {
        // The inner block ends the life of database and engine before the file is renamed.
        ProjectDataEngine engine;
        TopicDatabase db;
        if (!engine.Create(partial))
            return Fail(error, engine.LastError());
        db.SetEngine(&engine);
        // Each stored topic needs its table created and loaded before the generator can add rows
        // to it.
        for (qint32 topic : kStoredTopics) {
            if (!engine.LoadTopic(*db.CreateTable(topic)))
                return Fail(error, engine.LastError());
        }
        Generator generator(corpusFolder, engine, db, error);
        if (!generator.Run(made)) {
            // The database works on the engine, so it is emptied before the engine closes, here
            // and on the way to success.
            db.Clear();
            engine.Close();
            QFile::remove(partial);
            return false;
        }
        db.Clear();
        // Positions are counted as this program counts them: the file is one
        // it made, which none of the one-time repairs of older files may touch.
        if (!UpgradeSteps::MarkAllDone(engine)) {
            // The message is copied before Close and the removal of the file, so that neither can
            // change it.
            const QString reason = engine.LastError();
            engine.Close();
            QFile::remove(partial);
            return Fail(error, reason);
        }
        engine.Close();
    }
    // Only now does the project appear under its real name, which is what lets BenchProject take
    // an existing file for a complete one.
    if (!QFile::rename(partial, projectPath))
        return Fail(error, QStringLiteral("cannot rename %1").arg(partial));
    // The counts are handed over on success only; after a failure the caller's values are
    // unchanged.
    if (counts)
        *counts = made;
    return true;
}

bool CheckProject(const QString& corpusFolder, const QString& projectPath, QString* error)
{
    ProjectDataEngine engine;
    TopicDatabase db;
    if (!engine.Open(projectPath))
        return Fail(error, engine.LastError());
    db.SetEngine(&engine);
    for (qint32 topic : {ObjectKind::Documents, ObjectKind::Codes, ObjectKind::Codings, ObjectKind::Memos}) {
        if (!engine.LoadTopic(*db.CreateTable(topic)))
            return Fail(error, engine.LastError());
    }
    // Reads an RTF blob back as plain text. Every failure gives a marker text instead, so that the
    // comparison by the caller reports it as a difference.
    const auto blobText = [&db](qint32 topic, qint32 key, qint32 field) {
        RowBuffer row;
        FieldValue value;
        QTextDocument document;
        if (!db.ReadRow(topic, key, row, true) || !row.GetFieldValue(field, value) || !value.GetBlob() ||
            !rtf::ReadRtf(*value.GetBlob(), document).ok)
            return QStringLiteral("<unreadable>");
        return document.toPlainText();
    };
    // The paragraphs of a document as the program numbers them.
    QHash<qint32, ParagraphMap> paragraphsOf;
    // Loads a document into a rich edit only once, since many codings ask for the same one. A
    // document that cannot be read is remembered with an empty map. The reference is meant for
    // immediate use: inserting another document may move the entries.
    const auto paragraphs = [&](qint32 document) -> const ParagraphMap& {
        if (!paragraphsOf.contains(document)) {
            RowBuffer row;
            FieldValue value;
            ParagraphMap map;
            if (db.ReadRow(ObjectKind::Documents, document, row, true) && row.GetFieldValue(DocumentField::Text, value)
                && value.GetBlob()) {
                // The ranges come from the rich edit in every case here, while the generator
                // prefers its direct reader, so the check also compares the two ways of counting.
                const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
                edit->StreamInRtf(value.GetBlob(), false);
                map = GetParagraphRanges(*edit);
            }
            paragraphsOf.insert(document, map);
        }
        return paragraphsOf[document];
    };

    QFile files(QDir(corpusFolder).filePath(QStringLiteral("files.jsonl")));
    if (!files.open(QIODevice::ReadOnly))
        return Fail(error, files.errorString());
    // The corpus texts are kept because each coding's segment is compared with its part of them.
    QHash<qint32, QString> texts;
    while (!files.atEnd()) {
        const QJsonObject file = QJsonDocument::fromJson(files.readLine()).object();
        const qint32 id = file.value(QLatin1String("id")).toInt();
        const QString text = file.value(QLatin1String("text")).toString();
        if (blobText(ObjectKind::Documents, id, DocumentField::Text) != text)
            return Fail(error, QStringLiteral("the text of document %1 differs").arg(id));
        texts.insert(id, text);
    }
    QByteArray data;
    if (!ReadWhole(QDir(corpusFolder).filePath(QStringLiteral("codings.csv")), data, error))
        return false;
    int codings = 0;
    QString difference;
    ForEachCsvRow(data, [&](const QList<QByteArray>& f) {
        const qint32 id = f[0].toInt();
        const qint32 document = f[1].toInt();
        const qint32 start = f[3].toInt();
        const qint32 finish = f[4].toInt();
        ++codings;
        const auto value = [&](qint32 field) { return db.GetIntValue(ObjectKind::Codings, id, field); };
        // Extents must match exactly; for the code it is enough that the stored key leads to a
        // code row with a display text. The costlier comparisons of segment and paragraphs follow
        // only when these pass.
        if (value(3) != document || value(5) != start || value(6) != finish ||
            db.FormatRowDisplay(ObjectKind::Codes, value(4), false).isEmpty())
            difference = QStringLiteral("coding %1 differs").arg(id);
        else if (blobText(ObjectKind::Codings, id, 11) != texts.value(document).mid(start, finish - start))
            difference = QStringLiteral("the segment of coding %1 differs").arg(id);
        else if (value(7) != ParagraphOfPosition(start, true, paragraphs(document)) ||
                 value(8) != ParagraphOfPosition(finish, false, paragraphs(document)))
            difference = QStringLiteral("the paragraphs of coding %1 differ").arg(id);
        // False ends the reading, so the message names the first coding that differs.
        return difference.isEmpty();
    });
    if (!difference.isEmpty())
        return Fail(error, difference);
    // The loops visit only what the corpus lists. Comparing the numbers finds rows that the
    // project holds beyond that, such as a fourth coding where the corpus has three.
    if (codings != db.GetRowCount(ObjectKind::Codings) || texts.size() != db.GetRowCount(ObjectKind::Documents))
        return Fail(error, QStringLiteral("the project holds other numbers of documents or codings"));
    return true;
}

QString BenchProject(double scale, QString* error)
{
    const QString cache = BenchCacheFolder();
    // The scale is part of the name, so projects of different sizes lie side by side: 1.0 gives
    // "synth_s1" and 0.1 gives "synth_s0.1".
    const QString name = QStringLiteral("synth_s%1").arg(scale);
    const QString corpus = QDir(cache).filePath(name + QStringLiteral("_corpus"));
    const QString project = QDir(cache).filePath(name + QStringLiteral(".kv4"));
    // An existing project is returned without a look at its contents. After a change to the
    // generator or the script the cached files must be deleted to take effect.
    if (QFileInfo::exists(project))
        return project;
    // The manifest alone decides whether the corpus counts as present; with it there, only the
    // project is generated.
    if (!QFileInfo::exists(QDir(corpus).filePath(QStringLiteral("manifest.json")))) {
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        python.start(QStringLiteral("python3"), {QStringLiteral(KORVAN_SOURCE_DIR "/bench/make-corpus.py"),
                                                 QStringLiteral("--scale"), QString::number(scale),
                                                 QStringLiteral("--out"), cache});
        // Waits without a time limit, as a large corpus takes long. A script that could not be
        // started fails the first test, and the exit code counts only after a normal exit.
        if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            Fail(error, QStringLiteral("make-corpus.py failed: %1").arg(python.errorString()));
            return {};
        }
    }
    if (!GenerateProject(corpus, project, error))
        return {};
    return project;
}
