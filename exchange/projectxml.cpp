/*
 * Writes the whole project, or a report on chosen codes and documents, as one XML file in a new
 * folder, with texts, pictures and tables as files beside it. Both exports start with Begin, which
 * makes the folder and enters the root element, fill the XML through a writer class and end with
 * Finish, which closes the XML and syncs the folder. The writers walk lists that ProjectIndex
 * collects once from the store. CXmlDoc keeps a current position, so each EnterElement needs its
 * LeaveElement on every path. A content file that can't be written is added to the problems and
 * the export goes on.
 */
#include "exchange/projectxml.h"

#include "document/codingrecord.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "foundation/externalfiles.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/imageexport.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/tabledata.h"
#include "foundation/texthelpers.h"
#include "foundation/xmldoc.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace rowfields;

using ProjectXml::Outcome;

namespace {

namespace Text {
constexpr int NotCreated = 208002;   ///< "%1" the folder or file, "%2" the reason
}

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
// Values of a memo's source field. They decide which field of the memo row is written as "ref_id";
// a value without a constant here gets "ref_type" alone.
constexpr int kSourceDocumentPosition = 1;
constexpr int kSourceDocument = 2;
constexpr int kSourceGroup = 3;
constexpr int kSourceCode = 5;
constexpr int kSourceSet = 6;

/// The rows the exports walk, found once: codes by parent and codings by
/// document and by code, each in stored order.
struct ProjectIndex {
    // Codes at the top of the tree are listed under parent 0.
    QHash<qint32, QList<qint32>> codesByParent;
    QHash<qint32, QList<qint32>> codingsByDocument;
    QHash<qint32, QList<qint32>> codingsByCode;

    // Reads the store once, on construction. Rows added or moved later are not seen, so an index
    // should live no longer than one export.
    explicit ProjectIndex(TopicDatabase& db)
    {
        QList<qint32> keys;
        db.GetAllKeys(ObjectKind::Codes, keys);
        // A code that names itself as parent lands in its own list. The tree walks have to drop
        // it, or they would descend into it again.
        for (const qint32 code : std::as_const(keys))
            codesByParent[db.GetIntValue(ObjectKind::Codes, code, CodeField::Parent)].append(code);
        keys.clear();
        db.GetAllKeys(ObjectKind::Codings, keys);
        for (const qint32 coding : std::as_const(keys)) {
            const qint32 code = db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code);
            if (code == 0)   // a retrieval's temporary row, no coding
                continue;
            codingsByDocument[db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document)].append(coding);
            codingsByCode[code].append(coding);
        }
    }
};

// Gives an empty string for a missing, invalid or zero date. Zero is a real day in OLE dates (30
// December 1899), but here it counts as no date.
QString StampOf(RowBuffer& row, qint32 field)
{
    FieldValue value;
    if (!row.GetFieldValue(field, value))
        return QString();
    const OleDate date = value.GetDate();
    QDate day;
    QTime time;
    if (!date.IsValid() || date.value == 0 || !DateTimeFromOleDays(date.value, day, time))
        return QString();
    return FormatTimeStamp(QDateTime(day, time));
}

// A missing field and an empty one look the same to the caller: both give an empty array.
QByteArray BlobOf(RowBuffer& row, qint32 field)
{
    FieldValue value;
    if (!row.GetFieldValue(field, value) || !value.GetBlob())
        return QByteArray();
    return *value.GetBlob();
}

// Sets the attribute on the current element, the one added last. Callers therefore set all
// attributes before they call EnterElement.
void Attribute(CXmlDoc& xml, const char* name, qint32 value)
{
    xml.SetCurrentIntAttribute(QString::fromLatin1(name), value);
}

void Attribute(CXmlDoc& xml, const char* name, const QString& value)
{
    xml.SetCurrentAttribute(QString::fromLatin1(name), value);
}

