/*
 * Turns an exported XML project into codes, code sets, documents, document sets, codings and memos
 * of the open project. The constructor does the whole job: it reads the file into a Tree of
 * elements, runs Import inside one transaction, and commits or rolls back before it tells the user
 * the outcome. The steps of Import depend on their order, because they pass results on through
 * maps from the file's ids to the new rows: codes come before the code families and links that
 * name them, data sources before documents, and quotations before the memos placed at them.
 * Entries that lack an id or refer to something not imported are passed over, while a failed write
 * makes the step return false and ends the import.
 */
#include "exchange/xmlprojectimport.h"

#include "document/activation.h"
#include "document/codingrecord.h"
#include "document/documentfileimport.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/storeaccess.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/codings.h"
#include "exchange/importtexts.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "foundation/xmldoc.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <vector>

using namespace rowfields;

namespace xmlproject {

/// The elements of the file: tag, attributes, own character data and
/// children, in document order. Element 0 is the root.
struct Node {
    QString tag;
    QXmlStreamAttributes attributes;
    QString text;
    QList<int> children;
};

// Elements refer to each other by index into nodes, so the links hold while the vector grows. An
// index of -1 stands for a missing element: Child, Find and Children accept it, but Attribute, Tag
// and AllText need a real one.
struct Tree {
    std::vector<Node> nodes;

    /// The first child element of that name; -1 when none.
    int Child(int element, QLatin1String tag) const
    {
        if (element < 0)
            return -1;
        for (const int child : nodes[size_t(element)].children)
            if (nodes[size_t(child)].tag == tag)
                return child;
        return -1;
    }
    /// The element at the path of child names below element; -1 when none.
    int Find(int element, std::initializer_list<const char*> path) const
    {
        // A name that is not found turns element into -1, and Child hands that on, so the
        // remaining names need no test of their own.
        for (const char* tag : path)
            element = Child(element, QLatin1String(tag));
        return element;
    }
    const QList<int>& Children(int element) const
    {
        // The result is a reference, so the empty list has to outlive the call. Loops over the
        // children of a missing element simply run zero times.
        static const QList<int> none;
        return element < 0 ? none : nodes[size_t(element)].children;
    }
    QString Attribute(int element, QLatin1String name) const
    {
        return nodes[size_t(element)].attributes.value(name).toString();
    }
    const QString& Tag(int element) const { return nodes[size_t(element)].tag; }
    /// The character data of the element and everything inside it.
    /// Elements nest as deep as the file says: walked with a stack of our
    /// own, in document order.
    QString AllText(int element) const
    {
        QString text;
        std::vector<int> pending{element};
        while (!pending.empty()) {
            const Node& node = nodes[size_t(pending.back())];
            pending.pop_back();
            text += node.text;
            // The stack gives back the last entry first. Children 1, 2, 3 are pushed as 3, 2, 1,
            // so that 1 is taken next, with all it contains, before 2.
            for (auto child = node.children.crbegin(); child != node.children.crend(); ++child)
                pending.push_back(*child);
        }
        return text;
    }
};

namespace {

constexpr int kAuthorLength = 63;
constexpr qsizetype kDateLength = 19;

// Takes digits of either case; -1 marks a character that is no hex digit, which ParseColor uses to
// refuse the whole text.
int HexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool ReadNumber(QStringView text, qsizetype at, qsizetype length, int& value)
{
    bool ok = false;
    value = text.mid(at, length).toInt(&ok);
    return ok;
}

}  // namespace

// Expects exactly six hex digits and packs the first pair into the lowest byte: "FF8000" gives 255
// + 128 * 256 + 0 * 65536 = 33023. Any other text gives 0, which cannot be told from "000000".
qint32 ParseColor(const QString& text)
{
    if (text.size() != 6)
        return 0;
    qint32 channels[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int high = HexValue(text.at(2 * i));
        const int low = HexValue(text.at(2 * i + 1));
        if (high < 0 || low < 0)
            return 0;
        channels[i] = high * 16 + low;
    }
    return channels[0] + channels[1] * 256 + channels[2] * 65536;
}

// Reads by fixed columns, as in "2004-03-15T10:20:30": year at 0, month at 5, day at 8, hour at
// 11, minute at 14, second at 17. The separators between them are not compared. On failure date
// keeps its value, and ValuesOf then puts in the current time.
bool ParseDate(const QString& text, OleDate& date)
{
    if (text.size() != kDateLength)
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadNumber(text, 0, 4, year) || !ReadNumber(text, 5, 2, month) || !ReadNumber(text, 8, 2, day) ||
        !ReadNumber(text, 11, 2, hour) || !ReadNumber(text, 14, 2, minute) || !ReadNumber(text, 17, 2, second))
        return false;
    // The numbers may read well and still name no real day or time, such as 30 February or hour
    // 25.
    const QDate calendar(year, month, day);
    const QTime time(hour, minute, second);
    if (!calendar.isValid() || !time.isValid())
        return false;
    date = OleDate{OleDaysFromDateTime(calendar, time), DateStatus::Valid};
    return true;
}

