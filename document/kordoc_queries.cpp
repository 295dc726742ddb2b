// Small questions the frame, the panes and the document's own operations
// ask of the project, the variable lists that the variable windows show,
// and a few whole-project services (statistics, the activated codes'
// names, previews of coded segments).

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "foundation/filehelpers.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "platform/files/completesavefile.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

/// The kind of a field in the variable lists.
qint32 VariableKindOf(const FieldDescriptor& field)
{
    // FromCode is tested before UserVariable because GetCodeVariableField sets both on the fields
    // it makes; asked the other way round, such a field would be listed as User. FromFrequencies
    // counts only together with FromCode.
    if (field.HasState(FieldState::FromCode))
        return field.HasState(FieldState::FromFrequencies) ? VariableKind::FromFrequencies : VariableKind::FromCode;
    return field.HasState(FieldState::UserVariable) ? VariableKind::User : VariableKind::BuiltIn;
}

// Gives the string id for LoadString. User has no case of its own: it shares the default with any
// value the switch does not name.
int VariableKindText(qint32 kind)
{
    switch (kind) {
    case VariableKind::BuiltIn:
        return DocumentText::VariableBuiltIn;
    case VariableKind::FromCode:
        return DocumentText::VariableFromCode;
    case VariableKind::FromFrequencies:
        return DocumentText::VariableFromFrequencies;
    default:
        return DocumentText::VariableUser;
    }
}

}  // namespace

// ---- Variable lists -------------------------------------------------------

QString CKorDoc::VariableTypeName(qint32 type)
{
    // Long texts show the name of short texts: both are "text" to the user.
    switch (type) {
    case FieldType::Integer:
    case FieldType::Real:
    case FieldType::DateTime:
    case FieldType::Boolean:
        return FieldTypeName(type);
    // Besides long texts, any type not listed above ends here, so the caller gets a name for an
    // unknown type too.
    default:
        return FieldTypeName(FieldType::ShortText);
    }
}

// Adds one field as a row of a variable list, with the field's ID as the row's key. The values are
// filled into the new row first and stored by the Commit at the end, so a failed AddRow leaves
// nothing to undo here.
bool CKorDocPrivate::WriteVariableListRow(qint32 list, const FieldDescriptor& field, qint32 kind, bool shown)
{
    RowBuffer row;
    if (!m_db.AddRow(list, row, field.ID))
        return false;
    // A column that the list table does not have is passed over without failing the row. Nothing
    // is copied back after apply, so the value has to work on the row's own data.
    const auto set = [&row](qint32 id, const auto& apply) {
        FieldValue value;
        if (row.GetFieldValue(id, value))
            apply(value);
    };
    set(VariableListField::Kind, [&](FieldValue& v) { v.SetInt(kind); });
    set(VariableListField::Name, [&](FieldValue& v) { v.SetText(field.Name); });
    set(VariableListField::TypeName, [&](FieldValue& v) { v.SetText(q->VariableTypeName(field.Type)); });
    set(VariableListField::Shown, [&](FieldValue& v) { v.SetInt(shown ? 1 : 0); });
    set(VariableListField::KindText, [&](FieldValue& v) { v.SetText(LoadString(VariableKindText(kind))); });
    set(VariableListField::DefaultValue, [&](FieldValue& v) { v.SetText(field.DefaultValue); });
    set(VariableListField::Categorial, [&](FieldValue& v) { v.SetInt(field.Categorial ? 1 : 0); });
    set(VariableListField::VarType, [&](FieldValue& v) { v.SetInt(field.Type); });
    return row.Commit(RowBuffer::WithUserVariables);
}

