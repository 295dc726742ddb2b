/*
 * Asks for the name, colour and memo of a new code and leaves the answers in m_name, m_color and
 * m_memo. The opener's data, such as m_parentCode, m_pDoc and m_names, has to be in place before
 * OnInitDialog, which decides from it whether the colour can be inherited. InheritToggled,
 * ChooseColour and accept all change m_color and then repaint the swatch through ShowColour.
 * Whether to inherit is remembered in the profile between uses.
 */
#include "panes/newcodedlg.h"

#include "document/colorsrole.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "panes/treetexts.h"
#include "platform/profile/privateprofile.h"
#include "store/storeids.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("NewCodeDlg");
const QString kInheritKey = QStringLiteral("InheritColor");
constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kNameGroupId = 1160;
constexpr int kMemoGroupId = 1161;

/// Shows one colour, filled to its edges.
class ColourSwatch : public QWidget {
public:
    explicit ColourSwatch(QWidget* parent) : QWidget(parent)
    {
        // Without this Qt would not paint the Window colour that Show puts into the palette, and
        // the swatch would stay blank.
        setAutoFillBackground(true);
        setMinimumSize(40, 18);
    }
    void Show(COLORREF colour)
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)));
        setPalette(palette);
        update();
    }
};

}  // namespace

CNewCodeDlg::CNewCodeDlg(QWidget* parent) : CResizableDlgBase(kTemplateId, parent)
{
    setWindowTitle(TextKey(TreeText::NewCodeCaption, "New code"));
    m_strSection = kSection;

    auto* nameGroup = new QGroupBox(TextKey(TreeText::NameGroup, "Name"), this);
    SetControlId(nameGroup, kNameGroupId);
    m_nameField = new QLineEdit(nameGroup);
    SetControlId(m_nameField, kNameId);
    m_nameField->setFrame(false);
    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setPointSize(8);
    m_nameField->setFont(nameFont);
    m_inherit = new QCheckBox(TextKey(TreeText::InheritColour, "Colour of the parent code"), nameGroup);
    SetControlId(m_inherit, kInheritId);
    m_colourButton = new QPushButton(QStringLiteral("..."), nameGroup);
    SetControlId(m_colourButton, kColourButtonId);
    m_colourButton->setFixedWidth(32);
    // An auto-default button becomes the default when it gets the focus. Switching that off here
    // and on Help and Cancel leaves Enter to the OK button.
    m_colourButton->setAutoDefault(false);
    m_swatch = new ColourSwatch(nameGroup);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(m_colourButton);
    colourRow->addSpacing(10);
    colourRow->addWidget(m_swatch, 1);
    colourRow->addSpacing(10);
    auto* nameLayout = new QVBoxLayout(nameGroup);
    nameLayout->addWidget(m_nameField);
    nameLayout->addLayout(colourRow);
    nameLayout->addWidget(m_inherit);

    auto* memoGroup = new QGroupBox(TextKey(TreeText::MemoGroup, "Memo"), this);
    SetControlId(memoGroup, kMemoGroupId);
    m_memoField = new QTextEdit(memoGroup);
    SetControlId(m_memoField, kMemoId);
    // Pasted text loses its formatting at once, so the user sees what accept will read with
    // toPlainText.
    m_memoField->setAcceptRichText(false);
    m_memoField->setFrameShape(QFrame::NoFrame);
    auto* memoLayout = new QVBoxLayout(memoGroup);
    memoLayout->addWidget(m_memoField);

    auto* help = new QPushButton(this);
    SetControlId(help, kHelpId);
    help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    help->setToolTip(LoadString(HelpButtonTip));
    help->setAutoDefault(false);
    auto* ok = new QPushButton(TextKey(TreeText::Ok, "OK"), this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(TextKey(TreeText::Cancel, "Cancel"), this);
    SetControlId(cancel, kCancelId);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameGroup);
    layout->addWidget(memoGroup, 1);
    layout->addLayout(buttons);
    resize(320, 300);

    connect(ok, &QPushButton::clicked, this, &CNewCodeDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CNewCodeDlg::reject);
    connect(m_inherit, &QCheckBox::toggled, this, &CNewCodeDlg::InheritToggled);
    connect(m_colourButton, &QPushButton::clicked, this, &CNewCodeDlg::ChooseColour);
    connect(help, &QPushButton::clicked, this, [this] {
        // The click moved the focus to the help button; typing can go on in the name.
        m_nameField->setFocus();
        ShowHelpTopic(1, kHelpTopic);
    });
}

