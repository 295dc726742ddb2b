/*
 * Shows one tip file at a time in a modeless window and remembers the place between openings.
 * Initialisation reads the stored index, builds the sorted list of titles, brings the index into
 * range and shows that tip; the next and previous buttons then move the index and show again. The
 * several ways of closing meet in Save, which a flag limits to one write. The list holds titles
 * without their extension, from which the file path is put together each time a tip is shown.
 */
#include "app/tipdlg.h"

#include "app/framehelp.h"
#include "foundation/filehelpers.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "ui/richeditwnd.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("dlgTips");
const QString kShowKey = QStringLiteral("ShowOnStartUp");
const QString kIndexKey = QStringLiteral("Tipp");
const QString kTipExtension = QStringLiteral(".tip");
constexpr int kNumberLength = 8;
constexpr int kTextMargin = 5;

// Built anew on each call, so it follows the profile path as it is at that moment.
PrivateProfile Profile()
{
    return PrivateProfile(g_program.ProfilePath);
}

}  // namespace

CTipDlg::CTipDlg(QWidget* parent, const QString& programFolder)
    : CResizableDlgBase(kTemplateId, parent), m_folder(TipsFolder(programFolder))
{
    // The window deletes itself on closing, so it must be created with new and never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_strSection = kSection;
    setWindowTitle(TextKey(FrameHelpText::TipsTitle));

    m_text = new CRichEditWnd(this);
    m_text->Create(kStyleMultiline | kStyleAutoVScroll | kStyleVScroll | kStyleBorder | kStyleReadOnly | kStyleVisible
                       | kStyleChild,
                   QRect(), this, TextView);
    m_text->document()->setDocumentMargin(kTextMargin);
    m_text->setMinimumSize(420, 200);

    m_startUp = new QCheckBox(TextKey(FrameHelpText::TipsShowOnStartUp), this);
    SetControlId(m_startUp, StartUpCheck);
    auto* previous = new QPushButton(TextKey(FrameHelpText::TipsPrevious), this);
    SetControlId(previous, PreviousButton);
    auto* next = new QPushButton(TextKey(FrameHelpText::TipsNext), this);
    SetControlId(next, NextButton);
    auto* close = new QPushButton(TextKey(FrameHelpText::Close), this);
    SetControlId(close, 1);
    close->setDefault(true);
    for (QPushButton* button : {previous, next})
        button->setAutoDefault(false);
    connect(previous, &QPushButton::clicked, this, &CTipDlg::ShowPreviousTip);
    connect(next, &QPushButton::clicked, this, &CTipDlg::ShowNextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startUp);
    buttons->addStretch();
    buttons->addWidget(previous);
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
}

// The check box that Save reads still exists here, because child widgets are deleted only later,
// by the base class destructors.
CTipDlg::~CTipDlg()
{
    // A window destroyed without being closed keeps its place as well.
    Save();
}

bool CTipDlg::ShowOnStartUp()
{
    // A profile without the entry counts as on.
    return Profile().GetInt(kSection, kShowKey, 1) != 0;
}

QString CTipDlg::TipsFolder(const QString& programFolder)
{
    const QString format = HelpResource::TipsFolderFormat();
    const QString folder = format.arg(programFolder, g_pStringStore->GetLanguageCode());
    if (QFileInfo(folder).isDir())
        return folder;
    // The fallback is not tested for existence. If it is missing too, the list stays empty and no
    // tip is shown.
    return format.arg(programFolder, LanguageCodeName(1));
}

bool CTipDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    // Kept before the first tip is shown, because each tip writes its number into the window
    // title. Building on the current title would pile the numbers up.
    m_resourceTitle = windowTitle();
    const PrivateProfile profile = Profile();
    m_startUp->setChecked(profile.GetInt(kSection, kShowKey, 1) != 0);
    m_index = profile.GetInt(kSection, kIndexKey, 0);
    BuildTipList();
    // Past the last tip (or a damaged value) the tips start again.
    if (m_index < 0 || m_index >= m_titles.size())
        m_index = 0;
    ShowCurrentTip();
    return true;
}

void CTipDlg::BuildTipList()
{
    m_titles.clear();
    QDir folder(m_folder);
    folder.setNameFilters({QStringLiteral("*") + kTipExtension});
    folder.setFilter(QDir::Files | QDir::Readable);
    // Sorting is left to the insertion below, which ignores case.
    folder.setSorting(QDir::NoSort);
    for (const QString& name : folder.entryList()) {
        if (!name.endsWith(kTipExtension))
            continue;   // "X.TIP" would be looked for as "X.tip"
        const QString title = name.chopped(kTipExtension.size());
        qsizetype at = 0;
        // Finds the first title greater than the new one. With "a" and "C" in the list, "B" passes
        // "a", stops at "C" and goes in at 1; equal titles go behind each other.
        while (at < m_titles.size() && m_titles.at(at).compare(title, Qt::CaseInsensitive) <= 0)
            ++at;
        m_titles.insert(at, title);
    }
}

void CTipDlg::ShowCurrentTip()
{
    if (m_index < 0 || m_index >= m_titles.size())
        return;
    // Cleared before the file is opened, so an unreadable tip gives an empty view and not the text
    // of the tip before.
    m_text->clear();
    const QString title = m_titles.at(m_index);
    QFile file(m_folder + title + kTipExtension);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray rtf = file.readAll();
    m_text->StreamInRtf(&rtf, false);
    m_text->SetSel(0, 0);
    // The number comes from the last eight characters of the title: "Tip00000012" gives
    // "00000012", shown as (12).
    setWindowTitle(QStringLiteral("%1   (%2)").arg(m_resourceTitle, QString::number(ReadLeadingInt(QStringView(title).right(kNumberLength)))));
}

void CTipDlg::ShowNextTip()
{
    if (m_titles.isEmpty())
        return;
    // With five tips, index 4 goes on to 0; ShowPreviousTip turns 0 into 4.
    m_index = m_index + 1 >= m_titles.size() ? 0 : m_index + 1;
    ShowCurrentTip();
}

void CTipDlg::ShowPreviousTip()
{
    if (m_titles.isEmpty())
        return;
    m_index = m_index <= 0 ? int(m_titles.size()) - 1 : m_index - 1;
    ShowCurrentTip();
}

// Runs from done(), closeEvent() and the destructor, and one closing can pass through more than
// one of them. The first call writes, later ones return.
void CTipDlg::Save()
{
    if (m_saved || g_program.ProfilePath.isEmpty())
        return;
    m_saved = true;
    // The next opening shows the following tip; past the last one it
    // starts again at the first.
    PrivateProfile profile = Profile();
    profile.WriteInt(kSection, kShowKey, m_startUp->isChecked() ? 1 : 0);
    // Stored without wrapping. After the last of five tips 5 is written, and the next opening sets
    // it to 0, or shows a sixth tip if one was added meanwhile.
    profile.WriteInt(kSection, kIndexKey, m_index + 1);
}

// Accepting and rejecting the dialog both come through here, so the Close button and Escape need
// no saving of their own.
void CTipDlg::done(int result)
{
    Save();
    CResizableDlgBase::done(result);
}

void CTipDlg::closeEvent(QCloseEvent* event)
{
    Save();
    CResizableDlgBase::closeEvent(event);
}