// Splits "3@2,6@2!" into a = 3, b = 2, c = 6, d = 2; what follows the "!" is ignored. The outputs
// may be partly written when the result is false, so callers must not use them then.
bool ParseLocation(const QString& text, qint32& a, qint32& b, qint32& c, qint32& d)
{
    // a@b,c@d!
    const qsizetype at1 = text.indexOf(u'@');
    const qsizetype comma = text.indexOf(u',', at1 + 1);
    const qsizetype at2 = text.indexOf(u'@', comma + 1);
    const qsizetype bang = text.indexOf(u'!', at2 + 1);
    // A missing mark makes the next search start again at 0 and perhaps find something, so all
    // four positions are tested and not just the last.
    if (at1 < 0 || comma < 0 || at2 < 0 || bang < 0)
        return false;
    bool ok[4] = {};
    a = text.left(at1).toInt(&ok[0]);
    b = text.mid(at1 + 1, comma - at1 - 1).toInt(&ok[1]);
    c = text.mid(comma + 1, at2 - comma - 1).toInt(&ok[2]);
    d = text.mid(at2 + 1, bang - at2 - 1).toInt(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

}  // namespace xmlproject

using namespace xmlproject;

namespace {

/// Colours up to this value read as palette indexes.
constexpr qint32 kLastPaletteIndex = 10;
constexpr int kPreviewLength = 63;
constexpr int kNameLength = 63;

/// The start of paragraph n (from 1) in a GetParagraphBounds map; -1
/// outside it.
qint32 ParagraphStart(const ParagraphMap& bounds, qint32 paragraph)
{
    // Each paragraph takes two entries, its start being the first of them: paragraph 3 starts at
    // bounds[4]. Paragraph 0 and negative numbers give a negative pair and so -1.
    const qsizetype pair = qsizetype(paragraph) - 1;
    return pair >= 0 && 2 * pair + 1 < bounds.size() ? bounds[2 * pair] : -1;
}

}  // namespace

// Runs the complete import; afterwards m_succeeded and m_error hold the outcome. The folder is
// made absolute and cleaned here because SourcePath compares file paths with it as a prefix.
CXmlProjectImport::CXmlProjectImport(CKorDoc& doc, const QString& path, const QString& folder)
    : m_doc(doc), m_path(path), m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
    // Read once, so that all codings of one import carry the same weight.
    m_weight = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    ShowWaitWindow(LoadString(ImportsText::XmlImportWaiting));
    if (Read()) {
        QString reason;
        // Windows hear nothing of the import; once it is in the file they
        // start afresh. After a rollback the colour filters follow the rows.
        CKorDoc::Transaction transaction(m_doc, CKorDoc::Transaction::Undo::RowsAndLists);
        // The order of the conditions matters: nothing is imported without an active transaction,
        // and the commit is tried only when every step has succeeded. A failed commit counts as a
        // failed import and takes the rollback below.
        m_succeeded = transaction.IsActive() && Import(reason) && transaction.CommitAndRestartWindows(true);
        if (!m_succeeded) {
            transaction.Rollback();
            if (reason.isEmpty())
                reason = LoadString(ImportsText::WriteFailed);
            m_error = LoadString(ImportsText::XmlNotWritten).arg(m_path, reason);
            ShowMessage(m_error, MessageKind::Error);
        }
    } else {
        ShowMessage(m_error, MessageKind::Error);
    }
    CloseWaitWindow();
    if (!m_succeeded)
        return;
    // Data sources outside the folder do not fail the import. They are listed under the closing
    // message, which then appears as a warning.
    QString message = LoadString(ImportsText::XmlImportDone);
    if (!m_outside.isEmpty())
        message += QStringLiteral("\n\n%1\n%2").arg(LoadString(ImportsText::XmlOutsideFolder).arg(m_folder),
                                                     m_outside.join(u'\n'));
    ShowMessage(message, m_outside.isEmpty() ? MessageKind::Information : MessageKind::Warning);
}

