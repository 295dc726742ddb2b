/*
 * Edits a private copy of the retrieval settings and shows how many segments they would retrieve.
 * Choosing a function loads its stored code, number and variant from the copy into the controls. A
 * change to those inputs goes the other way: the slot marks the copy as changed, StoreSettings
 * reads the controls into it, and UpdateCount asks the host for a new count. StoreSettings has to
 * run before UpdateCount, which looks at the copy and not at the controls. Accepting writes a
 * changed copy back to the caller's settings and then notifies the host through the event loop;
 * rejecting leaves those settings as they were.
 */
#include "retrieval/retrievalfunctiondlg.h"

#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/retrievalids.h"
#include "ui/viewtypeahead.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Control ids of the dialog's template.
namespace Control {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int ChooseCode = 3;
constexpr int RemoveCodes = 4;
constexpr int TakeActivated = 5;
constexpr int Help = 9;
constexpr int Functions = 1054;
constexpr int VariantP = 1055;
constexpr int VariantR = 1056;
constexpr int VariantPThenR = 1059;
constexpr int Subcodes = 1071;
constexpr int NumberLabel = 1103;
constexpr int Explanation = 1112;
constexpr int CodeName = 1113;
constexpr int SlotC = 1114;
constexpr int Number = 1115;
constexpr int Count = 1116;
constexpr int OutputGroup = 1119;
constexpr int CodeList = 1150;
constexpr int SlotB = 1151;
constexpr int SlotA = 1152;
// The picture of function n gets the id FirstPicture + n, so the ten pictures take up 1153 to
// 1162. A new control id must stay out of that range.
constexpr int FirstPicture = 1153;
constexpr int FunctionGroup = 1224;
constexpr int ExplanationGroup = 1228;
}  // namespace Control

constexpr int kHelpKind = 1;
constexpr int kHelpTopic = 1033;
// Upper limit of the number field in both of its roles, the minimum count and the distance.
constexpr int kMaximumNumber = 10000;
// The combo's order of the functions.
constexpr int kFunctionOrder[] = {0, 1, 4, 2, 3, 5, 6, 7, 8, 9};

// A small picture of what a function retrieves: the A codes' segments as
// blue bars, code B's as a red bar, the retrieved part in green.
QPixmap FunctionPicture(RetrievalFunction function)
{
    QPixmap picture(120, 44);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QColor(150, 150, 150));
    // The one pixel pen draws one pixel beyond the given width and height, so 119 by 43 puts the
    // frame exactly on the edge of the 120 by 44 picture.
    p.drawRect(0, 0, 119, 43);
    if (function == RetrievalFunction::Plain)
        return picture;
    const QColor a(90, 130, 220);
    const QColor b(210, 80, 80);
    const QColor found(60, 170, 80);
    // Bars are 7 pixels high. The source bars lie at y 8 and 18 and the result at y 30, so the
    // rows never touch and the result can be compared with the bars above it.
    const auto bar = [&p](int x, int y, int w, const QColor& colour) { p.fillRect(x, y, w, 7, colour); };
    switch (function) {
    case RetrievalFunction::Intersection:
    case RetrievalFunction::AtLeast:
        // The A bars cover x 10 to 70 and 45 to 105. They share 45 to 70, hence a green bar at 45
        // that is 25 wide.
        bar(10, 8, 60, a), bar(45, 18, 60, a), bar(45, 30, 25, found);
        break;
    // Same two bars as for the intersection, but the result runs from the earliest start to the
    // latest end: 10 to 105, which is 95 wide.
    case RetrievalFunction::IntersectionOuter: bar(10, 8, 60, a), bar(45, 18, 60, a), bar(10, 30, 95, found); break;
    case RetrievalFunction::NoOverlap: bar(10, 8, 30, a), bar(60, 18, 50, a), bar(10, 30, 30, found), bar(60, 30, 50, found); break;
    case RetrievalFunction::OnlyCode: bar(10, 8, 40, b), bar(70, 18, 40, a), bar(10, 30, 40, found); break;
    case RetrievalFunction::Enclosing: bar(10, 8, 100, b), bar(40, 18, 30, a), bar(40, 30, 30, found); break;
    // The first A bar, 30 to 60, runs into B's 10 to 50 and is left out. The second starts at 70,
    // clear of B, and is the one shown as found.
    case RetrievalFunction::NotOverlapping: bar(10, 8, 40, b), bar(30, 18, 30, a), bar(70, 18, 40, a), bar(70, 30, 40, found); break;
    case RetrievalFunction::FollowedBy: bar(10, 18, 40, a), bar(70, 8, 40, b), bar(10, 30, 40, found); break;
    case RetrievalFunction::Near: bar(70, 18, 40, a), bar(10, 8, 40, b), bar(70, 30, 40, found); break;
    default: break;
    }
    return picture;
}

}  // namespace

