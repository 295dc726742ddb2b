/*
 * Builds a one-line text prompt and hands the result over through m_text. The constructor creates
 * the field and the buttons, SetText fills field and result together, and accept replaces the
 * result with the trimmed field content. Cancel runs QDialog::reject, which leaves m_text as
 * SetText stored it, so Text() alone does not tell OK from Cancel.
 */
#include "ui/richtextinputdlg.h"

#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "ui/lineeditlimit.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

namespace Text {
constexpr int Caption = 100524;
constexpr int Ok = 100525;
constexpr int Cancel = 100526;
constexpr int Title = 102383;
}  // namespace Text

constexpr int kHelpTopic = 1012;
constexpr int kHelpKind = 1;

}  // namespace

CRichTextInputDlg::CRichTextInputDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadString(Text::Title));
    m_edit = new QLineEdit(this);
    LimitLineEdit(m_edit, kMaxLength);
    m_edit->setMinimumWidth(300);
    m_edit->setAccessibleName(LoadString(Text::Caption));

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadString(Text::Ok), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(LoadString(Text::Cancel), QDialogButtonBox::RejectRole);
    m_help = buttons->addButton(QDialogButtonBox::Help);
    m_help->setToolTip(LoadString(HelpButtonTip));
    // Nothing is connected to this button here; the CRichTextInputDlg2 constructor shows it and
    // connects it.
    m_help->hide();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

void CRichTextInputDlg::SetText(const QString& text)
{
    m_text = text;
    m_edit->setText(text);
}

void CRichTextInputDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_edit->setFocus();
}

void CRichTextInputDlg::accept()
{
    // Stored before the base call, because QDialog::accept emits signals whose receivers may
    // already read Text(). A field holding only blanks gives an empty string and is still
    // accepted.
    m_text = m_edit->text().trimmed();
    QDialog::accept();
}

CRichTextInputDlg2::CRichTextInputDlg2(QWidget* parent) : CRichTextInputDlg(parent)
{
    m_help->show();
    connect(m_help, &QPushButton::clicked, this, &CRichTextInputDlg2::showHelp);
}

void CRichTextInputDlg2::SetTitle(const QString& title)
{
    if (!title.isEmpty())
        setWindowTitle(title);
}

void CRichTextInputDlg2::showHelp()
{
    // The click may have taken the focus to the button, so it goes back to the field before the
    // help opens.
    m_edit->setFocus();
    ShowHelpTopic(kHelpKind, kHelpTopic);
}