// Defined here because deleting the tree held in the unique_ptr needs the complete Tree type,
// which this source file defines.
CXmlProjectImport::~CXmlProjectImport() = default;

// Gives result a tree only on success; otherwise error says why and result is left alone.
// CheckFile and Read both come through here, so a file that passes the check is judged by the same
// rules when it is imported.
bool CXmlProjectImport::ReadTree(const QString& path, std::unique_ptr<Tree>& result, QString& error)
{
    QString text;
    QString log;
    if (!CXmlDoc::ReadTextFile(path, text, &log)) {
        error = LoadString(ImportsText::XmlNotWritten).arg(path, LoadString(ImportText::CannotRead));
        return false;
    }
    auto tree = std::make_unique<Tree>();
    QXmlStreamReader reader(text);
    // The path from the root to the element being read, as indexes. Its last entry is the parent
    // of the next start tag and the owner of the next characters.
    QList<int> open;
    for (int token = 0; !reader.atEnd(); ++token) {
        // A shown wait window goes on painting while a large file is read.
        if (token % 1024 == 0)
            KeepWaitWindowPainted();
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const int index = int(tree->nodes.size());
            if (open.isEmpty() && index > 0)
                break;  // a second root is reported by the reader
            // The new element gets the index taken above. Its parent is looked up by index only
            // after this call, since push_back may move the nodes and leave a reference dangling.
            tree->nodes.push_back({reader.name().toString(), reader.attributes(), {}, {}});
            if (!open.isEmpty())
                tree->nodes[size_t(open.last())].children.append(index);
            open.append(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Runs of white space alone are the file's indentation and would otherwise end up in
            // comments. Text can arrive in several pieces, so it is appended.
            if (!open.isEmpty() && !reader.isWhitespace())
                tree->nodes[size_t(open.last())].text += reader.text();
            break;
        default:
            break;
        }
    }
    // The loop also ends when the reader meets an error, leaving a partial tree, so this test must
    // come before the tree is used.
    if (reader.hasError()) {
        error = LoadString(ImportsText::XmlNotWellFormed)
                    .arg(path, QString::number(reader.lineNumber()), QString::number(reader.columnNumber()),
                         reader.errorString());
        return false;
    }
    // Well-formed XML of some other kind stops here: only a root named "storedHU" is accepted.
    if (tree->nodes.empty() || tree->nodes.front().tag != u"storedHU") {
        error = LoadString(ImportsText::XmlNotExported).arg(path);
        return false;
    }
    result = std::move(tree);
    return true;
}

// Does the full reading and throws the tree away, so the answer costs as much time as reading the
// file for an import.
bool CXmlProjectImport::CheckFile(const QString& path, QString& error)
{
    std::unique_ptr<Tree> tree;
    return ReadTree(path, tree, error);
}