/// A coding's attributes in their order; the second names its code (the
/// project's form) or its document (the report's).
void CodingAttributes(CXmlDoc& xml, qint32 coding, RowBuffer& row, const char* reference, qint32 referenceField)
{
    Attribute(xml, "id", coding);
    Attribute(xml, reference, IntOf(row, referenceField));
    Attribute(xml, "type", IntOf(row, CodingField::IsText));
    Attribute(xml, "author", TextOf(row, CodingField::Author));
    Attribute(xml, "date", StampOf(row, CodingField::Date));
    Attribute(xml, "weight", IntOf(row, CodingField::Weight));
    Attribute(xml, "page", IntOf(row, CodingField::Page));
    // In these four names the first digit tells the start (1) from the end (2), the second the
    // character position (1) from the x position (2): "pos21" is the last character, "pos12" the
    // first x.
    Attribute(xml, "pos11", IntOf(row, CodingField::StartChar));
    Attribute(xml, "pos21", IntOf(row, CodingField::FinishChar));
    Attribute(xml, "pos12", IntOf(row, CodingField::PosX1));
    Attribute(xml, "pos22", IntOf(row, CodingField::PosX2));
    Attribute(xml, "comment", TextOf(row, CodingField::Comment));
}

// Accepts null when the caller wants no list. Without a reason the path stands alone in the list,
// otherwise both go into the message text.
void Problem(QStringList* problems, const QString& path, const QString& reason)
{
    if (problems)
        problems->append(reason.isEmpty() ? path : LoadString(Text::NotCreated).arg(path, reason));
}

/// Writes the bytes as a new file of the export's own new folder, so no
/// earlier file is touched. Not synced one by one: SyncFolder syncs them
/// all once the export is done. A failed write leaves no part behind.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    QFile file(path);
    // A short write counts as a failure, as on a full disk, where fewer bytes may be taken than
    // were given.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        // Tested again after closing, because closing can report an error of its own.
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    // The reason is taken before the file is closed again and removed.
    error = file.errorString();
    file.close();
    QFile::remove(path);
    return false;
}

/// Everything written under the folder, down to the disk, in one call.
bool SyncFolder(const QString& folder, QString& error)
{
    // O_DIRECTORY makes the open fail when the path is not a folder.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // syncfs is a Linux call that flushes the whole file system holding the folder. That covers
    // the XML file and each content file without opening them again.
    const bool synced = ::syncfs(fd) == 0;
    // errno is read before the descriptor is closed, since close may overwrite it.
    if (!synced)
        error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return synced;
}

/// Closes the XML file and syncs the export's folder: the outcome counts
/// as written only when both succeed.
void Finish(CXmlDoc& xml, Outcome& outcome)
{
    // The XML has to be closed first, so that its last bytes are in the file when the folder is
    // synced.
    outcome.written = xml.Close();
    if (!outcome.written) {
        Problem(&outcome.problems, outcome.xmlPath, xml.GetResultText());
        return;
    }
    QString error;
    if (!SyncFolder(outcome.folder, error)) {
        // Files that may not have reached the disk do not count as a written export, even though
        // the XML closed well.
        outcome.written = false;
        Problem(&outcome.problems, outcome.folder, error);
    }
}

