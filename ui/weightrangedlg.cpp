/*
 * Lets the user edit two weights in spin boxes and keeps the lower from ending above the upper.
 * The dialog filters the events of both fields: on loss of focus the typed text is interpreted and
 * the field just left gives way to the other. The results in m_lower and m_upper change in accept
 * alone, so after Cancel they are still the values passed in.
 */
#include "ui/weightrangedlg.h"

#include "foundation/help.h"
#include "foundation/stringstore.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {

namespace Text {
constexpr int LowerLabel = 1251;
constexpr int UpperLabel = 1252;
}  // namespace Text

constexpr int kMinWeight = 0;
constexpr int kMaxWeight = 100;
constexpr int kHelpKind = 1;
constexpr int kHelpTopic = 1027;

QSpinBox* weightEdit(QWidget* parent, int value)
{
    auto* edit = new QSpinBox(parent);
    // The range has to come before the value: a new QSpinBox ends at 99, so a value of 100 set
    // first would be cut to 99.
    edit->setRange(kMinWeight, kMaxWeight);
    edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    edit->setValue(value);
    return edit;
}

}  // namespace

CWeightRangeDlg::CWeightRangeDlg(QWidget* parent, int lower, int upper)
    : QDialog(parent), m_lower(lower), m_upper(upper)
{
    m_lowerEdit = weightEdit(this, lower);
    m_upperEdit = weightEdit(this, upper);
    // Leaving a field is its losing the focus: Return confirms the dialog
    // with the values as typed, which OK then orders.
    m_lowerEdit->installEventFilter(this);
    m_upperEdit->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setToolTip(LoadString(HelpButtonTip));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelpTopic(kHelpKind, kHelpTopic); });

    auto* layout = new QFormLayout(this);
    layout->addRow(LoadString(Text::LowerLabel), m_lowerEdit);
    layout->addRow(LoadString(Text::UpperLabel), m_upperEdit);
    layout->addRow(buttons);
}

// The field being left yields: with 50 to 30, leaving the lower field makes it 30, while leaving
// the upper one makes that 50.
void CWeightRangeDlg::lowerLeft()
{
    if (m_lowerEdit->value() > m_upperEdit->value())
        m_lowerEdit->setValue(m_upperEdit->value());
}

void CWeightRangeDlg::upperLeft()
{
    if (m_upperEdit->value() < m_lowerEdit->value())
        m_upperEdit->setValue(m_lowerEdit->value());
}

CWeightRangeDlg::~CWeightRangeDlg()
{
    // A field that still has the focus reports leaving it while the base
    // destroys it, when the members of this class are gone already.
    m_lowerEdit->removeEventFilter(this);
    m_upperEdit->removeEventFilter(this);
}

bool CWeightRangeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        auto* edit = static_cast<QSpinBox*>(watched);
        // The filter sees the event before the spin box does, so the typed text is not yet its
        // value and must be interpreted here.
        edit->interpretText();
        if (edit == m_lowerEdit)
            lowerLeft();
        else if (edit == m_upperEdit)
            upperLeft();
    }
    return QDialog::eventFilter(watched, event);
}

void CWeightRangeDlg::accept()
{
    m_lowerEdit->interpretText();
    m_upperEdit->interpretText();
    // Ordering by the lower field alone is enough: 50 to 30 becomes 30 to 30, and an ordered pair
    // stays as it is.
    lowerLeft();
    m_lower = m_lowerEdit->value();
    m_upper = m_upperEdit->value();
    QDialog::accept();
}