bool CXmlProjectImport::Read()
{
    return ReadTree(m_path, m_tree, m_error);
}

void CXmlProjectImport::Pump()
{
    if (IWaitWindow* window = GetWaitWindow())
        window->Pump();
}

// A missing attribute reads as an empty string, so callers test id to pass over elements nothing
// could refer to. A date that is missing or malformed becomes the current time, and such a colour
// becomes 0.
ElementValues CXmlProjectImport::ValuesOf(int element) const
{
    ElementValues values;
    values.id = m_tree->Attribute(element, QLatin1String("id"));
    values.name = m_tree->Attribute(element, QLatin1String("name"));
    values.author = CutToUnits(m_tree->Attribute(element, QLatin1String("au")), kAuthorLength);
    values.location = m_tree->Attribute(element, QLatin1String("loc"));
    values.mime = m_tree->Attribute(element, QLatin1String("mime"));
    if (!ParseDate(m_tree->Attribute(element, QLatin1String("cDate")), values.date))
        values.date = DateTimeNow();
    values.color = ParseColor(m_tree->Attribute(element, QLatin1String("color")));
    return values;
}

// False means there is no comment element, and comment is then untouched. True with an empty text
// is possible, and the callers still make a memo for it.
bool CXmlProjectImport::CommentOf(int element, QString& comment) const
{
    const int node = m_tree->Child(element, QLatin1String("comment"));
    if (node < 0)
        return false;
    comment.clear();
    // Each child element becomes one paragraph closed by a carriage return: children "One" and
    // "Two" give "One\rTwo\r".
    for (const int child : m_tree->Children(node))
        comment += m_tree->AllText(child) + u'\r';
    if (m_tree->Children(node).isEmpty())
        comment = m_tree->AllText(node);
    return true;
}

bool CXmlProjectImport::Import(QString& reason)
{
    // Needed before the first step already, because the comments of codes are written through
    // FillMemo, which uses this control.
    m_memoEdit = CreateHiddenRichEdit();
    const int root = 0;
    if (!ImportCodes(root))
        return false;
    Pump();
    if (!ImportCodeFamilies(root))
        return false;
    // Has to stand between the codes, whose map it looks up, and the documents, whose quotations
    // ask for their links.
    ReadLinks(root);
    if (!ImportDataSources(root))
        return false;
    Pump();
    if (!ImportDocuments(root) || !ImportDocumentFamilies(root) || !ImportMemos(root))
        return false;
    reason.clear();
    return true;
}

bool CXmlProjectImport::ImportCodes(int root)
{
    TopicDatabase& db = StoreAccess::Writable(m_doc);
    for (const int element : m_tree->Children(m_tree->Find(root, {"codes"}))) {
        if (m_tree->Tag(element) != u"code")
            continue;
        KeepWaitWindowPainted();
        const ElementValues values = ValuesOf(element);
        if (values.id.isEmpty())
            continue;
        // Behind the codes there, in the file's order.
        const qint32 code = m_doc.AddCodeByPath(0, values.name, true, nullptr, 0, nullptr, nullptr, 0, -1);
        if (!code) {
            // A name of empty parts names no code; anything else is a write.
            if (QStringView(values.name).trimmed().isEmpty() || values.name.contains(QStringLiteral("\\\\")))
                continue;
            return false;
        }
        // Families and links name a code by this file id. Should an id occur twice, the later code
        // takes its place in the map.
        m_codes.insert(values.id, code);
        RowBuffer row;
        FieldValue date;
        // Small values would read as palette indexes.
        const qint32 color = values.color <= kLastPaletteIndex ? kLastPaletteIndex + 1 : values.color;
        // A missing or unreadable colour arrives as 0 and is therefore written as 11, the first
        // value above the palette indexes. The commit stands last in the chain, so a field that
        // cannot be set keeps the row from being written.
        if (!db.ReadRow(ObjectKind::Codes, code, row, false) || !SetInt(row, CodeField::Type, color) ||
            !SetText(row, CodeField::Author, values.author) || !row.GetFieldValue(CodeField::Date, date) ||
            !date.SetDate(values.date) || !row.Commit(RowBuffer::FieldsOnly))
            return false;
        QString comment;
        if (CommentOf(element, comment)) {
            bool created = false;
            const qint32 memo = m_doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, code, created, true);
            if (!memo || !FillMemo(memo, values, comment))
                return false;
        }
    }
    return true;
}