// Makes the list anew from the field descriptors of the codes or the documents. False means that
// the list table is missing or that at least one row could not be written; the rows that did
// succeed stay in the list.
bool CKorDoc::BuildVariableList(bool codes)
{
    const qint32 topic = codes ? ObjectKind::Codes : ObjectKind::Documents;
    const qint32 list = codes ? ObjectKind::CodeVariables : ObjectKind::DocumentVariables;
    TopicTable* table = d->m_db.GetTable(list);
    if (!table)
        return false;
    // The rows are keyed by field ID, so the old ones have to go before the same IDs are added
    // again; this also drops fields that no longer exist.
    table->ClearRows();
    QList<qint32> ids;
    d->m_db.GetFieldIds(topic, ids, true);
    const PrivateProfile profile(g_program.ProfilePath);
    const QString section = QStringLiteral("dlgObjList%1").arg(topic);
    bool allWritten = true;
    for (const qint32 id : std::as_const(ids)) {
        FieldDescriptor field;
        if (!d->m_db.GetFieldDescriptor(topic, id, field) || field.HasState(FieldState::Pinned))
            continue;
        // The list window keeps "shown,width,position,format" per field.
        const QString stored = profile.GetString(section, QStringLiteral("Field%1").arg(id));
        // Only the leading number decides: "0,120,3,1" hides the field, "1,80,0,0" shows it. A
        // field without an entry, such as a new one, is shown.
        const bool shown = stored.isEmpty() || ReadLeadingInt(stored) != 0;
        // The call stands left of the && so that it runs for each field, even after an earlier one
        // failed. Swapped, the first failure would leave the rest of the list empty.
        allWritten = d->WriteVariableListRow(list, field, VariableKindOf(field), shown) && allWritten;
    }
    return allWritten;
}

// Finds the integer document variable that holds a code's frequencies, and adds it when there is
// none. Returns its field ID, or 0 when the documents table is missing or the field cannot be
// added.
qint32 CKorDoc::GetCodeVariableField(const QString& name)
{
    const TopicTable* table = d->m_db.GetTable(ObjectKind::Documents);
    if (!table)
        return 0;
    for (int i = 0; i < table->Fields().Count(); ++i) {
        const FieldDescriptor* field = table->Fields().GetAt(i);
        // The state is compared as well as the name, so an ordinary variable that happens to have
        // the same name is not taken for the code's variable.
        if (field->ID != 0 && field->HasState(FieldState::FromFrequencies)
            && field->Name.compare(name, Qt::CaseInsensitive) == 0)
            return field->ID;
    }
    FieldDescriptor field;
    field.Name = CutToUnits(name, FieldDescriptor::kNameUnits);
    field.Type = FieldType::Integer;
    // FromCode and FromFrequencies are both needed: VariableKindOf asks for the first before the
    // second, and the search above finds the field again by FromFrequencies. UserVariable makes it
    // count among the variables in WriteProjectStatistics.
    field.State = FieldState::UserVariable | FieldState::ValueTable | FieldState::FromCode
        | FieldState::FromFrequencies;
    // The ID is read after AddField has run, since the new field gets it there.
    return d->m_db.AddField(ObjectKind::Documents, field) ? field.ID : 0;
}

bool CKorDoc::SetCodeAlias(qint32 code, const QString& alias)
{
    if (!d->m_engine)
        return false;
    if (alias == d->m_db.FormatRowDisplay(ObjectKind::Codes, code, false)) {
        // The name is the long name now: no alias is kept.
        return DeleteCodeAlias(code);
    }
    // Each code has a setting of its own: for code 12 the key is the prefix followed by "12".
    return d->m_engine->SetSetupValue(QLatin1String(SetupKey::CodeAliasPrefix) + QString::number(code), alias);
}

// ---- Activation and relations ---------------------------------------------

bool CKorDocPrivate::HasRow(qint32 topic, qint32 key) const
{
    return m_queries.HasRow(topic, key);
}