CRetrievalFunctionDlg::CRetrievalFunctionDlg(IRetrievalFunctionHost* host, OptionsRecord* settings, QWidget* parent)
    : CResizableDlgBase(kTemplateId, parent), m_host(host), m_settings(settings)
{
    // The dialog is modeless and deletes itself once closed, so it must be created on the heap,
    // and a caller must not use its pointer after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_strSection = QStringLiteral("dlgTextRetrieval");
    setWindowTitle(TextKey(RetrievalText::DialogCaption, "Retrieval function"));
    // All editing happens on this copy. Without settings the copy keeps its default values, and
    // accept has nothing to write back to.
    if (m_settings)
        m_working = *m_settings;
    // Starting a running timer begins its interval again, so a burst of keystrokes ends in one
    // count, after the last of them.
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    connect(&m_typing, &QTimer::timeout, this, &CRetrievalFunctionDlg::OnInputChanged);

    // The function, its picture.
    auto* functionGroup = new QGroupBox(TextKey(RetrievalText::FunctionGroup, "Function"), this);
    SetControlId(functionGroup, Control::FunctionGroup);
    m_functions = new QComboBox(functionGroup);
    SetControlId(m_functions, Control::Functions);
    auto* pictures = new QWidget(functionGroup);
    auto* pictureStack = new QGridLayout(pictures);
    pictureStack->setContentsMargins(0, 0, 0, 0);
    // The position in m_pictures is the function's number, which ShowFunction relies on when it
    // picks the picture to show.
    for (int function = 0; function < 10; ++function) {
        auto* picture = new QLabel(pictures);
        SetControlId(picture, Control::FirstPicture + function);
        picture->setPixmap(FunctionPicture(RetrievalFunction(function)));
        picture->setVisible(false);
        // All pictures share one grid cell. The area therefore keeps its place whichever of them
        // is visible.
        pictureStack->addWidget(picture, 0, 0);
        m_pictures << picture;
    }
    auto* functionRow = new QHBoxLayout(functionGroup);
    functionRow->addWidget(m_functions, 1);
    functionRow->addWidget(pictures);

    // A: the listed codes.
    m_slotA = new QGroupBox(QStringLiteral("A:"), this);
    SetControlId(m_slotA, Control::SlotA);
    m_codes = new TypeAheadListWidget(m_slotA);
    SetControlId(m_codes, Control::CodeList);
    // The list is sorted by name, so a row says nothing about the position in codeIds. Each item
    // carries its code id as data instead.
    m_codes->setSortingEnabled(true);
    m_codes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_codes->setMinimumHeight(135);
    m_takeActivated = new QPushButton(TextKey(RetrievalText::TakeActivated, "Activated codes"), m_slotA);
    SetControlId(m_takeActivated, Control::TakeActivated);
    m_remove = new QPushButton(TextKey(RetrievalText::RemoveCodes, "Remove"), m_slotA);
    SetControlId(m_remove, Control::RemoveCodes);
    auto* slotALayout = new QGridLayout(m_slotA);
    slotALayout->addWidget(m_codes, 0, 0, 1, 3);
    slotALayout->addWidget(m_takeActivated, 1, 0);
    slotALayout->addWidget(m_remove, 1, 1);
    slotALayout->setColumnStretch(2, 1);

    // B: the function's own code.
    m_slotB = new QGroupBox(QStringLiteral("B:"), this);
    SetControlId(m_slotB, Control::SlotB);
    m_chooseCode = new QPushButton(QStringLiteral("..."), m_slotB);
    SetControlId(m_chooseCode, Control::ChooseCode);
    m_chooseCode->setFixedWidth(32);
    m_codeName = new QLabel(QStringLiteral("?"), m_slotB);
    SetControlId(m_codeName, Control::CodeName);
    m_codeName->setFrameShape(QFrame::StyledPanel);
    auto* slotBLayout = new QHBoxLayout(m_slotB);
    slotBLayout->addWidget(m_chooseCode);
    slotBLayout->addWidget(m_codeName, 1);

    // C: the number.
    m_slotC = new QGroupBox(QStringLiteral("C:"), this);
    SetControlId(m_slotC, Control::SlotC);
    m_numberLabel = new QLabel(m_slotC);
    SetControlId(m_numberLabel, Control::NumberLabel);
    m_number = new QSpinBox(m_slotC);
    SetControlId(m_number, Control::Number);
    // A typed value below the minimum is raised when editing ends: with a range starting at 2, a
    // typed 1 becomes 2 and does not fall back to the previous number.
    m_number->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_number->setRange(0, kMaximumNumber);
    auto* slotCLayout = new QHBoxLayout(m_slotC);
    slotCLayout->addWidget(m_numberLabel, 1);
    slotCLayout->addWidget(m_number);

    // The output variant.
    m_outputGroup = new QGroupBox(TextKey(RetrievalText::OutputGroup, "Output"), this);
    SetControlId(m_outputGroup, Control::OutputGroup);
    m_variants = new QButtonGroup(this);
    auto* outputLayout = new QVBoxLayout(m_outputGroup);
    const std::pair<int, int> variants[] = {{Control::VariantP, RetrievalText::VariantP},
                                            {Control::VariantR, RetrievalText::VariantR},
                                            {Control::VariantPThenR, RetrievalText::VariantPThenR}};
    for (int variant = 0; variant < 3; ++variant) {
        auto* radio = new QRadioButton(TextKey(variants[variant].second, "Variant"), m_outputGroup);
        SetControlId(radio, variants[variant].first);
        // The button id is the variant number kept in the settings: 0, 1 and 2 in the order of the
        // array above. Reordering that array would change the meaning of stored settings.
        m_variants->addButton(radio, variant);
        m_variantButtons << radio;
        outputLayout->addWidget(radio);
    }

    m_subcodes = new QCheckBox(TextKey(RetrievalText::IncludeSubcodes, "Include subcodes"), this);
    SetControlId(m_subcodes, Control::Subcodes);

    auto* explanationGroup = new QGroupBox(TextKey(RetrievalText::ExplanationGroup, "Explanation"), this);
    SetControlId(explanationGroup, Control::ExplanationGroup);
    m_explanation = new QLabel(explanationGroup);
    SetControlId(m_explanation, Control::Explanation);
    m_explanation->setWordWrap(true);
    m_explanation->setMinimumHeight(36);
    auto* explanationLayout = new QVBoxLayout(explanationGroup);
    explanationLayout->addWidget(m_explanation);

    m_count = new QLabel(this);
    SetControlId(m_count, Control::Count);
    m_count->setFrameShape(QFrame::StyledPanel);
    QFont bold = m_count->font();
    bold.setBold(true);
    m_count->setFont(bold);

    auto* help = new QToolButton(this);
    SetControlId(help, Control::Help);
    help->setText(QStringLiteral("?"));
    help->setToolTip(LoadString(HelpButtonTip));
    auto* ok = new QPushButton(TextKey(RetrievalText::Ok, "OK"), this);
    SetControlId(ok, Control::Ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(TextKey(RetrievalText::Cancel, "Cancel"), this);
    SetControlId(cancel, Control::Cancel);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_slotC, 1);
    middle->addWidget(m_outputGroup, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addWidget(m_count, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(functionGroup);
    layout->addWidget(m_slotA, 1);
    layout->addWidget(m_slotB);
    layout->addLayout(middle);
    layout->addWidget(m_subcodes);
    layout->addWidget(explanationGroup);
    layout->addLayout(buttons);

    setMinimumSize(440, 600);

    connect(m_functions, &QComboBox::currentIndexChanged, this, &CRetrievalFunctionDlg::OnFunctionChanged);
    connect(m_chooseCode, &QPushButton::clicked, this, &CRetrievalFunctionDlg::OnChooseCode);
    connect(m_takeActivated, &QPushButton::clicked, this, &CRetrievalFunctionDlg::OnTakeActivatedCodes);
    connect(m_remove, &QPushButton::clicked, this, &CRetrievalFunctionDlg::OnRemoveCodes);
    // idClicked comes from the user's clicks and not from setChecked, so ShowFunction can restore
    // a variant without setting off a count.
    connect(m_variants, &QButtonGroup::idClicked, this, &CRetrievalFunctionDlg::OnInputChanged);
    connect(m_subcodes, &QAbstractButton::clicked, this, &CRetrievalFunctionDlg::OnSubcodesClicked);
    // valueChanged is also sent when code sets the value or range, which is why ShowFunction
    // blocks this control's signals while it fills it.
    connect(m_number, &QSpinBox::valueChanged, this, &CRetrievalFunctionDlg::OnNumberTyped);
    connect(m_number, &QSpinBox::editingFinished, this, [this] {
        // Leaving the field without a pending change must do nothing. Otherwise merely tabbing
        // through it would mark the settings as changed.
        if (m_typing.isActive()) {
            m_typing.stop();
            OnInputChanged();
        }
    });
    connect(m_codes, &QListWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_codes->selectedItems().isEmpty()); });
    connect(help, &QToolButton::clicked, this, [] { ShowHelpTopic(kHelpKind, kHelpTopic); });
    connect(ok, &QPushButton::clicked, this, &CRetrievalFunctionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRetrievalFunctionDlg::reject);
}