// Shared by code and document families, which differ in the list and tag names, the id map and the
// two callbacks. The activation of the project serves as the carrier: activate marks the members
// one by one, then newSet makes a set of that name from them.
bool CXmlProjectImport::ImportFamilies(int root, const char* list, QStringView tag,
                                       const QHash<QString, qint32>& members,
                                       const std::function<void(qint32)>& activate,
                                       const std::function<bool(const QString&)>& newSet)
{
    // A family becomes a set of what is activated: its members alone.
    for (const int element : m_tree->Children(m_tree->Find(root, {"families", list}))) {
        if (m_tree->Tag(element) != tag)
            continue;
        const ElementValues values = ValuesOf(element);
        if (values.id.isEmpty())
            continue;
        for (const int item : m_tree->Children(element)) {
            if (m_tree->Tag(item) != u"item")
                continue;
            // An id that was not imported gives 0 and is left out; the set is made from the
            // remaining members.
            if (const qint32 member = members.value(m_tree->Attribute(item, QLatin1String("id"))))
                activate(member);
        }
        const bool made = newSet(values.name);
        // Clears the activation before the result is looked at, so the members do not run over
        // into the next family and do not stay active after a failure either.
        m_doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes | DeactivationOption::Notify);
        if (!made)
            return false;
    }
    return true;
}

bool CXmlProjectImport::ImportCodeFamilies(int root)
{
    return ImportFamilies(
        root, "codeFamilies", u"codeFamily", m_codes,
        [this](qint32 code) { m_doc.GetActivation().SetCodeActivation(code, true, ActivationOption::None); },
        [this](const QString& name) { return m_doc.NewCodeSet(name); });
}

// Fills two maps: from a quotation id to the codes linked with it, and from a memo id to the
// quotation ids it belongs to. Their keys are lowered here, and ImportQuotations and ImportMemos
// lower the ids they look up, so a difference in case does not break a link.
void CXmlProjectImport::ReadLinks(int root)
{
    const int links = m_tree->Find(root, {"links", "objectSegmentLinks"});
    for (const int link : m_tree->Children(m_tree->Child(links, QLatin1String("codings")))) {
        if (m_tree->Tag(link) != u"iLink")
            continue;
        // Links to codes that were not imported are dropped here, so the lists hold only real code
        // rows.
        if (const qint32 code = m_codes.value(m_tree->Attribute(link, QLatin1String("obj"))))
            m_codingLinks[m_tree->Attribute(link, QLatin1String("qRef")).toLower()].append(code);
    }
    for (const int link : m_tree->Children(m_tree->Child(links, QLatin1String("memoings")))) {
        if (m_tree->Tag(link) != u"iLink")
            continue;
        m_memoLinks[m_tree->Attribute(link, QLatin1String("obj")).toLower()].append(m_tree->Attribute(link, QLatin1String("qRef")));
    }
}

