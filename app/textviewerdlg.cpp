/*
 * Shows rich text read-only, either from a help file chosen by kind and language or from bytes the
 * caller put into the buffer. The constructor builds the controls and works out title and file
 * path, but the text is loaded only in OnInitDialog, so the caller can fill the buffer in between.
 * That buffer serves both directions: it is emptied once its content is in the view, and saving
 * fills it again before the dialog ends. The kind decides the source, the title and which buttons
 * are visible.
 */
#include "app/textviewerdlg.h"

#include "app/framehelp.h"
#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "ui/dialogtext.h"
#include "ui/richeditwnd.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

struct KindInfo {
    int kind;
    int titleTextId;
    const char* file;   // the file's format under the program folder; null for texts in memory
};

// Searched by kind, so the order of the rows is free. The rows with a null file must be the kinds
// that IsInMemory accepts, because HelpTextFile relies on that test to return before it uses the
// format. A new in-memory kind needs a change in both places.
constexpr KindInfo kKinds[] = {
    {CTextViewerDlg::TableImport, 199060, "%1Manuals/%2/excelimp_%3.rtf"},
    {CTextViewerDlg::DocumentPictures, 199061, "%1Manuals/%2/docpic_%3.rtf"},
    {CTextViewerDlg::CodeMatrixBrowser, 199062, "%1Manuals/%2/cm_browser_%3.rtf"},
    {CTextViewerDlg::CodeRelationsBrowser, 199063, "%1Manuals/%2/co_browser_%3.rtf"},
    {CTextViewerDlg::SequenceBrowser, 199064, "%1Manuals/%2/seq_browser_%3.rtf"},
    {CTextViewerDlg::TableCodeCrosstab, 199065, "%1Manuals/%2/tcc_browser_%3.rtf"},
    {CTextViewerDlg::CodeRelationsTable, 199066, "%1Manuals/%2/crt_browser_%3.rtf"},
    {CTextViewerDlg::CodeTableImport, 199067, "%1Manuals/%2/excelimpcodes_%3.rtf"},
    {CTextViewerDlg::SupportInformation, 199068, nullptr},
    {CTextViewerDlg::InMemoryText, 199069, nullptr},
    {CTextViewerDlg::TypologyBrowser, 199070, "%1Manuals/%2/typ_browser_%3.rtf"},
};
constexpr int kShortcutsTitle = 199071;
constexpr char kShortcutsFile[] = "%1Manuals/%2/shortcuts_%3.rtf";

// Null for a kind without a row; the callers then take the shortcuts title and file.
const KindInfo* InfoOf(int kind)
{
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return &info;
    return nullptr;
}

bool IsInMemory(int kind)
{
    return kind == CTextViewerDlg::SupportInformation || kind == CTextViewerDlg::InMemoryText;
}