CRetrievalFunctionDlg::~CRetrievalFunctionDlg()
{
    // The controls outlive the members (the timer): a control that loses
    // the focus while it is destroyed must not call back.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

bool CRetrievalFunctionDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    m_subcodes->setChecked(m_working.l4);
    {
        // Adding the first item to an empty combo selects it and would call OnFunctionChanged.
        // That would overwrite the stored function with the first one in the list before the loop
        // reaches the right entry, and mark the settings as changed.
        const QSignalBlocker blocker(m_functions);
        for (const int function : kFunctionOrder) {
            // The function number travels as item data because rows and numbers differ: row 2, for
            // example, holds function 4.
            m_functions->addItem(m_working.Describe(false, function), function);
            if (function == m_working.retrievalFunction)
                m_functions->setCurrentIndex(m_functions->count() - 1);
        }
    }
    // Also makes the first count. It may run before the code list is filled, since counting uses
    // the ids in m_working and not the list's items.
    ShowFunction();
    FillCodeList();
    m_remove->setEnabled(!m_codes->selectedItems().isEmpty());
    return true;
}

QString CRetrievalFunctionDlg::GetCodeName(qint32 code)
{
    // An empty result stands for "no usable code": callers show a question mark or leave the code
    // out. Id 0 means no code and is never passed to the host.
    return m_host && code != 0 ? m_host->CodeName(code) : QString();
}