// Answers the path of a data source, or an empty string when it lies outside the project folder.
// With the folder "/data/proj", "<HUPATH>\texts\a.rtf" becomes "/data/proj/texts/a.rtf", while
// "..\b.rtf" becomes "/data/b.rtf" and is refused.
QString CXmlProjectImport::SourcePath(const QString& location) const
{
    QString path = location;
    path.replace(QStringLiteral("<HUPATH>"), m_folder);
    path.replace(u'\\', u'/');
    path = QDir::cleanPath(QDir(m_folder).absoluteFilePath(path));
    // A link may lead out of the folder as well as "..".
    const QFileInfo info(path);
    // The canonical path is empty for a file that does not exist, so the cleaned path stands in
    // for it.
    const QString resolved = info.exists() ? info.canonicalFilePath() : path;
    const QString folder = QFileInfo(m_folder).canonicalFilePath().isEmpty()
                               ? m_folder
                               : QFileInfo(m_folder).canonicalFilePath();
    // The slash is part of the comparison: without it "/data/proj2/a.rtf" would count as lying in
    // "/data/proj".
    if (m_folder.isEmpty() || !resolved.startsWith(folder + u'/'))
        return {};
    return resolved;
}

// Imports the rich text files and records which document each source id became. paths and ids run
// in parallel, as do readable and readableIds, because the answer of the file import is matched to
// the ids by position alone.
bool CXmlProjectImport::ImportDataSources(int root)
{
    QStringList paths;
    QStringList ids;
    for (const int element : m_tree->Children(m_tree->Find(root, {"dataSources"}))) {
        const ElementValues values = ValuesOf(element);
        if (values.id.isEmpty() || values.mime.compare(QLatin1String("text/rtf"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = SourcePath(values.location);
        if (path.isEmpty()) {
            m_outside.append(values.location);
            continue;
        }
        paths.append(path);
        ids.append(values.id);
    }
    // A project without usable sources is no failure: its codes, code sets and memos are still
    // imported.
    if (paths.isEmpty())
        return true;
    // The file import drops what it cannot take; only the files it takes
    // keep their places in its answer.
    QStringList readable;
    QStringList readableIds;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (QFileInfo(paths[i]).isFile() && DocumentFileImport::IsAcceptedPath(paths[i])) {
            readable.append(paths[i]);
            readableIds.append(ids[i]);
        }
    if (readable.isEmpty())
        return true;
    QList<qint32> documents;
    DocumentFileImport(m_doc).Run(0, &readable, &documents, true);
    for (qsizetype i = 0; i < readableIds.size() && i < documents.size(); ++i)
        if (documents[i])
            m_sourceDocuments.insert(readableIds[i], documents[i]);
    // The file import writes all its documents or none, and says why a
    // file was left out; with none the project's texts are missing, so
    // nothing of it is kept.
    return !m_sourceDocuments.isEmpty();
}

bool CXmlProjectImport::ImportDocuments(int root)
{
    TopicDatabase& db = StoreAccess::Writable(m_doc);
    // One control serves all documents in turn. It holds the text of the current one while
    // ImportQuotations measures positions in it.
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    const QList<int>& elements = m_tree->Children(m_tree->Find(root, {"primDocs"}));
    const QString progress = LoadString(ImportsText::XmlDocumentsProgress);
    int done = 0;
    for (const int element : elements) {
        SetWaitText(progress.arg(++done).arg(elements.size()));
        const ElementValues values = ValuesOf(element);
        // The location of a primary document is the id of its data source, not a path. It gives 0
        // when that source was not imported, and the document is then passed over with its
        // quotations.
        const qint32 document = values.id.isEmpty() ? 0 : m_sourceDocuments.value(values.location);
        if (!document)
            continue;
        {
            RowBuffer row;
            if (!db.ReadRow(ObjectKind::Documents, document, row, true))
                return false;
            FieldValue text;
            const QByteArray* rtf = IntOf(row, DocumentField::DocType) == DocumentKind::RichText &&
                                            row.GetFieldValue(DocumentField::Text, text)
                                        ? text.GetBlob()
                                        : nullptr;
            // The control must be emptied when there is no rich text, or the previous document's
            // text would stay in it and quotations would be measured against that. With a length
            // of 0 every quotation is refused.
            if (rtf && !rtf->isEmpty())
                edit->StreamInRtf(rtf, false);
            else
                edit->SetText(QStringLiteral(""));
            FieldValue date;
            // The text stays as it is: only the row's own fields are written.
            if (!row.GetFieldValue(DocumentField::Date, date) || !date.SetDate(values.date) ||
                !SetText(row, DocumentField::Author, values.author) ||
                (!values.name.trimmed().isEmpty() &&
                 !SetText(row, DocumentField::Name, CutToUnits(values.name.trimmed(), kNameLength))) ||
                !row.Commit(RowBuffer::FieldsOnly))
                return false;
        }
        m_doc.NotifyChanged(ObjectKind::Documents, document);
        // The document families find their members through this map, by the id of the primary
        // document and not of its source.
        m_documents.insert(values.id, document);
        for (const int child : m_tree->Children(element)) {
            if (m_tree->Tag(child) == u"comment") {
                QString comment;
                // The result needs no test, since the child being visited is itself a comment
                // element.
                CommentOf(element, comment);
                bool created = false;
                const qint32 memo = m_doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, document, created, true);
                if (!memo || !FillMemo(memo, values, comment))
                    return false;
            } else if (m_tree->Tag(child) == u"quotations") {
                if (!ImportQuotations(child, document, *edit))
                    return false;
            }
        }
        Pump();
    }
    return true;
}

// Expects edit to hold the text of this document. Places each quotation in it, writes one coding
// for each linked code, and adds a memo at its start when it has a comment.
bool CXmlProjectImport::ImportQuotations(int element, qint32 document, CRichEditCtrlEx& edit)
{
    const ParagraphMap bounds = GetParagraphBounds(edit);
    const ParagraphMap ranges = GetParagraphRanges(edit);
    const qint32 length = edit.GetTextLength();
    for (const int quotation : m_tree->Children(element)) {
        KeepWaitWindowPainted();
        const ElementValues values = ValuesOf(quotation);
        qint32 a = 0, b = 0, c = 0, d = 0;
        if (values.id.isEmpty() || !ParseLocation(values.location, a, b, c, d))
            continue;
        const qint32 startBase = ParagraphStart(bounds, b);
        const qint32 endBase = ParagraphStart(bounds, d);
        // The file counts characters from 1 within a paragraph. For "3@2,6@2!" with paragraph 2
        // starting at 40, start is 3 - 1 + 40 = 42. The sum is done in 64 bits because the numbers
        // come unchecked from the file and could overflow 32.
        const qint64 start = qint64(a) - 1 + qMax(startBase, 0);
        // The last character is included in the file but end lies behind it, hence the final 1: 6
        // - 1 + 40 + 1 = 46, a range of four characters. An unknown paragraph counts as starting
        // at 0.
        const qint64 end = qint64(c) - 1 + qMax(endBase, 0) + 1;
        // A range outside the text would point past it in every view.
        if (start < 0 || end > length || end <= start)
            continue;
        Quotation place;
        place.document = document;
        place.start = qint32(start);
        place.paragraph = ParagraphOfPosition(place.start, true, ranges);
        // Recorded whether or not a code is linked, because ImportMemos finds the places of its
        // memos here. Quotations refused above are absent, and links to them lead nowhere.
        m_quotations.insert(values.id.toLower(), place);

        const QList<qint32> codes = m_codingLinks.value(values.id.toLower());
        QByteArray segment;
        // The segment is the same for all codes of the quotation, so it is streamed out once, and
        // not at all when no code needs it.
        if (!codes.isEmpty()) {
            edit.SetSel(place.start, qint32(end));
            edit.StreamOutRtf(&segment, RtfOutOption::Selection | RtfOutOption::WithObjects);
        }
        for (const qint32 code : codes) {
            CodingRecord record;
            record.TextID = document;
            record.WordID = code;
            record.StartChar = place.start;
            record.FinishChar = qint32(end);
            record.StartPara = place.paragraph;
            record.FinishPara = ParagraphOfPosition(qint32(end), false, ranges);
            record.Weight = m_weight;
            record.Date = values.date;
            record.Author = values.author;
            record.Preview = GetRichEditTextRange(&edit, place.start, qint32(end), kPreviewLength);
            record.Text = segment;
            record.Area = qint32(end) - place.start;
            // A percentage of the document's characters: an area of 4 in a text of 200 gives 2.0.
            record.Coverage = length > 0 ? record.Area * 100.0 / length : 0.0;
            qint32 action = 0;
            bool written = false;
            m_doc.GetCodings().AddCoding(record, action, OverlapMode::Union, &written, false);
            // A coding that was not written ends the import, unless the overlap check answers Drop
            // for it; then it is passed over and the next code follows.
            if (!written && m_doc.GetCodings().FindOverlappingCoding(record, OverlapMode::Drop) != OverlapResult::Drop)
                return false;
        }
        QString comment;
        if (CommentOf(quotation, comment)) {
            // One memo for the quotation, however many codes are linked with it.
            const qint32 memo = m_doc.GetMemosAndLinks().NewDocumentMemo(document, 1, place.start, place.paragraph);
            if (!memo || !FillMemo(memo, values, comment))
                return false;
        }
    }
    return true;
}

bool CXmlProjectImport::ImportDocumentFamilies(int root)
{
    return ImportFamilies(
        root, "primDocFamilies", u"primDocFamily", m_documents,
        [this](qint32 document) { m_doc.GetActivation().ActivateDocument(document, true, ActivationOption::None); },
        [this](const QString& name) { return m_doc.NewDocumentSet(name); });
}

// Writes a copy of the memo at each linked quotation that was imported, and one free memo besides:
// a memo linked to two quotations gives three rows. Entries without a comment element give none.
bool CXmlProjectImport::ImportMemos(int root)
{
    for (const int element : m_tree->Children(m_tree->Find(root, {"memos"}))) {
        const ElementValues values = ValuesOf(element);
        QString comment;
        if (values.id.isEmpty() || !CommentOf(element, comment))
            continue;
        for (const QString& reference : m_memoLinks.value(values.id.toLower())) {
            const auto found = m_quotations.constFind(reference.toLower());
            if (found == m_quotations.cend() || !found->document)
                continue;
            const qint32 memo = m_doc.GetMemosAndLinks().NewDocumentMemo(found->document, 1, found->start, found->paragraph);
            if (!memo || !FillMemo(memo, values, comment))
                return false;
        }
        const qint32 memo = m_doc.GetMemosAndLinks().NewMemo(QStringLiteral("free"), QString(), QDateTime(), {});
        if (!memo || !FillMemo(memo, values, comment))
            return false;
    }
    return true;
}

// Fills a memo row that already exists, and needs the hidden control made in Import. The plain
// text passes through that control to become rich text, and the preview is taken from the same
// content. A blank name leaves the title the memo was created with.
bool CXmlProjectImport::FillMemo(qint32 memo, const ElementValues& values, const QString& comment)
{
    // Replaces what the previous memo left in the shared control, so an empty comment must be set
    // as well.
    m_memoEdit->SetText(comment.isEmpty() ? QStringLiteral("") : comment);
    QByteArray rtf;
    m_memoEdit->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    RowBuffer row;
    FieldValue date;
    // The commit is reached only when every field has been set. It includes the blobs because the
    // memo's text is one, unlike the commits of codes and documents, which write fields only.
    return StoreAccess::Writable(m_doc).ReadRow(ObjectKind::Memos, memo, row, false) &&
           (values.name.trimmed().isEmpty() ||
            SetText(row, MemoField::Title, CutToUnits(values.name.trimmed(), kNameLength))) &&
           SetText(row, MemoField::Author, values.author) && row.GetFieldValue(MemoField::Date, date) &&
           date.SetDate(values.date) && SetBlob(row, MemoField::Text, rtf) &&
           SetText(row, MemoField::Preview, GetRichEditTextRange(m_memoEdit.get(), 0, m_memoEdit->GetTextLength(),
                                                                 kPreviewLength)) &&
           row.Commit(RowBuffer::WithBlobs);
}
