/*
 * Edits a stop list in place: changes go to m_document at once, and the rows are refilled or
 * removed to match, so there is no way to cancel them. Editing a row takes two steps: EditRow
 * opens an editor over it, and FinishEdit runs on the editor's finished signal, with m_edited and
 * m_editor linking the two. Replacing from a file and exporting also make that file the current
 * one through UseFile; adding a file's words does not. Every way out leads through Close(), whose
 * result tells the caller whether anything was modified.
 */
#include "dictionary/stoplistdlg.h"

#include "dictionary/wordfreqtexts.h"
#include "document/wordlistrole.h"
#include "document/wordlist.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "platform/codepage/codepage.h"
#include "platform/files/completesavefile.h"
#include "platform/profile/privateprofile.h"
#include "ui/redit4list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("dlgDictioStopList");
const QString kDefaultPathKey = QStringLiteral("DefaultPath");
constexpr int kHelpTopic = 3003;
constexpr int kMaxRecent = 10;
// A row marked 0 has no word in the document's list yet, so it can be dropped without RemoveWord.
constexpr int kItemData = Qt::UserRole;  // 0 a new row, 1 a word of the list

/// The folder part of a path, with its last separator.
QString FolderOf(const QString& path)
{
    // Either separator may come last: "C:\lists/en.txt" gives "C:\lists/", and a bare file name
    // gives an empty folder.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FileFilter()
{
    return LoadString(WordFreqText::FileFilter) + QStringLiteral(" (*.txt)");
}

QPushButton* Button(QWidget* parent, int id, int textId)
{
    auto* button = new QPushButton(TextKey(textId), parent);
    SetControlId(button, id);
    // An auto-default button clicks itself on Enter; with this off, Enter reaches keyPressEvent,
    // which decides what it does.
    button->setAutoDefault(false);
    return button;
}

void ReportFileError(const QString& path)
{
    ShowMessage(LoadString(WordFreqText::StopListFileError).arg(QDir::toNativeSeparators(path)), MessageKind::Error);
}

}  // namespace

// The three pointers are kept but not owned, so their targets must outlive the dialog. recent and
// stopListPath may be null; a null document makes OnInitDialog end the dialog.
CStopListDlg::CStopListDlg(QWidget* parent, WordListRole* document, QStringList* recent, QString* stopListPath)
    : CResizableDlgBase(kTemplateId, parent), m_document(document), m_recent(recent), m_stopListPath(stopListPath)
{
    m_strSection = kSection;
    setWindowTitle(LoadString(WordFreqText::StopListTitle));
    if (m_stopListPath)
        m_folder = FolderOf(*m_stopListPath);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_list = new QListWidget(this);
    SetControlId(m_list, WordList);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets eventFilter see the Delete key before the list widget does.
    m_list->installEventFilter(this);
    left->addWidget(m_list);
    m_fileLabel = new QLabel(this);
    SetControlId(m_fileLabel, FileLabel);
    m_fileLabel->setWordWrap(true);
    left->addWidget(m_fileLabel);
    layout->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    QPushButton* add = Button(this, NewWord, WordFreqText::StopListNewWord);
    m_delete = Button(this, DeleteWords, WordFreqText::StopListDelete);
    QPushButton* replace = Button(this, ReplaceButton, WordFreqText::StopListReplace);
    QPushButton* append = Button(this, AddButton, WordFreqText::StopListAdd);
    m_export = Button(this, ExportButton, WordFreqText::StopListExport);
    QPushButton* close = Button(this, CloseButton, WordFreqText::StopListClose);
    QPushButton* help = MakeIconButton(this, HelpButton, QStyle::SP_DialogHelpButton, HelpButtonTip);
    for (QPushButton* button : {add, m_delete, replace, append, m_export})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { EditRow(nullptr); });
    connect(m_delete, &QPushButton::clicked, this, &CStopListDlg::DeleteSelected);
    connect(replace, &QPushButton::clicked, this, [this] { ReadFromFile(true); });
    connect(append, &QPushButton::clicked, this, [this] { ReadFromFile(false); });
    connect(m_export, &QPushButton::clicked, this, &CStopListDlg::ExportList);
    connect(close, &QPushButton::clicked, this, &CStopListDlg::Close);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(int(HelpKind::Dictionary), kHelpTopic); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CStopListDlg::EditRow);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CStopListDlg::UpdateButtons);
}