/// A stored rich text as a file: only the zero bytes after its end go, so
/// the closing brace stays.
QByteArray RichTextFileBytes(QByteArray bytes)
{
    // Stored bytes ending in "}" and two zeros come out ending in "}". Zero bytes inside the text
    // stay.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

/// "./Documents/name.rtf" for a file under the export root.
QString RelativePath(const QString& root, const QString& file)
{
    return QStringLiteral("./") + QDir(root).relativeFilePath(file);
}

/// A file name made from an object's name, unique in its folder.
QString UniqueFile(const QString& folder, QString name, const QString& extension)
{
    // Characters a file name can't hold are dealt with first, which may leave nothing of the name;
    // "_" then stands in. An empty result means that no unique name was found, and callers must
    // test for it.
    SanitizeFileName(name, true);
    if (name.isEmpty())
        name = QStringLiteral("_");
    QString path = QDir(folder).filePath(name + extension);
    return MakeUniqueFileName(path) ? path : QString();
}

// Returns with KORVAN entered, so what callers add next lands inside it and one last LeaveElement
// has to balance it. Without an engine the version attribute is empty.
bool OpenXml(CXmlDoc& xml, const QString& path, ProjectDataEngine* engine)
{
    QString encoding = QStringLiteral("utf-8");
    if (!xml.Open(path, XmlDocFlag::WriteFile, &encoding))
        return false;
    xml.AddSubDoc(kDeclaration);
    xml.AddElement(QStringLiteral("KORVAN"));
    Attribute(xml, "version", engine ? engine->GetSchemaVersion() : QString());
    return xml.EnterElement();
}

/// Makes the export's folder (numbered when it exists) and opens its XML
/// file, named after the project, with the root entered.
bool Begin(CKorDoc& doc, const QString& folder, Outcome& outcome, CXmlDoc& xml)
{
    outcome.folder = folder;
    // May change outcome.folder to a numbered name. Everything later has to build its paths from
    // outcome.folder, not from `folder`.
    if (!MakeUniqueFolderName(outcome.folder)) {
        Problem(&outcome.problems, outcome.folder, QString());
        return false;
    }
    outcome.xmlPath = QDir(outcome.folder).filePath(doc.GetProjectName() + QStringLiteral(".xml"));
    if (!OpenXml(xml, outcome.xmlPath, doc.GetEngine())) {
        Problem(&outcome.problems, outcome.xmlPath, xml.GetResultText());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the whole project

class ProjectWriter {
public:
    // m_index is built from m_db, so m_db must stay declared before it: members are initialised in
    // the order of their declaration.
    ProjectWriter(CKorDoc& doc, CXmlDoc& xml, const QString& root, QStringList& problems)
        : m_doc(doc), m_db(StoreAccess::Writable(doc)), m_xml(xml), m_root(root), m_problems(problems), m_index(m_db)
    {
    }

    void WriteDocuments();
    // Starts at depth 0, so outside callers can't shift the depth limit in WriteCodes.
    void WriteCodeTree(qint32 parent) { WriteCodes(parent, 0); }
    void WriteMemos();

private:
    void WriteDocument(qint32 id, const QString& folder);
    void WriteCodes(qint32 parent, int depth);

    CKorDoc& m_doc;
    TopicDatabase& m_db;
    CXmlDoc& m_xml;
    // The folder that the "path" attributes are relative to. It is empty when only the code tree
    // is written, which uses no paths.
    QString m_root;
    QStringList& m_problems;
    ProjectIndex m_index;
};

// Sorts the documents by group in one pass, then writes each group as an element around its
// documents. All content files go into one folder whatever their group.
void ProjectWriter::WriteDocuments()
{
    m_xml.AddElement(QStringLiteral("DOCUMENTS"));
    m_xml.EnterElement();
    const QString folder = QDir(m_root).filePath(QStringLiteral("Documents"));
    if (!EnsureFolder(folder))
        Problem(&m_problems, folder, QString());
    QList<qint32> groups;
    m_db.GetAllKeys(ObjectKind::DocumentGroups, groups);
    // Group 0 stands for documents without a group. Being first, they come directly under
    // DOCUMENTS, ahead of the DOCGROUP elements.
    groups.prepend(0);
    QList<qint32> documents;
    m_db.GetAllKeys(ObjectKind::Documents, documents);
    QHash<qint32, QList<qint32>> byGroup;
    for (const qint32 document : std::as_const(documents))
        byGroup[m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID)].append(document);
    for (const qint32 group : std::as_const(groups)) {
        if (group != 0) {
            m_xml.AddElement(QStringLiteral("DOCGROUP"));
            Attribute(m_xml, "id", group);
            Attribute(m_xml, "name", m_db.FormatRowDisplay(ObjectKind::DocumentGroups, group, false));
            m_xml.EnterElement();
        }
        for (const qint32 document : byGroup.value(group))
            WriteDocument(document, folder);
        // Must mirror the test above: for group 0 no element was entered.
        if (group != 0)
            m_xml.LeaveElement();
    }
    m_xml.LeaveElement();
}

// Writes the content file first and the element after it, because the file's final name is known
// only then and goes into the "path" attribute. The document's codings follow as children.
void ProjectWriter::WriteDocument(qint32 id, const QString& folder)
{
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Documents, id, row, true))
        return;
    QByteArray bytes = BlobOf(row, DocumentField::Text);
    if (bytes.isEmpty())
        return;   // a document without content has no element
    const QString name = TextOf(row, DocumentField::Name);
    const qint32 kind = IntOf(row, DocumentField::DocType);
    QString extension;
    switch (kind) {
    case DocumentKind::RichText: extension = QStringLiteral(".rtf"); break;
    case DocumentKind::Pdf: extension = QStringLiteral(".pdf"); break;
    case DocumentKind::Picture: extension = QStringLiteral(".jpg"); break;
    case DocumentKind::Table:
        // Uses the same option as the workbook exports: 1 is xlsx, any other value xls.
        extension = g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1 ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
        break;
    default: return;   // no kind of content file
    }
    QString file = UniqueFile(folder, name, extension);
    QString error;
    bool written = false;
    if (file.isEmpty()) {
        // Without a unique name no file is written, but the element still follows, with an empty
        // path.
        Problem(&m_problems, QDir(folder).filePath(name + extension), QString());
    } else if (!StripExternPrefix(&bytes).isEmpty()) {
        // A document kept outside the project is written as the file it names.
        QByteArray external;
        if (m_doc.GetDocumentContentBytes(id, external, &error))
            written = WriteWhole(file, external, error);
    } else if (kind == DocumentKind::Table) {
        // A table is stored in its own form, so it is loaded and exported as a workbook. The
        // export may choose another file name, and that one has to go into the "path" attribute.
        CTableData table;
        QString saved;
        written = table.LoadFromBytes(bytes) && table.ExportExcel(name, file, &saved, &error);
        if (written && !saved.isEmpty())
            file = saved;
    } else {
        // Only rich text loses zero bytes at its end. In a PDF or a picture they may belong to the
        // content.
        written = WriteWhole(file, kind == DocumentKind::RichText ? RichTextFileBytes(bytes) : bytes, error);
    }
    bytes = QByteArray();
    // An empty file name was already reported above, so it is not reported twice.
    if (!file.isEmpty() && !written)
        Problem(&m_problems, file, error);

    m_xml.AddElement(QStringLiteral("DOCUMENT"));
    Attribute(m_xml, "id", id);
    Attribute(m_xml, "name", name);
    Attribute(m_xml, "type", kind);
    // "color" comes from the field called Type, while "type" above is the kind of document.
    Attribute(m_xml, "color", IntOf(row, DocumentField::Type));
    Attribute(m_xml, "author", TextOf(row, DocumentField::Author));
    Attribute(m_xml, "date", StampOf(row, DocumentField::Date));
    Attribute(m_xml, "path", file.isEmpty() ? QString() : RelativePath(m_root, file));
    const QList<qint32> codings = m_index.codingsByDocument.value(id);
    // The element has not been entered yet, so this return leaves nothing open.
    if (codings.isEmpty())
        return;
    m_xml.EnterElement();
    m_xml.AddElement(QStringLiteral("CODINGS"));
    m_xml.EnterElement();
    for (const qint32 coding : codings) {
        RowBuffer c;
        if (!m_db.ReadRow(ObjectKind::Codings, coding, c, false))
            continue;
        m_xml.AddElement(QStringLiteral("CODING"));
        CodingAttributes(m_xml, coding, c, "code_id", CodingField::Code);
    }
    // Leaves CODINGS, then DOCUMENT.
    m_xml.LeaveElement();
    m_xml.LeaveElement();
}