void CRetrievalFunctionDlg::SetSlotCaptions(const QString& a, const QString& b, const QString& c)
{
    // A slot the current function does not use gets an empty text. Its box stays visible with just
    // the letter while the controls inside are hidden.
    m_slotA->setTitle(QStringLiteral("A: ") + a);
    m_slotB->setTitle(QStringLiteral("B: ") + b);
    m_slotC->setTitle(QStringLiteral("C: ") + c);
}

void CRetrievalFunctionDlg::ShowFunction()
{
    // Loads the controls from m_working, the reverse of StoreSettings. m_working.retrievalFunction
    // must already hold the function to be shown.
    const RetrievalFunction function = m_working.Function();
    for (int i = 0; i < m_pictures.size(); ++i)
        m_pictures[i]->setVisible(RetrievalFunction(i) == function);
    m_explanation->setText(m_working.GetFunctionName(qint32(function)));
    {
        const QSignalBlocker blocker(m_variants);
        // An exclusive group does not let its checked button be unchecked. Exclusiveness is lifted
        // for a moment so that the previous function's variant does not stay selected.
        m_variants->setExclusive(false);
        for (QAbstractButton* radio : m_variantButtons)
            radio->setChecked(false);
        m_variants->setExclusive(true);
    }
    // These tests depend on the numeric order of RetrievalFunction. Inserting a function in the
    // middle of the enumeration changes which controls appear for its neighbours.
    const bool list = function >= RetrievalFunction::Intersection;
    const bool code = function >= RetrievalFunction::OnlyCode;
    const bool variants = function >= RetrievalFunction::Enclosing && function != RetrievalFunction::NotOverlapping;
    const bool number = function == RetrievalFunction::AtLeast || function >= RetrievalFunction::FollowedBy;
    m_codes->setVisible(list);
    m_takeActivated->setVisible(list);
    m_remove->setVisible(list);
    m_chooseCode->setVisible(code);
    m_codeName->setVisible(code);
    m_outputGroup->setVisible(variants);
    for (QAbstractButton* radio : m_variantButtons)
        radio->setVisible(variants);
    m_number->setVisible(number);
    m_numberLabel->setVisible(number);

    const QString linked = list ? LoadString(RetrievalText::LinkedCodes) : QString();
    const QString codeCaption = code ? LoadString(RetrievalText::Code) : QString();
    QString numberCaption;
    // Filling the number field is not typing. Without the blocker, setRange and setValue would
    // reach OnNumberTyped, mark the settings as changed and start the timer.
    const QSignalBlocker blocker(m_number);
    if (function == RetrievalFunction::AtLeast) {
        numberCaption = LoadString(RetrievalText::MinimumCodes);
        m_numberLabel->setText(LoadString(RetrievalText::LinkedCodes));
        m_number->setRange(2, kMaximumNumber);
        m_number->setValue(m_working.minCount);
    } else if (number) {
        numberCaption = LoadString(RetrievalText::Distance);
        m_numberLabel->setText(LoadString(RetrievalText::DistanceLabel));
        // The range must be set before the value. Coming from AtLeast the range still starts at 2,
        // so a stored distance of 0 would be raised to 2 if it were set first.
        m_number->setRange(0, kMaximumNumber);
        m_number->setValue(function == RetrievalFunction::FollowedBy ? m_working.followingDistance : m_working.nearDistance);
    }
    SetSlotCaptions(linked, codeCaption, numberCaption);

    // Each function keeps its code and variant in fields of its own, so switching to another
    // function and back brings the earlier choice up again. A variant of -1 marks functions
    // without one.
    qint32 chosen = 0;
    qint32 variant = -1;
    switch (function) {
    case RetrievalFunction::OnlyCode: chosen = m_working.codeA; break;
    case RetrievalFunction::Enclosing: chosen = m_working.enclosingCode, variant = m_working.enclosingVariant; break;
    case RetrievalFunction::NotOverlapping: chosen = m_working.excludedCode; break;
    case RetrievalFunction::FollowedBy: chosen = m_working.followingCode, variant = m_working.followingVariant; break;
    case RetrievalFunction::Near: chosen = m_working.nearCode, variant = m_working.nearVariant; break;
    default: break;
    }
    const QString name = GetCodeName(chosen);
    // A stored code that no longer yields a name counts as not chosen. The next StoreSettings then
    // writes 0 into this function's field.
    m_chosenCode = name.isEmpty() ? 0 : chosen;
    m_codeName->setText(name.isEmpty() ? QStringLiteral("?") : name);
    // A stored variant outside 0 to 2 leaves all the buttons unchecked; StoreSettings turns that
    // state into variant 2.
    if (variant >= 0 && variant < m_variantButtons.size())
        m_variantButtons[variant]->setChecked(true);
    UpdateCount();
}