CStopListDlg::~CStopListDlg()
{
    // m_editor is a QPointer and turns null when the editor is destroyed, so this runs only for
    // one still open.
    if (m_editor)
        CREdit4List::DestroyActive();
}

bool CStopListDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    if (!m_document) {
        // Queued, so done() runs from the event loop after this function has returned. Returning
        // here also keeps Fill from using the null document.
        QMetaObject::invokeMethod(this, [this] { done(kUnchanged); }, Qt::QueuedConnection);
        return false;
    }
    m_fileLabel->setText(QStringLiteral(" ") + (m_stopListPath ? QDir::toNativeSeparators(*m_stopListPath) : QString()));
    // With a profile, the folder stored by the last Close() takes the place of the one derived
    // from the stop-list path.
    if (!g_program.ProfilePath.isEmpty())
        m_folder = PrivateProfile(g_program.ProfilePath).GetString(kSection, kDefaultPathKey);
    Fill();
    return true;
}

void CStopListDlg::Fill()
{
    // Deletes the row items, so a row pointer taken before Fill must not be used after it.
    m_list->clear();
    for (const QString& word : m_document->GetWordList()) {
        auto* item = new QListWidgetItem(word, m_list);
        item->setData(kItemData, 1);
    }
    UpdateButtons();
}

void CStopListDlg::UpdateButtons()
{
    m_delete->setEnabled(!m_list->selectedItems().isEmpty());
    m_export->setEnabled(m_list->count() > 0);
}

void CStopListDlg::EditRow(QListWidgetItem* item)
{
    if (!item) {
        item = new QListWidgetItem;
        item->setData(kItemData, 0);
        // The placeholder row lives only until the edit ends: FinishEdit deletes it, and Fill
        // makes the real rows.
        m_list->insertItem(0, item);
    }
    // Must come before visualItemRect, which gives the row's place in the viewport at the current
    // scroll position.
    m_list->scrollToItem(item);
    m_edited = item;
    QRect area = m_list->visualItemRect(item);
    area.setLeft(area.left() - 1);
    area.setRight(m_list->viewport()->width() - 1);
    // The editor spans the viewport's width and overlaps the row by one pixel at the left, top and
    // bottom. A row at left 0, top 20, bottom 35 in a viewport 200 wide gives left -1, right 199,
    // top 19, bottom 36.
    area.adjust(0, -1, 0, 1);
    auto* editor = new CREdit4List;
    if (!editor->Create(m_list->viewport(), this, area, item->text(), kWordUnits, 0)) {
        delete editor;
        // Without an editor a placeholder row has no use; the row of an existing word stays.
        if (item->data(kItemData).toInt() == 0)
            delete item;
        m_edited = nullptr;
        return;
    }
    m_editor = editor;
    connect(editor, &CREdit4List::finished, this, &CStopListDlg::FinishEdit);
}

void CStopListDlg::FinishEdit(bool accepted)
{
    QListWidgetItem* item = m_edited;
    // Cleared before anything else, so a second finished signal finds no row and returns.
    m_edited = nullptr;
    if (!item || !m_editor)
        return;
    const bool isNew = item->data(kItemData).toInt() == 0;
    QString text = m_editor->GetText();
    m_editor = nullptr;
    // Only the first word, lower-cased, with the separators applied.
    RemoveSeparators(text, true);
    // With no blank indexOf gives -1, and left(-1) returns the whole text. "the cat" keeps "the";
    // a text starting with a blank gives an empty word.
    const QString word = CutToUnits(text.left(text.indexOf(u' ')), kWordUnits);
    // Emptying an existing word counts as cancelling: the word stays in the list and only a
    // placeholder row goes.
    if (!accepted || word.isEmpty()) {
        if (isNew)
            delete item;
        UpdateButtons();
        return;
    }
    // The row's text is the old word, so it has to be read before the row is deleted.
    if (!isNew)
        m_document->RemoveWord(item->text());
    delete item;
    qsizetype position = 0;
    m_document->FindWordPosition(word, &position);
    // The list may hold the word already: the rows follow the list.
    Fill();
    // The position serves as a row number, which relies on Fill making one row per word in the
    // order of GetWordList.
    QListWidgetItem* row = m_list->item(int(position));
    if (row) {
        m_list->clearSelection();
        m_list->setCurrentItem(row);
        row->setSelected(true);
        m_list->scrollToItem(row);
    }
    // Set for each accepted word, even when its text was left as it was.
    m_modified = true;
    UpdateButtons();
}