// Writes the children of `parent` and calls itself for each of them, so the XML nests like the
// code tree. A code without children gets an empty list, which ends the descent.
void ProjectWriter::WriteCodes(qint32 parent, int depth)
{
    // A damaged tree that loops ends at a depth no real tree reaches.
    if (depth > 256)
        return;
    for (const qint32 code : m_index.codesByParent.value(parent)) {
        RowBuffer row;
        // Skips a code that is its own parent; longer loops are ended by the depth limit above.
        if (code == parent || !m_db.ReadRow(ObjectKind::Codes, code, row, false))
            continue;
        m_xml.AddElement(QStringLiteral("CODE"));
        Attribute(m_xml, "id", code);
        Attribute(m_xml, "name", TextOf(row, CodeField::Name));
        Attribute(m_xml, "color", IntOf(row, CodeField::Type));
        Attribute(m_xml, "author", TextOf(row, CodeField::Author));
        Attribute(m_xml, "date", StampOf(row, CodeField::Date));
        // Entered for codes without children too, which keeps the LeaveElement below balanced
        // without a test.
        m_xml.EnterElement();
        WriteCodes(code, depth + 1);
        m_xml.LeaveElement();
    }
}

void ProjectWriter::WriteMemos()
{
    QList<qint32> memos;
    m_db.GetAllKeys(ObjectKind::Memos, memos);
    // A project without memos gets neither a Memos folder nor a MEMOS element.
    if (memos.isEmpty())
        return;
    const QString folder = QDir(m_root).filePath(QStringLiteral("Memos"));
    if (!EnsureFolder(folder))
        Problem(&m_problems, folder, QString());
    m_xml.AddElement(QStringLiteral("MEMOS"));
    m_xml.EnterElement();
    for (const qint32 memo : std::as_const(memos)) {
        RowBuffer row;
        if (!m_db.ReadRow(ObjectKind::Memos, memo, row, true))
            continue;
        const QString title = TextOf(row, MemoField::Title);
        const qint32 source = IntOf(row, MemoField::Source);
        m_xml.AddElement(QStringLiteral("MEMO"));
        Attribute(m_xml, "id", memo);
        Attribute(m_xml, "title", title);
        Attribute(m_xml, "type", IntOf(row, MemoField::Type));
        Attribute(m_xml, "author", TextOf(row, MemoField::Author));
        Attribute(m_xml, "date", StampOf(row, MemoField::Date));
        Attribute(m_xml, "ref_type", source);
        // Only a memo at a place in a document also carries a page and a position; the others name
        // just the object they belong to.
        switch (source) {
        case kSourceDocumentPosition:
            Attribute(m_xml, "ref_id", IntOf(row, MemoField::Document));
            Attribute(m_xml, "page", IntOf(row, MemoField::Page));
            Attribute(m_xml, "pos", IntOf(row, MemoField::Pos));
            break;
        case kSourceDocument: Attribute(m_xml, "ref_id", IntOf(row, MemoField::Document)); break;
        case kSourceGroup: Attribute(m_xml, "ref_id", IntOf(row, MemoField::GroupID)); break;
        case kSourceCode: Attribute(m_xml, "ref_id", IntOf(row, MemoField::Code)); break;
        case kSourceSet: Attribute(m_xml, "ref_id", IntOf(row, MemoField::SetID)); break;
        default: break;
        }
        const QByteArray text = BlobOf(row, MemoField::Text);
        // A memo without text has no "path" attribute at all, whereas a document without a file
        // gets an empty one.
        if (!text.isEmpty()) {
            // Two memos of one title get two files, as documents do.
            const QString file = UniqueFile(folder, title, QStringLiteral(".rtf"));
            QString error;
            if (file.isEmpty())
                Problem(&m_problems, QDir(folder).filePath(title + QStringLiteral(".rtf")), QString());
            else if (!WriteWhole(file, RichTextFileBytes(text), error))
                Problem(&m_problems, file, error);
            Attribute(m_xml, "path", file.isEmpty() ? QString() : RelativePath(m_root, file));
        }
        // The field holds code keys packed as four bytes each, lowest byte first.
        const QByteArray codes = BlobOf(row, MemoField::Codewords);
        if (codes.size() >= 4) {
            m_xml.EnterElement();
            m_xml.AddElement(QStringLiteral("CODEREFS"));
            m_xml.EnterElement();
            // Left-over bytes at the end are ignored: 10 bytes give two references.
            for (qsizetype at = 0; at + 4 <= codes.size(); at += 4) {
                const auto* bytes = reinterpret_cast<const uchar*>(codes.constData() + at);
                m_xml.AddElement(QStringLiteral("CODEREF"));
                // Built byte by byte, so the result doesn't depend on the machine's byte order;
                // the bytes 44, 1, 0, 0 give 44 + 256 = 300. Widening to unsigned first keeps the
                // shift by 24 from overflowing a signed int.
                Attribute(m_xml, "code_id", qint32(quint32(bytes[0]) | quint32(bytes[1]) << 8
                                                  | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24));
            }
            // Leaves CODEREFS, then MEMO. A memo without codes was never entered, so both calls
            // belong inside this block.
            m_xml.LeaveElement();
            m_xml.LeaveElement();
        }
    }
    m_xml.LeaveElement();
}