bool CKorDoc::IsActivated(qint32 kind, qint32 id) const
{
    if (kind != ObjectKind::Codings)
        return d->m_queries.IsActivated(kind, id);
    // A coding: its document is activated and its code is retrieved.
    if (!d->HasRow(ObjectKind::Codings, id))
        return false;
    // No activation is read from the coding's own row; it follows from its document and code, so
    // it changes as soon as either of them does.
    const qint32 document = d->m_db.GetIntValue(ObjectKind::Codings, id, CodingField::Document);
    return d->m_queries.IsActivated(ObjectKind::Documents, document) &&
           d->IsCodeRetrieved(d->m_db.GetIntValue(ObjectKind::Codings, id, CodingField::Code));
}

qint32 CKorDoc::CountActivatedRelated(qint32 topic, qint32 parentTopic, qint32 parentKey) const
{
    QList<qint32> keys;
    d->m_db.FindKeysByParent(topic, parentTopic, parentKey, keys);
    // Asks the public IsActivated, not the query object, so that codings go through the test of
    // document and code as well.
    return qint32(std::count_if(keys.cbegin(), keys.cend(), [&](qint32 key) { return IsActivated(topic, key); }));
}

QString CKorDocPrivate::FieldText(qint32 topic, qint32 key, qint32 fieldId) const
{
    return m_queries.FieldText(topic, key, fieldId);
}

// ---- Project ----------------------------------------------------------------

QString CKorDoc::GetProjectFolder() const
{
    if (!d->m_engine)
        return {};
    const QString path = d->m_engine->GetFileName(true);
    // The separator is kept, so a file name can be appended directly: "/data/p.x" has its last one
    // at 5, and left(6) gives "/data/". A path without a separator gives an empty string.
    const qsizetype slash = LastSeparator(path);
    return slash >= 0 ? path.left(slash + 1) : QString();
}

bool CKorDoc::WriteProjectStatistics(CRichEditCtrlEx& edit)
{
    if (!d->m_engine)
        return false;
    RichEditCharFormat format;
    format.mask = kCharMaskFace | kCharMaskSize;
    format.faceName = QStringLiteral("Arial");
    format.height = 300;
    edit.SetDefaultCharFormat(format);

    const auto count = [this](qint32 topic) { return d->m_db.GetRowCount(topic); };
    qint32 variables = 0;
    if (const TopicTable* documents = d->m_db.GetTable(ObjectKind::Documents)) {
        // Variables made from codes are counted too, as they carry UserVariable; built-in fields
        // are not.
        for (int i = 0; i < documents->Fields().Count(); ++i)
            variables += documents->Fields().GetAt(i)->HasState(FieldState::UserVariable) ? 1 : 0;
    }
    // Rows of code 0 are temporary results, not codings of the project.
    qint32 codings = 0;
    QList<qint32> keys;
    d->m_db.GetAllKeys(ObjectKind::Codings, keys);
    for (const qint32 key : std::as_const(keys))
        codings += d->m_db.GetIntValue(ObjectKind::Codings, key, CodingField::Code) != 0 ? 1 : 0;

    const std::pair<int, qint32> lines[] = {
        {DocumentText::StatisticsGroups, count(ObjectKind::DocumentGroups)},
        {DocumentText::StatisticsDocuments, count(ObjectKind::Documents)},
        {DocumentText::StatisticsVariables, variables},
        {DocumentText::StatisticsSets, count(ObjectKind::DocumentSets)},
        {DocumentText::StatisticsSetMembers, count(ObjectKind::DocumentSetMembers)},
        {DocumentText::StatisticsCodes, count(ObjectKind::Codes)},
        {DocumentText::StatisticsCodings, codings},
        {DocumentText::StatisticsMemos, count(ObjectKind::Memos)},
    };
    // Two empty lines, the title and two more empty lines come before the counts. The search for
    // the fourth break below relies on this layout, and on a title without a line break.
    QString text = QStringLiteral("\r\r%1\r\r\r").arg(LoadString(DocumentText::StatisticsTitle));
    for (const auto& [label, value] : lines)
        text += LoadString(label) + QString::number(value) + QLatin1Char('\r');
    // An empty selection at the start makes this an insertion, so text already in the control
    // stays behind the statistics.
    edit.SetSel(0, 0);
    edit.ReplaceSelText(text);

    // The title block (up to the empty line before the counts) is centred
    // and bold.
    int fifthLine = 0;
    // Ends just behind the fourth break. With a title of 10 characters the breaks are at 0, 1, 12
    // and 13, so fifthLine is 14 and the range 0 to 12 used below ends right behind the title.
    for (int breaks = 0; fifthLine < text.size() && breaks < 4; ++fifthLine)
        breaks += text.at(fifthLine) == QLatin1Char('\r') ? 1 : 0;
    RichEditCharFormat bold;
    bold.mask = kCharMaskBold;
    bold.effects = kCharBold;
    edit.SetSel(0, fifthLine - 2);
    edit.SetSelCharFormat2(bold);
    QTextCursor cursor(edit.GetDocument());
    // The offsets count in the control's text, while the cursor counts in the QTextDocument, so
    // both ends are converted.
    cursor.setPosition(edit.ToDocumentPosition(0));
    cursor.setPosition(edit.ToDocumentPosition(fifthLine - 2), QTextCursor::KeepAnchor);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Merging sets the alignment and leaves the other properties of the paragraphs as they are.
    cursor.mergeBlockFormat(centred);
    return true;
}