void CRetrievalFunctionDlg::StoreSettings()
{
    // Turns text still being edited into a value, so that value() below returns what the field
    // shows.
    m_number->interpretText();
    // checkedId is -1 when no button is checked, which selects variant 2. The result reaches the
    // settings just for the functions that have variants.
    const int variant = std::max(0, m_variants->checkedId() < 0 ? 2 : m_variants->checkedId());
    // Writes the fields of the current function and leaves those of the others alone. The controls
    // must therefore already show that function when this is called.
    switch (m_working.Function()) {
    case RetrievalFunction::AtLeast: m_working.minCount = std::max(2, m_number->value()); break;
    case RetrievalFunction::OnlyCode: m_working.codeA = m_chosenCode; break;
    case RetrievalFunction::Enclosing:
        m_working.enclosingCode = m_chosenCode;
        m_working.enclosingVariant = variant;
        break;
    case RetrievalFunction::NotOverlapping: m_working.excludedCode = m_chosenCode; break;
    case RetrievalFunction::FollowedBy:
        m_working.followingDistance = std::max(0, m_number->value());
        m_working.followingCode = m_chosenCode;
        m_working.followingVariant = variant;
        break;
    case RetrievalFunction::Near:
        m_working.nearDistance = std::max(0, m_number->value());
        m_working.nearCode = m_chosenCode;
        m_working.nearVariant = variant;
        break;
    default: break;
    }
}