// ---------------------------------------------------------------- the report

class ReportWriter {
public:
    // Turns the document list into a set, since it is asked once for each coding, and makes one
    // hidden rich edit for all text codings. As in ProjectWriter, m_db has to be declared before
    // m_index.
    ReportWriter(CKorDoc& doc, CXmlDoc& xml, const QList<qint32>& documents, const QString& imageFolder,
                 QStringList* problems)
        : m_doc(doc), m_db(StoreAccess::Writable(doc)), m_xml(xml), m_documents(documents.cbegin(), documents.cend()),
          m_imageFolder(imageFolder), m_problems(problems), m_index(m_db), m_edit(CreateHiddenRichEdit())
    {
    }

    void WriteCodes(const QList<qint32>& codes, int depth = 0);

private:
    QString CodingData(RowBuffer& row, qint32 coding);

    CKorDoc& m_doc;
    TopicDatabase& m_db;
    CXmlDoc& m_xml;
    QSet<qint32> m_documents;
    QString m_imageFolder;
    QStringList* m_problems;
    ProjectIndex m_index;
    std::unique_ptr<CRichEditCtrlEx> m_edit;
    // Set at the first failure to make the picture folder, so it is reported once and not again
    // for each picture coding.
    bool m_imageFolderFailed = false;
};