// Without a document or a parent code it returns m_color itself, so assigning the result changes
// nothing.
COLORREF CNewCodeDlg::ParentColour() const
{
    return m_pDoc && m_parentCode ? m_pDoc->GetItemColor(ObjectKind::Codes, m_parentCode) : m_color;
}

void CNewCodeDlg::ShowColour()
{
    // The cast holds because the constructor puts a ColourSwatch into m_swatch; a different widget
    // there would make it undefined.
    static_cast<ColourSwatch*>(m_swatch)->Show(m_color);
}

bool CNewCodeDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    if (m_parentCode) {
        // Inheriting is the choice as long as the profile has no entry, since the fallback is 1.
        const bool inherit = PrivateProfile(g_program.ProfilePath).GetInt(kSection, kInheritKey, 1) != 0;
        // Keeps setChecked from running InheritToggled early. The explicit call below then runs it
        // once, also when the state did not change and no signal would have come.
        const QSignalBlocker quiet(m_inherit);
        m_inherit->setChecked(inherit);
        m_inherit->setEnabled(true);
    } else {
        m_inherit->setChecked(false);
        m_inherit->setEnabled(false);
    }
    InheritToggled();
    m_nameField->setFocus();
    return true;
}

// Ticking the box overwrites a colour chosen before. Unticking does not bring it back: m_color
// stays at the parent's colour until the user picks another.
void CNewCodeDlg::InheritToggled()
{
    const bool inherit = m_parentCode && m_inherit->isChecked();
    m_colourButton->setEnabled(!inherit);
    if (inherit)
        m_color = ParentColour();
    ShowColour();
}

void CNewCodeDlg::ChooseColour()
{
    if (!m_chooseColour)
        return;
    QList<COLORREF> used;
    if (m_pDoc)
        m_pDoc->ListUsedColors(used, ObjectKind::Codes);
    // The chooser works on a copy, so cancelling it leaves m_color as it was.
    COLORREF colour = m_color;
    if (m_chooseColour(this, colour, used)) {
        m_color = colour;
        ShowColour();
    }
}

void CNewCodeDlg::accept()
{
    // Names are compared without outer blanks and without regard to case, so " Trust " clashes
    // with "trust". An empty name skips the comparison.
    const QString name = m_nameField->text().trimmed();
    if (!name.isEmpty() && !m_names.isEmpty()) {
        for (const QString& used : std::as_const(m_names)) {
            if (name.compare(used.trimmed(), Qt::CaseInsensitive) == 0) {
                ShowMessage(LoadString(TreeText::NameInUse), MessageKind::Warning);
                // Leaving before the base class is called keeps the dialog open, with m_name and
                // m_memo still unset by this attempt.
                return;
            }
        }
    }
    m_name = name;
    m_memo = m_memoField->toPlainText().trimmed();
    // The parent's colour may have changed while the dialog was open.
    if (m_parentCode && m_inherit->isChecked()) {
        m_color = ParentColour();
        ShowColour();
    }
    // Without a parent the box was forced off by OnInitDialog; writing that would replace the
    // user's real preference with 0.
    if (m_parentCode)
        PrivateProfile(g_program.ProfilePath).WriteInt(kSection, kInheritKey, m_inherit->isChecked() ? 1 : 0);
    CResizableDlgBase::accept();
}
