/*
 * Builds the property dialogs for model objects and links, and moves the values between the model
 * and the controls. A dialog is used in a fixed order: ReadFrom takes the values over,
 * OnInitDialog fills the lists and the label editor, accept collects the choices, and WriteTo
 * hands them back. Values that depend on a filled list wait in members between these steps, and a
 * list without a selection leaves its member unchanged. Colours take another path: they live in a
 * table keyed by button id, which the colour buttons update at once. The function that asks for a
 * colour is shared by all dialogs of the process.
 */
#include "visual/modelerdialogs.h"

#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "visual/visualids.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kHelpId = 9;
constexpr int kFontComboId = 1054;
constexpr int kLabelEditId = 1017;
constexpr int kHelpTopic = 2511;
constexpr int kHelpKind = 2;

// Colour buttons.
constexpr int kBorderOrLineColourId = 3;
constexpr int kFillColourId = 4;
constexpr int kTextColourId = 5;
constexpr int kLabelFillColourId = 6;
constexpr int kLabelFrameColourId = 7;

// Object dialog.
constexpr int kLabelBoxId = 1085;
constexpr int kSymbolShadowId = 1086;
constexpr int kLabelShadowId = 1087;
constexpr int kPictureFileId = 100;
constexpr int kFontSizeId = 101;
constexpr int kShowSymbolId = 1088;
constexpr int kFramedId = 1089;
constexpr int kShapeComboId = 1055;
constexpr int kLinkedFileId = 102;
constexpr int kGeoLinkFileId = 199;
constexpr int kWrapFactorId = 1176;
constexpr int kBorderWidthId = 1179;
constexpr int kQualityComboId = 1075;
constexpr int kLinkedFileLabelId = 1239;
constexpr int kGeoLinkLabelId = 1250;
// Bounds both the spin box and the clamps in ReadFrom and WriteTo, so the three stay in agreement.
constexpr int kMaxWrapFactor = 99;
constexpr int kMaxBorderWidth = 9999;

// Link dialog.
constexpr int kWidthComboId = 1060;
// The same number as kShapeComboId. They do not clash, because the two combos belong to different
// dialogs and controls are looked up within one dialog.
constexpr int kDashComboId = 1055;
// The four arrow buttons take the ids 1056 to 1059 in the order of their choices. The next number,
// 1060, is the width combo, so a fifth button would collide with it.
constexpr int kFirstArrowRadioId = 1056;
constexpr int kMaxLinkWidth = 10;

// Captions of the dialogs' own controls.
namespace Caption {
enum : int {
    ObjectTitle = 198002,
    LinkTitle = 198003,
    Label = 198004,
    BorderColour = 198005,
    FillColour = 198006,
    TextColour = 198007,
    LabelFillColour = 198008,
    LabelFrameColour = 198009,
    LineColour = 198010,
    Font = 198011,
    FontSize = 198012,
    LabelBox = 198013,
    SymbolShadow = 198014,
    LabelShadow = 198015,
    ShowSymbol = 198016,
    Framed = 198017,
    Shape = 198018,
    PictureFile = 198019,
    PictureQuality = 198020,
    LinkedFile = 198021,
    GeoLinkFile = 198022,
    WrapFactor = 198023,
    BorderWidth = 198024,
    Width = 198025,
    Dash = 198026,
    LabelFramed = 198027,
    Arrows = 198028,
    ArrowsNone = 198029,
    ArrowsTarget = 198030,
    ArrowsSource = 198031,
    ArrowsBoth = 198032,
    Ok = 198033,
    Cancel = 198034,
};
}

// One chooser for the whole process, created empty on first use. Returning a reference lets
// SetColourChooser replace it in place.
ModelColourChooser& ColourChooser()
{
    static ModelColourChooser chooser;
    return chooser;
}