// Gives the content of a CODING element: the plain text of a text coding, or the relative path of
// a picture file written here for any other. An empty string means there was nothing to give or it
// failed. The row must have been read with its stored text.
QString ReportWriter::CodingData(RowBuffer& row, qint32 coding)
{
    if (IntOf(row, CodingField::IsText) != 0) {
        const QByteArray rtf = BlobOf(row, CodingField::Text);
        if (rtf.isEmpty() || !m_edit)
            return QString();
        m_edit->StreamInRtf(&rtf, false);
        QString text;
        // The size passed leaves room for one character more than the text, at two bytes each: 10
        // characters give (10 + 1) * 2 = 22.
        m_edit->GetText(&text, (m_edit->GetTextLength() + 1) * 2);
        return text;
    }
    if (m_imageFolderFailed)
        return QString();
    // Made only when the first picture coding comes up, so a report on texts alone has no picture
    // folder.
    if (!EnsureFolder(m_imageFolder)) {
        m_imageFolderFailed = true;
        Problem(m_problems, m_imageFolder, QString());
        return QString();
    }
    CodingRecord record;
    record.CopyFrom(row, true);
    int maxHeight = 0;
    int maxWidth = 600;
    // SaveCodingImage is given no path; the picture is picked up from this temporary file, so its
    // name must match the one that call writes to.
    const QString temporary = TemporaryPictureFile();
    if (!m_doc.SaveCodingImage(record, maxHeight, maxWidth, true))
        return QString();
    // The key makes the name unique without a search: coding 42 becomes "000000042.jpg".
    const QString name = QStringLiteral("%1.jpg").arg(coding, 9, 10, QLatin1Char('0'));
    const QString target = QDir(m_imageFolder).filePath(name);
    QFile picture(temporary);
    QString error;
    const bool copied = picture.open(QIODevice::ReadOnly) && WriteWhole(target, picture.readAll(), error);
    picture.close();
    // Removed whether or not the copy worked, so that no earlier picture is left for the next
    // coding.
    QFile::remove(temporary);
    if (!copied) {
        // When the temporary file could not be opened, WriteWhole never ran and `error` is empty;
        // the reason then comes from the picture file.
        Problem(m_problems, target, error.isEmpty() ? picture.errorString() : error);
        return QString();
    }
    // The prefix is fixed, so the image folder passed in has to be called "Img" and lie beside the
    // XML file for these paths to hold.
    return QStringLiteral("./Img/") + name;
}

// Writes the given codes and everything below them, so the list needs only the topmost codes. A
// code listed together with one of its ancestors comes out twice.
void ReportWriter::WriteCodes(const QList<qint32>& codes, int depth)
{
    if (depth > 256)
        return;
    for (const qint32 code : codes) {
        RowBuffer row;
        if (!m_db.ReadRow(ObjectKind::Codes, code, row, false))
            continue;
        const QList<qint32> codings = m_index.codingsByCode.value(code);
        m_xml.AddElement(QStringLiteral("CODE"));
        Attribute(m_xml, "id", code);
        Attribute(m_xml, "name", m_doc.GetCodeAlias(code));
        Attribute(m_xml, "color", IntOf(row, CodeField::Type));
        Attribute(m_xml, "author", TextOf(row, CodeField::Author));
        Attribute(m_xml, "date", StampOf(row, CodeField::Date));
        // Counts the code's codings in all documents, not just in the report's: with 5 codings, 2
        // of them in listed documents, it says 5 and two CODING elements follow.
        Attribute(m_xml, "codings", qint32(codings.size()));
        m_xml.EnterElement();
        if (!codings.isEmpty()) {
            m_xml.AddElement(QStringLiteral("CODINGS"));
            m_xml.EnterElement();
            for (const qint32 coding : codings) {
                RowBuffer c;
                // The document is tested first, so that codings outside the report are not read
                // with their texts and pictures.
                if (!m_documents.contains(m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document))
                    || !m_db.ReadRow(ObjectKind::Codings, coding, c, true))
                    continue;
                m_xml.AddElement(QStringLiteral("CODING"), CodingData(c, coding));
                CodingAttributes(m_xml, coding, c, "doc_id", CodingField::Document);
            }
            m_xml.LeaveElement();
        }
        QList<qint32> subcodes = m_index.codesByParent.value(code);
        // Removes a code that is its own parent, so the call below doesn't descend into it again.
        subcodes.removeAll(code);
        WriteCodes(subcodes, depth + 1);
        m_xml.LeaveElement();
    }
}

}  // namespace