void CRetrievalFunctionDlg::UpdateCount()
{
    // A counting run changes nothing, so the same settings give the same
    // count: count only what was not counted last.
    QString counted = m_working.Format(true) + QLatin1Char('#') + m_working.Format(false);
    // The run counter forces the first count, whatever m_countedSettings holds at that point.
    // Afterwards an unchanged text skips the host's run and m_shownCount is shown again.
    if (counted != m_countedSettings || m_countRuns == 0) {
        m_countedSettings = counted;
        ++m_countRuns;
        m_shownCount = m_host ? m_host->CountRetrieval(m_working) : 0;
    }
    m_count->setText(QLatin1Char(' ') + LoadString(RetrievalText::SegmentCount).arg(m_shownCount));
    // Sent on each update, even when the count was not computed anew, so a receiver must expect
    // the same number several times in a row.
    emit Counted(m_shownCount);
}

void CRetrievalFunctionDlg::FillCodeList()
{
    m_codes->clear();
    for (const qint32 code : m_working.codeIds) {
        const QString name = GetCodeName(code);
        // Codes without a name get no row, but they stay in m_working.codeIds and so remain part
        // of the settings that are counted and stored.
        if (name.isEmpty())
            continue;
        auto* item = new QListWidgetItem(name, m_codes);
        item->setData(Qt::UserRole, code);
    }
}

void CRetrievalFunctionDlg::OnFunctionChanged()
{
    // A pending number belongs to the function being left. If the timer fired later, it would be
    // handled under the new function.
    m_typing.stop();
    m_working.retrievalFunction = m_functions->currentData().toInt();
    m_dirty = true;
    // StoreSettings is deliberately not called before this: the controls still show the old
    // function, and their code and number would land in the new function's fields.
    ShowFunction();
}

void CRetrievalFunctionDlg::OnChooseCode()
{
    const QList<QPair<qint32, QString>> codes = m_host ? m_host->QuickCodes() : QList<QPair<qint32, QString>>();
    if (codes.isEmpty()) {
        ShowMessage(LoadString(RetrievalText::NoQuickCodes), MessageKind::Warning);
        return;
    }
    QMenu menu(this);
    for (const auto& [id, name] : codes) {
        QAction* action = menu.addAction(name);
        action->setData(id);
        action->setToolTip(name);
    }
    // exec returns null when the menu is closed without a choice; the code chosen before then
    // stays.
    if (QAction* chosen = menu.exec(QCursor::pos()))
        ChooseCode(chosen->data().toInt());
}