void CStopListDlg::DeleteSelected()
{
    // Runs backwards because deleting a row moves the later ones up. With rows 1 and 2 selected, a
    // forward loop would delete row 1, find the old row 2 in its place and step past it.
    for (int row = m_list->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = m_list->item(row);
        if (!item->isSelected())
            continue;
        m_document->RemoveWord(item->text());
        delete item;
        m_modified = true;
    }
    UpdateButtons();
}

void CStopListDlg::ReadFromFile(bool replace)
{
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFile;
    prompt.title = LoadString(replace ? WordFreqText::ReplaceTitle : WordFreqText::AddTitle);
    prompt.filter = FileFilter();
    prompt.path = m_folder;
    prompt.defaultSuffix = QStringLiteral("txt");
    const QStringList chosen = PromptForFiles(prompt);
    // An empty choice means that the prompt was cancelled; nothing has changed yet.
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportFileError(path);
        return;
    }
    // The second argument is true when the file's words are added to the present ones.
    m_document->SetWordList(codepage::DecodeTextFile(file.readAll()), !replace);
    Fill();
    m_modified = true;
    m_folder = FolderOf(path);
    // After adding, the list no longer equals any one file, so the current file and its label stay
    // as they were.
    if (replace)
        UseFile(path);
}

void CStopListDlg::ExportList()
{
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.title = LoadString(WordFreqText::ExportTitle);
    prompt.filter = FileFilter();
    prompt.path = m_folder;
    prompt.defaultSuffix = QStringLiteral("txt");
    const QStringList chosen = PromptForFiles(prompt);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    // One word a line, the last line ended too.
    QString text = m_document->GetStopListText();
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    // The file is UTF-16 with the byte order mark FF FE, followed by the text's units as they lie
    // in memory, two bytes each. One word "ab" with its line end makes 2 + 4 * 2 = 10 bytes; an
    // empty list leaves just the mark.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Written aside and moved over the target, so a failure leaves it as it was.
    CompleteSaveFile file(path);
    // The order matters: the commit is reached only when the open and the complete write have
    // succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.CommitComplete()) {
        ReportFileError(path);
        return;
    }
    m_folder = FolderOf(path);
    UseFile(path);
}

void CStopListDlg::UseFile(const QString& path)
{
    if (m_recent) {
        // Removing first keeps each path in the list once: A, B, C with C chosen becomes C, A, B.
        // An eleventh entry falls off the end.
        m_recent->removeAll(path);
        m_recent->prepend(path);
        while (m_recent->size() > kMaxRecent)
            m_recent->removeLast();
    }
    if (m_stopListPath)
        *m_stopListPath = path;
    m_fileLabel->setText(QStringLiteral(" ") + QDir::toNativeSeparators(path));
}

void CStopListDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter closes only on the close button; elsewhere it moves on.
        if (ControlId(focusWidget()) == CloseButton)
            Close();
        else
            focusNextChild();
        // Enter is used up here, so the base class does not get to act on it.
        return;
    }
    CResizableDlgBase::keyPressEvent(event);
}

bool CStopListDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    return CResizableDlgBase::eventFilter(watched, event);
}

void CStopListDlg::reject()
{
    // Escape and the window's close button arrive here in a QDialog. Going through Close() gives
    // them the same result codes and stores the folder too.
    Close();
}

void CStopListDlg::Close()
{
    // An open edit is accepted, not dropped. This has to come before m_modified is read, since
    // FinishEdit may set it.
    if (m_editor)
        m_editor->Finish(true);
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath).WriteString(kSection, kDefaultPathKey, m_folder);
    done(m_modified ? kModified : kUnchanged);
}