namespace ProjectXml {

Outcome ExportProject(CKorDoc& doc, const QString& folder)
{
    Outcome outcome;
    CXmlDoc xml;
    if (!Begin(doc, QDir(folder).filePath(doc.GetProjectName()), outcome, xml))
        return outcome;
    // Created only after Begin, because the paths depend on the final folder name and the index
    // reads the whole store.
    ProjectWriter writer(doc, xml, outcome.folder, outcome.problems);
    writer.WriteDocuments();
    xml.AddElement(QStringLiteral("CODESYSTEM"));
    xml.EnterElement();
    writer.WriteCodeTree(0);
    xml.LeaveElement();
    writer.WriteMemos();
    // Leaves the root that Begin entered; Finish then closes the file.
    xml.LeaveElement();
    Finish(xml, outcome);
    return outcome;
}

// Adds the codes below `parent` at the current position of the caller's XML, which the caller has
// opened and will close.
void WriteCodeTree(CKorDoc& doc, CXmlDoc& xml, qint32 parent)
{
    // Only there because the constructor needs a list: writing codes creates no files and reports
    // nothing.
    QStringList problems;
    ProjectWriter(doc, xml, QString(), problems).WriteCodeTree(parent);
}

void WriteReportCodes(CKorDoc& doc, CXmlDoc& xml, const QList<qint32>& codes, const QList<qint32>& documents,
                      const QString& imageFolder, QStringList* problems)
{
    ReportWriter(doc, xml, documents, imageFolder, problems).WriteCodes(codes);
}

// Writes the report's texts, its documents in the order given, then the codes with their codings.
// Like ExportProject it returns early when Begin fails, with the reason among the problems.
Outcome ExportReport(CKorDoc& doc, const QString& baseFolder, const QList<qint32>& codes,
                     const QList<qint32>& documents)
{
    Outcome outcome;
    CXmlDoc xml;
    if (!Begin(doc, QDir(baseFolder).filePath(QStringLiteral("Report_") + doc.GetProjectName()), outcome, xml))
        return outcome;
    xml.AddElement(QStringLiteral("STRINGS"));
    xml.EnterElement();
    // The last id is included. Ids without a text are skipped, so a reader has to go by the "id"
    // attribute and not by position.
    for (int id = kFirstReportString; id <= kLastReportString; ++id) {
        const QString text = LoadString(id);
        if (text.isEmpty())
            continue;
        xml.AddElement(QStringLiteral("STRING"), text);
        Attribute(xml, "id", id);
    }
    xml.LeaveElement();
    const TopicDatabase& db = doc.GetDatabase();
    xml.AddElement(QStringLiteral("DOCUMENTS"));
    xml.EnterElement();
    for (const qint32 document : documents) {
        RowBuffer row;
        if (!db.ReadRow(ObjectKind::Documents, document, row, false))
            continue;
        xml.AddElement(QStringLiteral("DOCUMENT"));
        Attribute(xml, "id", document);
        Attribute(xml, "name", db.FormatRowDisplay(ObjectKind::Documents, document, true));
        Attribute(xml, "type", IntOf(row, DocumentField::DocType));
        Attribute(xml, "color", IntOf(row, DocumentField::Type));
        Attribute(xml, "author", TextOf(row, DocumentField::Author));
        Attribute(xml, "date", StampOf(row, DocumentField::Date));
    }
    xml.LeaveElement();
    xml.AddElement(QStringLiteral("CODESYSTEM"));
    xml.EnterElement();
    // The same document list filters the codings, so the "doc_id" of a coding names a document
    // chosen for this report.
    WriteReportCodes(doc, xml, codes, documents, QDir(outcome.folder).filePath(QStringLiteral("Img")),
                     &outcome.problems);
    // Leaves CODESYSTEM, then the root.
    xml.LeaveElement();
    xml.LeaveElement();
    Finish(xml, outcome);
    return outcome;
}

}  // namespace ProjectXml