// Writes one line per activated code as UTF-16, low byte first. With no activated code the file
// holds just the byte order mark, and that counts as success.
bool CKorDoc::ExportActivatedCodeNames(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The length is given so that exactly the two bytes of the mark are taken, without relying on
    // a terminator.
    QByteArray bytes("\xFF\xFE", 2);
    QList<qint32> codes;
    d->m_db.GetAllKeys(ObjectKind::Codes, codes);
    for (const qint32 code : std::as_const(codes)) {
        if (!(d->m_db.GetIntValue(ObjectKind::Codes, code, CodeField::State) & ObjectState::Activated))
            continue;
        const QString line = d->m_db.FormatRowDisplay(ObjectKind::Codes, code, true) + QStringLiteral("\r\n");
        // The bytes are split by hand so that the order does not depend on the machine: U+20AC is
        // written as AC 20. A character outside the basic plane is two QChars and comes out as its
        // surrogate pair.
        for (const QChar c : line) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
    }
    // Written whole or not at all; the reason goes to the user.
    CompleteSaveFile file(path);
    // The order matters: the commit is reached only after the open succeeded and the whole length
    // was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.CommitComplete()) {
        d->ShowError(DocumentText::CannotWriteFile, path, file.errorString());
        return false;
    }
    return true;
}

// Returns the paragraph in which the segment starts and puts the beginning of its text into text.
// 0 means that the document or its content could not be read; a document that is not rich text
// gives 1 and an empty text.
qint32 CKorDoc::GetSegmentPreview(qint32 document, qint32 start, qint32 end, QString& text)
{
    text.clear();
    RowBuffer row;
    FieldValue docType;
    FieldValue content;
    if (!d->m_db.ReadRow(ObjectKind::Documents, document, row, true)
        || !row.GetFieldValue(DocumentField::DocType, docType))
        return 0;
    if (docType.GetInt() != DocumentKind::RichText)
        return 1;
    if (!row.GetFieldValue(DocumentField::Text, content) || !content.GetBlob())
        return 0;
    // start and end count characters of the displayed text, not bytes of the RTF, so the content
    // has to be loaded into a control before they can be used.
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->StreamInRtf(content.GetBlob(), false);
    text = GetRichEditTextRange(edit.get(), start, end, 62);
    // The paragraph ranges come from the same loaded control as the preview, so start means the
    // same place in both.
    return ParagraphOfPosition(start, true, GetParagraphRanges(*edit));
}
