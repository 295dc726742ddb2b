/*
 * Fills a memo window from a row the owner supplies, writes edits back, and turns the memo into a
 * document for printing or export. LoadMemo spreads the row over m_properties, m_body, the code
 * list and m_attachment; the other methods work from these. StoreMemo gathers them into one Edit
 * whose Parts tell the storer what was changed here, while TakeStoredChanges does the reverse and
 * refreshes the cells the user has not touched. PrintMemo and WriteRtfFile share FillRichEdit,
 * which puts the text from BuildHeaderText in front of the body.
 */
#include "foundation/sharedtexts.h"
#include "panes/memodlg.h"

#include "document/listnotifyinfo.h"
#include "document/rowfields.h"
#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "panes/listids.h"
#include "platform/files/completesavefile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"
#include "ui/printengine.h"
#include "ui/propertygrid.h"
#include "ui/richeditwnd.h"
#include "ui/richtexteditorwnd.h"
#include "ui/treeimages.h"

#include <QFileInfo>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QtEndian>

namespace {

namespace MemoText {
constexpr int TitleCaption = SharedText::Memo;
constexpr int AuthorCaption = SharedText::Author;
constexpr int TypeCaption = 102026;
constexpr int DateCaption = 102028;
constexpr int DocumentLabel = SharedText::Document;
constexpr int CodeLabel = SharedText::Code;
constexpr int GroupLabel = SharedText::DocumentGroup;
constexpr int SetLabel = SharedText::DocumentSet;
constexpr int CodesLabel = SharedText::Codes;
constexpr int DateLabel = SharedText::Date;
constexpr int RtfFilter = SharedText::RtfFilter;
constexpr int PrintTitle = SharedText::ProjectTitle;
constexpr int Caption = 100369;
}  // namespace MemoText

constexpr char kDefaultBody[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031\\deflangfe1031{\\fonttbl{\\f0\\fswiss\\fnil\\fcharset0 "
    "Arial;}}\\viewkind4\\uc1\\pard\\sl240\\f0\\fs20\\par}";

// Gives an invalid QDateTime when the field is absent, holds no valid date or cannot be converted.
// Callers test isValid and show an empty cell in that case.
QDateTime DateOf(RowBuffer& row, qint32 field)
{
    FieldValue value;
    if (!row.GetFieldValue(field, value))
        return {};
    const OleDate date = value.GetDate();
    QDate day;
    QTime time;
    if (!date.IsValid() || !DateTimeFromOleDays(date.value, day, time))
        return {};
    return QDateTime(day, time);
}

// A missing field and a null blob both come back as an empty array, so callers cannot tell them
// from a blob of length 0.
QByteArray BlobOf(RowBuffer& row, qint32 field)
{
    FieldValue value;
    if (!row.GetFieldValue(field, value) || !value.GetBlob())
        return {};
    return *value.GetBlob();
}

}  // namespace

const QByteArray& CMemoDlg::DefaultBody()
{
    // Built on the first call and kept until the program ends, which is why a reference can be
    // handed out.
    static const QByteArray body(kDefaultBody);
    return body;
}

CMemoDlg::CMemoDlg(QWidget* parent) : NoticeDlg(parent)
{
    m_strSection = QStringLiteral("dlgMemo");
    m_captionSuffix.clear();
    // Placeholder until LoadMemo has read a row.
    m_title = QStringLiteral("?");
    // A virtual call inside a constructor reaches this class's version, never the override of a
    // class derived from it.
    BuildPropertyGrid();
}

// Clears the list first, so that a second call does not double the items. The captions come from
// the string store; the values are set later by LoadMemo.
bool CMemoDlg::BuildPropertyGrid()
{
    m_properties.RemoveAll();
    m_properties.Add(CPropertyRecord(TitleItem, 0, LoadString(MemoText::TitleCaption), PropertyType::Text));
    m_properties.Add(CPropertyRecord(AuthorItem, 0, LoadString(MemoText::AuthorCaption), PropertyType::Text));
    CPropertyRecord type(TypeItem, 0, LoadString(MemoText::TypeCaption), PropertyType::IntegerList);
    type.SetRange(30015, 16, 16);
    // Value and text are added in step from 0 to 10, so the position in the list equals the memo
    // type. OnGridBuilt relies on this when it gives entry i the image i.
    for (int i = 0; i < kTypeCount; ++i) {
        type.AddIntItem(i);
        type.AddStringItem(QString::number(i));
    }
    m_properties.Add(type);
    m_properties.Add(CPropertyRecord(DateItem, 0, LoadString(MemoText::DateCaption), PropertyType::DateTime));
    return true;
}

void CMemoDlg::OnGridBuilt()
{
    // The memo symbols of the trees stand for the types; the last repeats.
    CPropertyStore* store = m_header->Grid()->Binding().Store();
    if (!store)
        return;
    QList<QPixmap> images = TreeImages::MemoImages();
    // Pads the pictures to one for each type: with 8 symbols, types 8, 9 and 10 would all show the
    // eighth. The test for an empty list is needed because back() must not be called on one.
    while (!images.isEmpty() && images.size() < kTypeCount)
        images.append(images.back());
    for (PropertyCell& cell : store->cells)
        if (cell.kind == PropertyCellKind::Combo) {
            cell.images = images;
            for (int i = 0; i < cell.entries.size(); ++i)
                cell.entries[i].image = i;
        }
    m_header->Grid()->Grid()->RefreshValues();
}

// Merges a change stored elsewhere into the open window, item by item: a cell the user has edited
// keeps its value, the others take the stored one. Blobs are not requested, and neither the body
// nor the code list is refreshed here.
void CMemoDlg::TakeStoredChanges()
{
    RecordNotifyInfo info;
    info.topic = ObjectKind::Memos;
    info.key = m_memoId;
    SendToOwner(info);
    // A memo the owner no longer finds leaves the window as it is.
    if (!info.found)
        return;
    RowBuffer& row = info.row;
    if (!m_properties.IsItemModified(TitleItem)) {
        m_title = rowfields::TextOf(row, MemoField::Title);
        m_properties.SetValueText(TitleItem, m_title);
    }
    if (!m_properties.IsItemModified(AuthorItem))
        m_properties.SetValueText(AuthorItem, rowfields::TextOf(row, MemoField::Author));
    // The stored type is forced into the range of the list: 15 becomes 10 and -1 becomes 0.
    if (!m_properties.IsItemModified(TypeItem))
        m_properties.SetValueText(TypeItem, QString::number(std::clamp(rowfields::IntOf(row, MemoField::Type), 0,
                                                                       kTypeCount - 1)));
    if (!m_properties.IsItemModified(DateItem)) {
        const QDateTime date = DateOf(row, MemoField::Date);
        m_properties.SetValueText(DateItem, date.isValid() ? FormatPropertyDateTime(date) : QString());
    }
    // The grid shows the list again; the edited items keep their marks.
    const bool loading = m_loading;
    m_loading = true;
    m_header->Grid()->SetPropertyList(&m_properties);
    // Showing the list again needs the type pictures again, so this has to follow SetPropertyList.
    OnGridBuilt();
    m_loading = loading;
}

// Asks the owner instead of the grid, so a title typed here but not yet stored is not what it
// returns. Empty when the memo is not found.
QString CMemoDlg::GetMemoTitle(qint32 memo)
{
    RecordNotifyInfo info;
    info.topic = ObjectKind::Memos;
    info.key = memo;
    SendToOwner(info);
    if (!info.found)
        return {};
    return rowfields::TextOf(info.row, MemoField::Title);
}

// Reads the ids in the order of the rows from the user data of column 0; the visible text plays no
// part. StoreMemo writes this order as it stands.
QList<qint32> CMemoDlg::Codes() const
{
    QList<qint32> codes;
    const QTreeWidget* list = m_header->CodeList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        codes.append(list->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return codes;
}

// Both failures, an id below 1 and a memo the owner does not find, return before anything in the
// window has changed.
bool CMemoDlg::LoadMemo()
{
    if (m_memoId <= 0)
        return false;
    RecordNotifyInfo info;
    info.topic = ObjectKind::Memos;
    info.key = m_memoId;
    // The body and the code list are blobs, and both are read from this answer further down.
    info.readBlobs = true;
    SendToOwner(info);
    if (!info.found)
        return false;
    RowBuffer& row = info.row;
    // The title and author cells take no more than the memo's fields keep.
    for (const auto& [item, field] :
         {std::pair{TitleItem, MemoField::Title}, std::pair{AuthorItem, MemoField::Author}}) {
        // If the row lacks the field, the cell keeps the limit it had.
        FieldValue value;
        if (row.GetFieldValue(field, value))
            m_properties.SetTextUnits(item, FieldDescriptor::TextUnitsOfType(value.Type));
    }
    m_title = rowfields::TextOf(row, MemoField::Title);
    m_properties.SetValueText(TitleItem, m_title);
    m_properties.SetValueText(AuthorItem, rowfields::TextOf(row, MemoField::Author));
    m_properties.SetValueText(TypeItem, QString::number(std::clamp(rowfields::IntOf(row, MemoField::Type), 0,
                                                                   kTypeCount - 1)));
    const QDateTime date = DateOf(row, MemoField::Date);
    m_properties.SetValueText(DateItem, date.isValid() ? FormatPropertyDateTime(date) : QString());
    m_attachment.clear();
    // A memo without text shows the empty paragraph; the project keeps its row.
    m_body = BlobOf(row, MemoField::Text);
    if (m_body.isEmpty())
        m_body = DefaultBody();
    m_header->CodeList()->clear();
    const QByteArray codewords = BlobOf(row, MemoField::Codewords);
    // The blob is a run of 4-byte little-endian ids, read independently of the machine's byte
    // order. The bound leaves out an incomplete tail: 10 bytes give two codes, at 0 and 4, and the
    // last 2 bytes are ignored.
    for (qsizetype at = 0; at + 4 <= codewords.size(); at += 4)
        AddCodeRow(qFromLittleEndian<qint32>(codewords.constData() + at));

    struct Attachment {
        qint32 field;
        int label;
        qint32 kind;
    };
    static constexpr Attachment kAttachments[] = {
        {MemoField::Document, MemoText::DocumentLabel, ObjectKind::Documents},
        {MemoField::Code, MemoText::CodeLabel, ObjectKind::Codes},
        {MemoField::GroupID, MemoText::GroupLabel, ObjectKind::DocumentGroups},
        {MemoField::SetID, MemoText::SetLabel, ObjectKind::DocumentSets},
    };
    QString headerLine;
    // The order of the table is the order of precedence: the first field with an id of 1 or more
    // wins, and the loop ends there even if the owner cannot name the object. In that case the
    // header line and m_attachment stay empty.
    for (const Attachment& each : kAttachments) {
        const qint32 id = rowfields::IntOf(row, each.field);
        if (id < 1)
            continue;
        ListNotifyInfo name;
        name.itemId = id;
        name.topic = each.kind;
        name.mask = ListNotifyMask::Name;
        if (QueryOwner(name)) {
            // The same pair is kept in two shapes, with a colon for the window's header and with
            // tabs for the columns of BuildHeaderText.
            headerLine = QStringLiteral("%1: %2").arg(LoadString(each.label), name.name);
            m_attachment = QStringLiteral("%1\t\t%2").arg(LoadString(each.label), name.name);
        }
        break;
    }
    m_header->SetTitles(headerLine, LoadString(MemoText::Caption));
    return true;
}

// Takes the values from the grid, so edits not yet stored appear in the print-out and the file.
// The title must stay the first line, because FillRichEdit centres the first block.
QString CMemoDlg::BuildHeaderText() const
{
    QString text = m_properties.GetString(TitleItem) + QStringLiteral("\n\n");
    if (!m_attachment.isEmpty())
        text += m_attachment + u'\n';
    text += LoadString(MemoText::AuthorCaption) + QStringLiteral("\t\t") + m_properties.GetString(AuthorItem) + u'\n';
    const QString dateValue = m_properties.GetString(DateItem);
    // An empty cell is caught before the conversion, leaving the date line with its label alone.
    const QString date = dateValue.isEmpty() ? QString()
                                             : QLocale().toString(m_properties.GetDateTime(DateItem),
                                                                  QLocale::ShortFormat);
    text += LoadString(MemoText::DateLabel) + u'\t' + date + u'\n';
    const QTreeWidget* list = m_header->CodeList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // Only the first code carries the label; the following ones start with the two tabs, so
        // that all names stand in one column.
        text += (i == 0 ? LoadString(MemoText::CodesLabel) : QString()) + QStringLiteral("\t\t")
                + list->topLevelItem(i)->text(0) + u'\n';
    }
    return text + u'\n';
}

// Works from m_body, not from the window's editor, so m_body has to be up to date before the call.
// The body goes in first and the header is then inserted at position 0 in front of it.
void CMemoDlg::FillRichEdit(CRichEditCtrlEx& edit)
{
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    edit.StreamInRtf(&m_body, false);
    QTextCursor cursor(edit.GetDocument());
    cursor.movePosition(QTextCursor::Start);
    // Each line break in the header starts a new block here, so the title becomes a block of its
    // own that can be formatted separately.
    cursor.insertText(BuildHeaderText());
    // The title line is centred.
    QTextCursor title(edit.GetDocument()->firstBlock());
    QTextBlockFormat centred = title.blockFormat();
    centred.setAlignment(Qt::AlignHCenter);
    title.setBlockFormat(centred);
    edit.SetSel(start, end);
}

// Builds the document in a control that is never shown, so the window's editor, its selection and
// its undo steps are not involved.
bool CMemoDlg::WriteRtfFile(const QString& path, QString* error)
{
    CRichEditCtrlEx hidden;
    hidden.LimitText(10'000'000);
    RichEditCharFormat format;
    format.mask = kCharMaskFace | kCharMaskSize | kCharMaskBold;
    format.faceName = QStringLiteral("Verdana");
    format.height = 200;
    hidden.SetDefaultCharFormat(format);
    FillRichEdit(hidden);
    QByteArray rtf;
    hidden.StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    // Written beside the target and renamed: a failure leaves the old file.
    CompleteSaveFile file(path);
    // The chain stops at the first failure: a file that did not open is not written, and one
    // written short is not committed.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(rtf) == rtf.size() && file.CommitComplete();
    if (!written && error)
        *error = file.errorString();
    return written;
}

void CMemoDlg::SaveAsRtf()
{
    QString name = m_properties.GetString(TitleItem);
    // A title may contain characters that a file name cannot, so the name is adjusted in place
    // before it is proposed.
    SanitizeFileName(name);
    QString path;
    if (savePrompt) {
        path = savePrompt(name + QStringLiteral(".rtf"));
    } else {
        FilePrompt prompt;
        prompt.kind = FilePromptKind::SaveFile;
        prompt.title = LoadString(ListText::ExportTitle);
        prompt.filter = LoadString(MemoText::RtfFilter) + QStringLiteral(" (*.rtf)");
        prompt.path = name + QStringLiteral(".rtf");
        prompt.defaultSuffix = QStringLiteral("rtf");
        path = PromptForFiles(prompt).value(0);
    }
    if (path.isEmpty())
        return;
    if (QString error; !WriteRtfFile(path, &error))
        ShowMessage(LoadString(SharedText::ExportNotWritten).arg(QFileInfo(path).fileName(), error), MessageKind::Error);
}

void CMemoDlg::PrintMemo()
{
    CPrintEngine engine(LoadString(MemoText::PrintTitle).arg(projectName ? projectName() : QString()),
                        QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), this);
    // The engine's own rich edit receives the memo, which leaves the one on screen alone.
    FillRichEdit(engine.RichEdit());
    engine.Print();
}

// Returns false without a storer, without a loaded memo, or when the storer refuses. The edit
// marks are read here but not cleared.
bool CMemoDlg::StoreMemo()
{
    if (!storer || m_memoId <= 0)
        return false;
    Edit edit;
    edit.ID = m_memoId;
    // Only what was edited here is written: a part changed elsewhere since
    // the memo was loaded keeps that change.
    edit.Parts = 0;
    // Parts starts at 0 because the flags are only ever added: an edited title together with an
    // edited body gives TitlePart | TextPart and nothing else.
    for (const auto& [item, part] : {std::pair{TitleItem, Edit::TitlePart}, std::pair{AuthorItem, Edit::AuthorPart},
                                     std::pair{TypeItem, Edit::TypePart}, std::pair{DateItem, Edit::DatePart}})
        if (m_properties.IsItemModified(item))
            edit.Parts |= part;
    if (m_textEdited)
        edit.Parts |= Edit::TextPart;
    if (m_header->m_codesChanged)
        edit.Parts |= Edit::CodesPart;
    // The values are filled in whatever Parts says, so Text can hold DefaultBody() for a memo that
    // has no text. The storer has to go by Parts and not by the contents.
    edit.Title = m_properties.GetString(TitleItem);
    edit.Author = m_properties.GetString(AuthorItem);
    edit.Type = std::clamp(m_properties.GetInt(TypeItem), 0, kTypeCount - 1);
    // A cleared cell is passed on as an invalid QDateTime, which stands for no date.
    edit.Date = m_properties.GetString(DateItem).isEmpty() ? QDateTime() : m_properties.GetDateTime(DateItem);
    edit.Text = m_body;
    edit.Codewords = Codes();
    if (!storer(edit))
        return false;
    // Taken over only after the storer agreed, so a refused title does not reach GetTitle or the
    // tab.
    if (edit.Parts & Edit::TitlePart)
        m_title = edit.Title;
    const int tab = TabOf(m_memoId);
    if (tab >= 0)
        m_tabs->setTabText(tab, m_title);
    return true;
}