QPushButton* Button(QWidget* parent, int id, int textId)
{
    auto* button = new QPushButton(TextKey(textId), parent);
    SetControlId(button, id);
    // In a dialog a push button is auto-default unless told otherwise, and Enter would press it
    // while it has the focus. Switched off here, so that Enter stays with the default button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CTextViewerDlg::CTextViewerDlg(QWidget* parent, const QString& text, int kind)
    : CResizableDlgBase(kTemplateId, parent), m_kind(kind), m_folderOrTitle(text)
{
    m_strSection = QStringLiteral("dlgTextViewer");
    m_view = new CRichEditWnd(this);
    m_view->Create(kStyleMultiline | kStyleAutoVScroll | kStyleVScroll | kStyleBorder | kStyleNoHideSel
                       | kStyleWantReturn | kStyleReadOnly | kStyleVisible | kStyleChild,
                   QRect(), this, TextView);
    m_view->document()->setDocumentMargin(kTextMargin);
    m_view->setMinimumSize(320, 200);

    m_help = MakeIconButton(this, HelpButton, QStyle::SP_DialogHelpButton, HelpButtonTip);
    m_related = Button(this, RelatedButton, FrameHelpText::ViewerRelated);
    m_save = Button(this, SaveButton, FrameHelpText::ViewerSave);
    auto* copy = Button(this, CopyButton, FrameHelpText::ViewerCopy);
    // The two import kinds are shown as a hint before an import goes on, hence OK instead of
    // Close.
    m_ok = Button(this, OkButton,
                  kind == TableImport || kind == CodeTableImport ? DialogText::Ok : FrameHelpText::Close);
    m_ok->setDefault(true);
    const bool support = kind == SupportInformation;
    for (QPushButton* button : {m_help, m_related, m_save})
        button->setVisible(support);
    // Stays off until SetRelatedDocument supplies both a target and an opener.
    m_related->setEnabled(false);

    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(int(HelpKind::Program), kHelpTopic); });
    connect(m_related, &QPushButton::clicked, this, &CTextViewerDlg::OpenRelatedDocument);
    connect(m_save, &QPushButton::clicked, this, &CTextViewerDlg::SaveAndClose);
    connect(copy, &QPushButton::clicked, this, &CTextViewerDlg::CopyToClipboard);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(Accepted); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addWidget(m_related);
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    const KindInfo* info = InfoOf(kind);
    QString title = LoadString(info ? info->titleTextId : kShortcutsTitle);
    // Appended directly, with no separator put in between.
    if (support)
        title += m_folderOrTitle;
    m_strTitle = title;
    m_filePath = HelpTextFile(text, kind);
}

int CTextViewerDlg::TitleTextId(int kind)
{
    const KindInfo* info = InfoOf(kind);
    return info ? info->titleTextId : kShortcutsTitle;
}

// The formats have nothing between "%1" and "Manuals", so the folder must end in "/".
QString CTextViewerDlg::HelpTextFile(const QString& folder, int kind)
{
    if (IsInMemory(kind))
        return QString();
    const KindInfo* info = InfoOf(kind);
    return LocalisedFile(QString::fromLatin1(info ? info->file : kShortcutsFile), folder,
                         g_pStringStore->GetLanguageCode(), LanguageCodeName(1));
}

void CTextViewerDlg::SetRelatedDocument(const QString& target, std::function<bool(const QString&)> opener)
{
    m_relatedTarget = target;
    m_opener = std::move(opener);
    m_related->setEnabled(m_opener && !m_relatedTarget.isEmpty());
}

// File kinds discard whatever the buffer held and read it anew from the file; in-memory kinds use
// the caller's bytes as they are. An empty buffer skips the streaming.
bool CTextViewerDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    if (!IsInMemory(m_kind)) {
        m_buffer.clear();
        QFile file(m_filePath);
        // A help text that cannot be read leaves the view empty.
        if (file.open(QIODevice::ReadOnly))
            m_buffer = file.readAll();
    }
    if (!m_buffer.isEmpty())
        m_view->StreamInRtf(&m_buffer, false);
    m_buffer.clear();
    m_view->SetSel(0, 0);
    // Centres on the parent, or on the free area of the primary screen if there is none. A 400 x
    // 300 dialog over a parent at (100, 100) of 800 x 600 moves to (300, 250).
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter((parentWidget() ? parentWidget()->geometry() : screen->availableGeometry()).center());
        move(frame.topLeft());
    }
    return true;
}

void CTextViewerDlg::CopyToClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    QByteArray rtf;
    m_view->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setText(m_view->document()->toPlainText());
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    clipboard->setMimeData(data);
}

// The buffer has to be filled before done(), since the caller reads it as soon as exec() returns.
void CTextViewerDlg::SaveAndClose()
{
    m_buffer.clear();
    m_view->StreamOutRtf(&m_buffer, RtfOutOption::WithObjects);
    done(SavedResult);
}

void CTextViewerDlg::OpenRelatedDocument()
{
    // Tested again because the method is public and can run without the button.
    if (m_opener && !m_relatedTarget.isEmpty())
        m_opener(m_relatedTarget);
}

void CTextViewerDlg::reject()
{
    // Callers must compare with 2: QDialog::Rejected is 0 and does not occur on this path.
    done(2);
}
