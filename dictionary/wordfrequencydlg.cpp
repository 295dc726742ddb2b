/*
 * Shows the word-count options and carries them between the caller's fields and the controls. The
 * constructor builds every control whatever the mode; OnInitDialog then fills them from the public
 * members and hides those that go-list mode does not use. Only accept copies values back, so a
 * cancelled dialog leaves the members as the caller set them. The caller has to set the members,
 * m_goList and m_recentStopLists included, before OnInitDialog runs and read the results after
 * acceptance.
 */
#include "dictionary/wordfrequencydlg.h"

#include "dictionary/wordfreqtexts.h"
#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "panes/listids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Indexed by the value of m_unit, so the order has to stay all, document, set.
constexpr int kUnitIds[3] = {CWordFrequencyDlg::UnitAll, CWordFrequencyDlg::UnitDocument, CWordFrequencyDlg::UnitSet};
constexpr int kHelpTopic = 3001;
constexpr int kGoListHelpTopic = 3004;

}  // namespace

CWordFrequencyDlg::CWordFrequencyDlg(QWidget* parent) : CResizableDlgBase(kTemplateId, parent)
{
    m_strSection = QStringLiteral("dlgWordFrequency");
    setWindowTitle(LoadString(WordFreqText::OptionsTitle));
    auto* layout = new QVBoxLayout(this);
    auto* length = new QHBoxLayout;
    m_minCharsLabel = new QLabel(TextKey(WordFreqText::MinCharsLabel), this);
    SetControlId(m_minCharsLabel, MinCharsLabel);
    m_minCharsEdit = new QSpinBox(this);
    SetControlId(m_minCharsEdit, MinCharsEdit);
    m_minCharsEdit->setRange(1, kMaxMinChars);
    m_minCharsLabel->setBuddy(m_minCharsEdit);
    length->addWidget(m_minCharsLabel);
    length->addWidget(m_minCharsEdit);
    length->addStretch();
    layout->addLayout(length);

    auto* units = new QGroupBox(LoadString(WordFreqText::UnitGroup), this);  // no control id: translated here
    auto* unitLayout = new QVBoxLayout(units);
    for (int i = 0; i < 3; ++i) {
        // The captions come from consecutive text ids starting at UnitAll, so the third button
        // reads UnitAll + 2. Their order has to match kUnitIds.
        m_units[i] = new QRadioButton(TextKey(WordFreqText::UnitAll + i), units);
        SetControlId(m_units[i], kUnitIds[i]);
        unitLayout->addWidget(m_units[i]);
    }
    layout->addWidget(units);
    m_onlyActivatedCheck = new QCheckBox(TextKey(WordFreqText::OnlyActivated), this);
    SetControlId(m_onlyActivatedCheck, OnlyActivated);
    m_onlySegmentsCheck = new QCheckBox(TextKey(WordFreqText::OnlySegments), this);
    SetControlId(m_onlySegmentsCheck, OnlySegments);
    m_useStopListCheck = new QCheckBox(TextKey(WordFreqText::UseStopList), this);
    SetControlId(m_useStopListCheck, UseStopList);
    m_stopListCombo = new QComboBox(this);
    SetControlId(m_stopListCombo, StopListCombo);
    // The width follows these 30 characters instead of the longest entry, so a long file name
    // cannot stretch the dialog.
    m_stopListCombo->setMinimumContentsLength(30);
    m_stopListCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (QWidget* control : std::initializer_list<QWidget*>{m_onlyActivatedCheck, m_onlySegmentsCheck,
                                                            m_useStopListCheck, m_stopListCombo})
        layout->addWidget(control);
    connect(m_useStopListCheck, &QCheckBox::toggled, m_stopListCombo, &QWidget::setEnabled);

    auto* buttons = new QHBoxLayout;
    QPushButton* help = MakeIconButton(this, HelpButton, QStyle::SP_DialogHelpButton, HelpButtonTip);
    // m_goList is read at the click, because the caller sets it only after the constructor has
    // run.
    connect(help, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(int(HelpKind::Dictionary), m_goList ? kGoListHelpTopic : kHelpTopic); });
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(TextKey(ListText::Ok), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = box->addButton(TextKey(ListText::Cancel), QDialogButtonBox::RejectRole);
    SetControlId(ok, 1);
    SetControlId(cancel, 2);
    ok->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &CWordFrequencyDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CWordFrequencyDlg::reject);
    buttons->addWidget(help);
    buttons->addWidget(box);
    layout->addLayout(buttons);
}

bool CWordFrequencyDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    m_minCharsEdit->setValue(m_minChars);
    // A unit outside 0 to 2 checks no button, and accept then keeps m_unit unless the user picks
    // one.
    for (int i = 0; i < 3; ++i)
        m_units[i]->setChecked(i == m_unit);
    m_onlyActivatedCheck->setChecked(m_onlyActivated);
    m_onlySegmentsCheck->setChecked(m_onlySegments);
    m_useStopListCheck->setChecked(m_useStopList);
    if (m_goList) {
        setWindowTitle(QStringLiteral("%1 - %2").arg(LoadString(WordFreqText::OptionsTitle), LoadString(WordFreqText::GoListCommand)));
        for (QWidget* control : std::initializer_list<QWidget*>{m_minCharsLabel, m_minCharsEdit, m_useStopListCheck,
                                                                m_stopListCombo})
            control->hide();
    } else {
        // Emptied first, so that a second initialisation does not list the entries twice.
        m_stopListCombo->clear();
        // The item data tells the current list (0) from the recent files (index + 1): the first
        // recent file carries 1. accept relies on 0 meaning that no other file was chosen.
        m_stopListCombo->addItem(LoadString(WordFreqText::CurrentStopList), 0);
        if (m_recentStopLists) {
            for (int i = 0; i < m_recentStopLists->size(); ++i)
                m_stopListCombo->addItem(m_recentStopLists->at(i), i + 1);
        }
        m_stopListCombo->setCurrentIndex(0);
        // Set explicitly because toggled fires only on a change: a box that starts unchecked and
        // stays so would leave the combo enabled.
        m_stopListCombo->setEnabled(m_useStopList);
    }
    // Comes after the hiding, so that go-list mode gets a dialog without the gaps of the hidden
    // rows.
    adjustSize();
    return true;
}

void CWordFrequencyDlg::accept()
{
    // Cleared first, so that a file chosen in an earlier run does not survive when none is chosen
    // now.
    m_stopListFile.clear();
    if (!m_goList && m_useStopListCheck->isChecked() && m_stopListCombo->currentData().toInt() != 0)
        m_stopListFile = m_stopListCombo->currentText();
    if (!m_goList) {
        // Settles text still being edited into a number from 1 to kMaxMinChars before the value is
        // read.
        m_minCharsEdit->interpretText();
        m_minChars = m_minCharsEdit->value();
        m_useStopList = m_useStopListCheck->isChecked();
    }
    for (int i = 0; i < 3; ++i)
        if (m_units[i]->isChecked())
            m_unit = i;
    m_onlyActivated = m_onlyActivatedCheck->isChecked();
    m_onlySegments = m_onlySegmentsCheck->isChecked();
    CResizableDlgBase::accept();
}