// An installed chooser takes the place of the Qt dialog. The Qt dialog returns an invalid colour
// on cancel, and colour then keeps its old value.
bool AskColour(QWidget* parent, QColor& colour)
{
    if (ColourChooser())
        return ColourChooser()(parent, colour);
    const QColor chosen = QColorDialog::getColor(colour, parent);
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

// Drops the alpha for display: 0x00336699 and 0xFF336699 give the same swatch. The stored value is
// not touched here.
QColor Opaque(quint32 argb)
{
    return QColor::fromRgb(QRgb(argb | 0xFF000000u));
}

// The parent owns the control, and the id is what FindControl later finds it by.
template <typename Control>
Control* Make(QWidget* parent, int id)
{
    auto* control = new Control(parent);
    SetControlId(control, id);
    return control;
}

QCheckBox* MakeCheck(QWidget* parent, int id, int textId, const char* fallback)
{
    auto* box = new QCheckBox(TextKey(textId, fallback), parent);
    SetControlId(box, id);
    return box;
}

// A value that is not in the list gives index -1, which clears the selection. The accept methods
// test for this and keep the member: a picture quality of 7 selects nothing and is still 7 after
// OK.
void SelectData(QComboBox* combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

// OK and Cancel under the dialog's fields.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton* extra)
{
    auto* ok = new QPushButton(TextKey(Caption::Ok, "OK"), dialog);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(TextKey(Caption::Cancel, "Cancel"), dialog);
    SetControlId(cancel, kCancelId);
    // Push buttons in a QDialog are auto-default, so a focused one would take the Enter key from
    // OK. The colour buttons switch this off for the same reason.
    cancel->setAutoDefault(false);
    // The call through QDialog::accept is virtual, so the accept overrides below run when OK is
    // clicked.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    // An extra button stands to the left of the stretch, apart from OK and Cancel; null means
    // there is none.
    if (extra)
        row->addWidget(extra);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared

CModelerPropertiesDlg::CModelerPropertiesDlg(int templateId, QWidget* parent) : CResizableDlgBase(templateId, parent)
{
    // The shared controls are created here but placed by the derived constructors, which add them
    // to their own forms.
    m_fontCombo = Make<QComboBox>(this, kFontComboId);
    m_labelEdit = Make<QPlainTextEdit>(this, kLabelEditId);
    // Plain text in Tahoma 8, as the label is stored.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    m_labelEdit->setFont(font);
    m_labelEdit->setUndoRedoEnabled(true);
    m_labelEdit->setFrameShape(QFrame::Box);
}

void CModelerPropertiesDlg::SetColourChooser(ModelColourChooser chooser)
{
    ColourChooser() = std::move(chooser);
}

QWidget* CModelerPropertiesDlg::AddColourButton(int id, int captionTextId, const char* fallback)
{
    auto* button = new QPushButton(TextKey(captionTextId, fallback), this);
    SetControlId(button, id);
    button->setAutoDefault(false);
    m_colours.insert(id, 0xFF000000);
    connect(button, &QPushButton::clicked, this, [this, id] { ChooseColour(id); });
    // Has to follow SetControlId, because SetColour finds the button by its id. The colour is
    // opaque black until ReadFrom sets the real one.
    SetColour(id, 0xFF000000);
    return button;
}

// Stores the value as given, alpha included, and then repaints the swatch. The value is kept even
// if the dialog has no button with this id.
void CModelerPropertiesDlg::SetColour(int id, quint32 argb)
{
    m_colours.insert(id, argb);
    if (QWidget* button = FindControl(this, id)) {
        const QColor c = Opaque(argb);
        QPixmap swatch(12, 12);
        swatch.fill(c);
        // The cast holds because the colour ids are given to push buttons alone, in
        // AddColourButton.
        static_cast<QPushButton*>(button)->setIcon(QIcon(swatch));
    }
}

// The choice goes into the table at once but reaches the model through WriteTo. Confirming the
// chooser makes the colour opaque even when the shade stays the same: 0x00336699 becomes
// 0xFF336699. Cancelling leaves the value alone.
void CModelerPropertiesDlg::ChooseColour(int id)
{
    QColor colour = Opaque(m_colours.value(id));
    if (AskColour(this, colour))
        SetColour(id, colour.rgb() | 0xFF000000u);
}

void CModelerPropertiesDlg::FillFonts(const QString& selected)
{
    // Clearing and filling the list would otherwise send index changes that no user made.
    const QSignalBlocker quiet(m_fontCombo);
    m_fontCombo->clear();
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        m_fontCombo->addItem(family, family);
    // A font that is not installed is not found and leaves the list without a selection, so
    // ChosenFont returns the stored name. Opening and confirming the dialog on such a machine does
    // not change the font.
    m_fontCombo->setCurrentIndex(m_fontCombo->findText(selected));
}

QString CModelerPropertiesDlg::ChosenFont(const QString& member) const
{
    return m_fontCombo->currentIndex() >= 0 ? m_fontCombo->currentText() : member;
}

// The editor separates lines with a single line feed, while labels are stored with carriage return
// and line feed. "  one\ntwo \n" is trimmed first and becomes "one\r\ntwo".
QString CModelerPropertiesDlg::ChosenLabel() const
{
    return m_labelEdit->toPlainText().trimmed().replace(u'\n', QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------
// Object dialog

CModelerObjectDlg::CModelerObjectDlg(QWidget* parent) : CModelerPropertiesDlg(kTemplateId, parent)
{
    setWindowTitle(TextKey(Caption::ObjectTitle, "Object properties"));
    m_strSection = QStringLiteral("dlgModelerObject");
    auto* help = MakeIconButton(this, kHelpId, QStyle::SP_DialogHelpButton, HelpButtonTip);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpKind, kHelpTopic); });

    m_labelBox = MakeCheck(this, kLabelBoxId, Caption::LabelBox, "Label in a box");
    m_symbolShadow = MakeCheck(this, kSymbolShadowId, Caption::SymbolShadow, "Symbol shadow");
    m_labelShadow = MakeCheck(this, kLabelShadowId, Caption::LabelShadow, "Label shadow");
    m_showSymbol = MakeCheck(this, kShowSymbolId, Caption::ShowSymbol, "Show symbol");
    m_framed = MakeCheck(this, kFramedId, Caption::Framed, "Frame");
    m_pictureFile = Make<QLineEdit>(this, kPictureFileId);
    m_fontSize = Make<QSpinBox>(this, kFontSizeId);
    // Unlike the wrap factor and border width, the font size may be 0.
    m_fontSize->setRange(0, 9999);
    m_shape = Make<QComboBox>(this, kShapeComboId);
    m_quality = Make<QComboBox>(this, kQualityComboId);
    m_linkedFile = Make<QLineEdit>(this, kLinkedFileId);
    m_geoLinkFile = Make<QLineEdit>(this, kGeoLinkFileId);
    m_wrapFactor = Make<QSpinBox>(this, kWrapFactorId);
    m_wrapFactor->setRange(1, kMaxWrapFactor);
    m_borderWidth = Make<QSpinBox>(this, kBorderWidthId);
    m_borderWidth->setRange(1, kMaxBorderWidth);

    auto* colours = new QHBoxLayout;
    colours->addWidget(AddColourButton(kBorderOrLineColourId, Caption::BorderColour, "Border"));
    colours->addWidget(AddColourButton(kFillColourId, Caption::FillColour, "Fill"));
    colours->addWidget(AddColourButton(kTextColourId, Caption::TextColour, "Text"));
    colours->addWidget(AddColourButton(kLabelFillColourId, Caption::LabelFillColour, "Label fill"));
    colours->addWidget(AddColourButton(kLabelFrameColourId, Caption::LabelFrameColour, "Label frame"));

    auto* form = new QFormLayout;
    form->addRow(TextKey(Caption::Label, "Label:"), m_labelEdit);
    form->addRow(TextKey(Caption::Font, "Font:"), m_fontCombo);
    form->addRow(TextKey(Caption::FontSize, "Font size:"), m_fontSize);
    form->addRow(TextKey(Caption::Shape, "Shape:"), m_shape);
    form->addRow(TextKey(Caption::WrapFactor, "Wrap factor:"), m_wrapFactor);
    form->addRow(TextKey(Caption::BorderWidth, "Border width:"), m_borderWidth);
    form->addRow(TextKey(Caption::PictureFile, "Picture file:"), m_pictureFile);
    form->addRow(TextKey(Caption::PictureQuality, "Picture quality:"), m_quality);
    // These two labels are made by hand because they need an id and OnInitDialog has to reach them
    // later; the other rows leave their labels to the form.
    auto* linkedLabel = new QLabel(TextKey(Caption::LinkedFile, "Linked file:"), this);
    SetControlId(linkedLabel, kLinkedFileLabelId);
    auto* geoLabel = new QLabel(TextKey(Caption::GeoLinkFile, "Geo link:"), this);
    SetControlId(geoLabel, kGeoLinkLabelId);
    m_linkedLabel = linkedLabel;
    m_geoLabel = geoLabel;
    form->addRow(linkedLabel, m_linkedFile);
    form->addRow(geoLabel, m_geoLinkFile);

    auto* checks = new QGridLayout;
    checks->addWidget(m_showSymbol, 0, 0);
    checks->addWidget(m_symbolShadow, 0, 1);
    checks->addWidget(m_framed, 0, 2);
    checks->addWidget(m_labelBox, 1, 0);
    checks->addWidget(m_labelShadow, 1, 1);

    auto* layout = new QVBoxLayout(this);
    // The stretch gives added height to the form, which holds the label editor, and not to the
    // rows below it.
    layout->addLayout(form, 1);
    layout->addLayout(checks);
    layout->addLayout(colours);
    layout->addLayout(OkCancelRow(this, help));
}

// Sets check boxes, text fields and numbers directly. The label, font, shape and quality wait in
// members until OnInitDialog fills their controls.
void CModelerObjectDlg::ReadFrom(const ModelObject& o)
{
    m_label = o.Label;
    m_labelBox->setChecked(o.LabelBox);
    m_symbolShadow->setChecked(o.SymbolShadow);
    m_labelShadow->setChecked(o.LabelShadow);
    m_pictureFile->setText(o.PictureFile);
    // The fraction is cut off and negative sizes become 0: 10.5 is shown as 10, -3 as 0. A size
    // above 9999 is limited by the spin box.
    m_fontSize->setValue(std::max(0, int(o.FontSize)));
    m_showSymbol->setChecked(o.ShowSymbol);
    m_framed->setChecked(o.Framed);
    m_shapeValue = o.Shape;
    m_linkedFile->setText(o.LinkedFile);
    m_geoLinkFile->setText(o.GeoLinkFile);
    SetColour(kBorderOrLineColourId, o.BorderColor);
    SetColour(kFillColourId, o.FillColor);
    SetColour(kTextColourId, o.TextColor);
    SetColour(kLabelFillColourId, o.LabelFillColor);
    SetColour(kLabelFrameColourId, o.LabelFrameColor);
    m_fontName = o.FontName;
    // Cut to a whole number first and then limited: 2.7 gives 2, 0.4 gives 0 and then 1, 150 gives
    // 99.
    m_wrapFactor->setValue(std::clamp(int(o.WrapFactor), 1, kMaxWrapFactor));
    m_borderWidth->setValue(std::clamp(int(o.BorderWidth), 1, kMaxBorderWidth));
    // Decides twice: whether OnInitDialog offers shapes, and whether accept and WriteTo touch the
    // shape at all.
    m_shapeChangeable = o.IsShapeChangeable();
    m_qualityValue = o.PictureQuality;
}

// Uses the members set by ReadFrom and m_showFileFields, so both have to be set before it runs.
// The lists are cleared first, so a second run does not double their entries.
bool CModelerObjectDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    FillFonts(m_fontName);
    m_shape->clear();
    if (m_shapeChangeable) {
        m_shape->addItem(LoadString(VisualText::ShapeEllipse), ModelShape::Ellipse);
        m_shape->addItem(LoadString(VisualText::ShapeRectangle), ModelShape::Rectangle);
        m_shape->addItem(LoadString(VisualText::ShapeRoundedRectangle), ModelShape::RoundedRectangle);
        SelectData(m_shape, m_shapeValue);
    } else {
        // An object with a fixed shape gets an empty, disabled list.
        m_shape->setEnabled(false);
    }
    m_quality->clear();
    // The stored quality is the item data, 0 to 3, and not the text, so the captions can change
    // without affecting stored models.
    m_quality->addItem(LoadString(VisualText::PictureQualityScreen), 0);
    m_quality->addItem(QStringLiteral("300 X 300"), 1);
    m_quality->addItem(QStringLiteral("600 X 600"), 2);
    m_quality->addItem(QStringLiteral("1200 X 1200"), 3);
    SelectData(m_quality, m_qualityValue);
    if (!m_showFileFields) {
        // The labels are emptied and the fields hidden, but the fields keep the text from
        // ReadFrom. WriteTo therefore returns both targets unchanged.
        static_cast<QLabel*>(m_linkedLabel)->clear();
        static_cast<QLabel*>(m_geoLabel)->clear();
        m_linkedFile->hide();
        m_geoLinkFile->hide();
    }
    // Reverses the line ends of ChosenLabel on a copy; m_label keeps its stored form until accept.
    m_labelEdit->setPlainText(QString(m_label).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return true;
}

// Moves the list choices and the label into the members WriteTo reads. The base call comes last
// because it closes the dialog.
void CModelerObjectDlg::accept()
{
    m_fontName = ChosenFont(m_fontName);
    if (m_shapeChangeable && m_shape->currentIndex() >= 0)
        m_shapeValue = m_shape->currentData().toInt();
    if (m_quality->currentIndex() >= 0)
        m_qualityValue = m_quality->currentData().toInt();
    m_label = ChosenLabel();
    CResizableDlgBase::accept();
}

// Reads check boxes, text fields, numbers and colours as they stand, but label, font, shape and
// quality from the members accept filled. Called without accept, it would mix new values with old
// ones.
void CModelerObjectDlg::WriteTo(ModelObject& o) const
{
    o.Label = m_label;
    o.LabelBox = m_labelBox->isChecked();
    o.SymbolShadow = m_symbolShadow->isChecked();
    o.LabelShadow = m_labelShadow->isChecked();
    o.PictureFile = m_pictureFile->text();
    o.FontSize = float(m_fontSize->value());
    o.ShowSymbol = m_showSymbol->isChecked();
    o.Framed = m_framed->isChecked();
    if (m_shapeChangeable)
        o.Shape = m_shapeValue;
    o.LinkedFile = m_linkedFile->text();
    o.GeoLinkFile = m_geoLinkFile->text();
    o.BorderColor = Colour(kBorderOrLineColourId);
    o.FillColor = Colour(kFillColourId);
    o.TextColor = Colour(kTextColourId);
    o.LabelFillColor = Colour(kLabelFillColourId);
    o.LabelFrameColor = Colour(kLabelFrameColourId);
    if (!m_fontName.isEmpty())
        o.FontName = m_fontName;
    o.WrapFactor = float(std::clamp(m_wrapFactor->value(), 1, kMaxWrapFactor));
    o.BorderWidth = float(std::clamp(m_borderWidth->value(), 1, kMaxBorderWidth));
    o.PictureQuality = m_qualityValue;
    // Set on every write without comparing old and new values, as the label, font and wrap factor
    // may all have changed.
    o.NeedsLayout = true;
}

// ---------------------------------------------------------------------------
// Link dialog

CModelerLinkDlg::CModelerLinkDlg(QWidget* parent) : CModelerPropertiesDlg(kTemplateId, parent)
{
    setWindowTitle(TextKey(Caption::LinkTitle, "Link properties"));
    m_strSection = QStringLiteral("dlgModelerLink");
    m_width = Make<QComboBox>(this, kWidthComboId);
    m_dash = Make<QComboBox>(this, kDashComboId);
    // The ids of the two check boxes are those of the object dialog's label box and label shadow;
    // each dialog looks up its own controls.
    m_labelFramed = MakeCheck(this, kLabelBoxId, Caption::LabelFramed, "Label framed");
    m_labelShadow = MakeCheck(this, kLabelShadowId, Caption::LabelShadow, "Label shadow");

    auto* colours = new QHBoxLayout;
    colours->addWidget(AddColourButton(kBorderOrLineColourId, Caption::LineColour, "Line"));
    colours->addWidget(AddColourButton(kTextColourId, Caption::TextColour, "Text"));
    colours->addWidget(AddColourButton(kLabelFillColourId, Caption::LabelFillColour, "Label fill"));
    colours->addWidget(AddColourButton(kLabelFrameColourId, Caption::LabelFrameColour, "Label frame"));

    auto* arrows = new QGroupBox(TextKey(Caption::Arrows, "Arrows"), this);
    auto* arrowRow = new QHBoxLayout(arrows);
    // The order is binding: the index is the choice number that ArrowChoice and ArrowsOfChoice
    // use, with 0 for none, 1 for target, 2 for source and 3 for both.
    const std::pair<int, const char*> arrowTexts[4] = {{Caption::ArrowsNone, "None"},
                                                       {Caption::ArrowsTarget, "At the target"},
                                                       {Caption::ArrowsSource, "At the source"},
                                                       {Caption::ArrowsBoth, "At both ends"}};
    for (int i = 0; i < 4; ++i) {
        // With the group box as their common parent the radio buttons exclude one another.
        m_arrows[i] = new QRadioButton(TextKey(arrowTexts[i].first, arrowTexts[i].second), arrows);
        SetControlId(m_arrows[i], kFirstArrowRadioId + i);
        arrowRow->addWidget(m_arrows[i]);
    }
    // One button is checked from the start, so WriteTo finds a choice even if ReadFrom was not
    // called.
    m_arrows[0]->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(TextKey(Caption::Label, "Label:"), m_labelEdit);
    form->addRow(TextKey(Caption::Font, "Font:"), m_fontCombo);
    form->addRow(TextKey(Caption::Width, "Width:"), m_width);
    form->addRow(TextKey(Caption::Dash, "Line:"), m_dash);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_labelFramed);
    checks->addWidget(m_labelShadow);
    checks->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(checks);
    layout->addWidget(arrows);
    layout->addLayout(colours);
    layout->addLayout(OkCancelRow(this, nullptr));
}

// A value that is none of the named ones is shown as choice 0, and OK then writes it back as None.
int CModelerLinkDlg::ArrowChoice(qint32 arrows)
{
    switch (arrows) {
    case LinkArrows::AtTarget: return 1;
    case LinkArrows::AtSource: return 2;
    case LinkArrows::AtBothEnds: return 3;
    default: return 0;
    }
}

// The inverse of ArrowChoice for the choices 0 to 3: AtSource gives 2, and 2 gives AtSource again.
// Other numbers give None.
qint32 CModelerLinkDlg::ArrowsOfChoice(int choice)
{
    switch (choice) {
    case 1: return LinkArrows::AtTarget;
    case 2: return LinkArrows::AtSource;
    case 3: return LinkArrows::AtBothEnds;
    default: return LinkArrows::None;
    }
}

void CModelerLinkDlg::ReadFrom(const ModelLink& link)
{
    m_label = link.Label;
    m_labelFramed->setChecked(link.LabelFramed);
    m_labelShadow->setChecked(link.LabelShadow);
    // Checking one button clears the one checked before, so the old choice needs no reset.
    m_arrows[ArrowChoice(link.Arrows)]->setChecked(true);
    SetColour(kBorderOrLineColourId, link.LineColor);
    SetColour(kTextColourId, link.TextColor);
    SetColour(kLabelFillColourId, link.LabelFillColor);
    SetColour(kLabelFrameColourId, link.LabelFrameColor);
    m_fontName = link.FontName;
    // The dash style and width have no list entries to select yet; OnInitDialog selects them after
    // filling the lists.
    m_dashValue = link.DashStyle;
    m_widthValue = link.Width;
}

bool CModelerLinkDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    FillFonts(m_fontName);
    m_dash->clear();
    m_dash->addItem(LoadString(VisualText::DashSolid), LinkDash::Solid);
    m_dash->addItem(LoadString(VisualText::DashDashed), LinkDash::Dashed);
    m_dash->addItem(LoadString(VisualText::DashDotted), LinkDash::Dotted);
    SelectData(m_dash, m_dashValue);
    m_width->clear();
    // The widths 1 to 10 are entered as text without item data, so both the selection below and
    // accept go by the text.
    for (int w = 1; w <= kMaxLinkWidth; ++w)
        m_width->addItem(QString::number(w));
    // A width outside the list, such as 14, matches no entry and leaves nothing selected; accept
    // then keeps 14.
    m_width->setCurrentIndex(m_width->findText(QString::number(m_widthValue)));
    m_labelEdit->setPlainText(QString(m_label).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return true;
}

void CModelerLinkDlg::accept()
{
    m_fontName = ChosenFont(m_fontName);
    if (m_dash->currentIndex() >= 0)
        m_dashValue = m_dash->currentData().toInt();
    if (m_width->currentIndex() >= 0)
        m_widthValue = m_width->currentText().toInt();
    // Catches a stored width that was kept for want of a selection: 0 is not in the list, stays in
    // the member and becomes 1 here.
    m_widthValue = std::max(1, m_widthValue);
    m_label = ChosenLabel();
    CResizableDlgBase::accept();
}

// As in the object dialog, the label, font, dash style and width come from the members accept
// filled, while the check boxes, arrows and colours are read as they stand.
void CModelerLinkDlg::WriteTo(ModelLink& link) const
{
    link.Label = m_label;
    link.LabelFramed = m_labelFramed->isChecked();
    link.LabelShadow = m_labelShadow->isChecked();
    // Just one button can be checked, so Arrows is assigned once.
    for (int i = 0; i < 4; ++i)
        if (m_arrows[i]->isChecked())
            link.Arrows = ArrowsOfChoice(i);
    link.LineColor = Colour(kBorderOrLineColourId);
    link.TextColor = Colour(kTextColourId);
    link.LabelFillColor = Colour(kLabelFillColourId);
    link.LabelFrameColor = Colour(kLabelFrameColourId);
    if (!m_fontName.isEmpty())
        link.FontName = m_fontName;
    link.DashStyle = m_dashValue;
    link.Width = m_widthValue;
}