void CRetrievalFunctionDlg::ChooseCode(qint32 code)
{
    const QString name = GetCodeName(code);
    // Same rule as in ShowFunction: an id without a name clears the choice to 0 and shows the
    // question mark.
    m_chosenCode = name.isEmpty() ? 0 : code;
    m_codeName->setText(name.isEmpty() ? QStringLiteral("?") : name);
    m_dirty = true;
    StoreSettings();
    UpdateCount();
}

void CRetrievalFunctionDlg::OnTakeActivatedCodes()
{
    const QList<qint32> codes = m_host ? m_host->ActivatedCodes() : QList<qint32>();
    // Replaces the list and does not add to it. Without a host, or with no activated codes, it
    // ends up empty.
    m_working.codeIds.assign(codes.begin(), codes.end());
    FillCodeList();
    m_dirty = true;
    StoreSettings();
    UpdateCount();
}

void CRetrievalFunctionDlg::OnRemoveCodes()
{
    for (QListWidgetItem* item : m_codes->selectedItems()) {
        const qint32 code = item->data(Qt::UserRole).toInt();
        // Found by id because the sorted rows do not match the order of codeIds. One entry goes
        // per selected item: if an id is listed twice, as in {5, 5}, it has two rows, and removing
        // one leaves {5}.
        const auto found = std::find(m_working.codeIds.begin(), m_working.codeIds.end(), code);
        if (found != m_working.codeIds.end())
            m_working.codeIds.erase(found);
        // Deleting an item also takes it out of the list widget. The loop is unaffected, as
        // selectedItems returned a separate list of pointers.
        delete item;
    }
    m_dirty = true;
    StoreSettings();
    UpdateCount();
}

void CRetrievalFunctionDlg::OnSubcodesClicked()
{
    // The setting is toggled and the box then made to match it. setChecked does not send clicked,
    // so this slot is not called again.
    m_working.l4 = !m_working.l4;
    m_subcodes->setChecked(m_working.l4);
    m_dirty = true;
    StoreSettings();
    UpdateCount();
}

void CRetrievalFunctionDlg::OnNumberTyped()
{
    // Counted once the typing pauses or the field is left.
    m_dirty = true;
    m_typing.start();
}

void CRetrievalFunctionDlg::OnInputChanged()
{
    // Reached from the timer, from leaving the field, from a variant click and from accept.
    // Stopping the timer here prevents a second call for the same input.
    m_typing.stop();
    m_dirty = true;
    StoreSettings();
    UpdateCount();
}

void CRetrievalFunctionDlg::accept()
{
    // OK may come before the typing pause is over; the number is then stored and counted now.
    if (m_typing.isActive())
        OnInputChanged();
    // Must come before the test of m_dirty: interpreting the number text can still change the
    // value, and OnNumberTyped then sets the flag.
    StoreSettings();
    if (m_dirty && m_settings) {
        // The caller's settings are touched here and nowhere else in the dialog, and they are
        // complete before the host hears of them. An unchanged dialog neither copies nor notifies.
        m_settings->Copy(m_working);
        if (m_host) {
            // After the dialog is gone, as a posted message would arrive.
            IRetrievalFunctionHost* host = m_host;
            // The parent (the frame) owns the host; the call goes with it.
            QObject* context = parentWidget() ? static_cast<QObject*>(parentWidget()) : QCoreApplication::instance();
            // The lambda captures the host pointer and not this, since the dialog may already be
            // deleted when the queued call runs. If the context object is destroyed first, Qt
            // drops the call.
            QMetaObject::invokeMethod(context, [host] { host->RetrievalSettingsApplied(); }, Qt::QueuedConnection);
        }
    }
    m_dirty = false;
    CResizableDlgBase::accept();
    close();
}

void CRetrievalFunctionDlg::reject()
{
    // A number still waiting for its count is dropped. m_settings was never written during
    // editing, so there is nothing to restore.
    m_typing.stop();
    m_dirty = false;
    CResizableDlgBase::reject();
    close();
}
