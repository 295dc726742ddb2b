/*
 * Guides the user from choosing a kind of model to the finished drawing and keeps the options for
 * each kind in the profile. Begin loads the options and puts a title and a placeholder on the
 * canvas, Accepts decides which dragged items may land, and EditOptions takes the dropped object,
 * shows the options dialog, has the model built and ends the kind with Begin(0). The dialog
 * creates only the controls its kind needs; Fill and Read carry values between these and the
 * settings. Some controls are shared by different options, so both must map them by kind in the
 * same way.
 */
#include "visual/modelkinds.h"

#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/profile/privateprofile.h"
#include "store/storedmodel.h"
#include "store/storeids.h"
#include "visual/modelbuilders.h"
#include "visual/modelercanvas.h"
#include "visual/modelerdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kHelpId = 9;
constexpr int kHelpKind = 2;
constexpr int kMemosGroupId = 1225;
constexpr int kCodesGroupId = 1226;
constexpr int kSegmentsGroupId = 1227;
constexpr float kTitleFontSize = 30;
constexpr float kPlaceholderFontSize = 20;
constexpr float kPlaceholderWrap = 30;
const QString kSection = QStringLiteral("Modeler");

// Holds the replacement for the options dialog in a function-local static, which is constructed on
// first use and so does not depend on the start-up order of other globals. The reference lets
// SetDialogRunner assign to it.
ModelKindSettings::DialogRunner& Runner()
{
    static ModelKindSettings::DialogRunner runner;
    return runner;
}

bool RunDialog(ModelKindSettings& settings, qint32 kind, QWidget* parent)
{
    CModelKindDlg dialog(kind, parent);
    dialog.Fill(settings);
    // Cancel returns before Read, so the settings keep the values they had when the dialog opened.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Read(settings);
    return true;
}

int HelpTopic(qint32 kind)
{
    switch (kind) {
    case ModelKind::DocumentModel: return 2505;
    case ModelKind::CodeSegmentModel: return 2506;
    case ModelKind::CodeTreeModel: return 2507;
    case ModelKind::CooccurrenceModel: return 2508;
    case ModelKind::SubcodeModel: return 2509;
    default: return 0;
    }
}

int Caption(qint32 kind)
{
    switch (kind) {
    case ModelKind::DocumentModel: return ModelKindDlgText::DocumentCaption;
    case ModelKind::CodeSegmentModel: return ModelKindDlgText::SegmentsCaption;
    case ModelKind::CodeTreeModel: return ModelKindDlgText::TreeCaption;
    case ModelKind::CooccurrenceModel: return ModelKindDlgText::CooccurrenceCaption;
    case ModelKind::SubcodeModel: return ModelKindDlgText::SubcodesCaption;
    default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings and their profile value

void ModelKindSettings::SetDialogRunner(DialogRunner runner)
{
    // An empty runner brings CModelKindDlg back, since EditOptions tests the runner before calling
    // it.
    Runner() = std::move(runner);
}

// Sets the options only; the active kind, the canvas and the object ids are left alone.
// FromProfileString starts from these values, so they also stand in for pieces missing at the end
// of a stored string.
void ModelKindSettings::SetDefaults()
{
    IncludeMemos = true;
    MemoLimit = 20;
    CodeLimit = 10;
    IncludeSegments = true;
    SegmentLimit = 5;
    SegmentOrder = 0;
    OnlyActivatedCodes = false;
    WithParentCodes = false;
    OnlyActivatedDocuments = false;
    SubcodeLevels = 0;
    MemoOrder = 0;
    ReservedOption = 1;
    MinCooccurrence = 1;
    WeightFloor = 0;
    WeightCeiling = 100;
}

QString ModelKindSettings::ToProfileString() const
{
    // The position in the list is the only thing that identifies a value, so the order must match
    // the two tables in FromProfileString. The defaults give 1|20|10|1|5|0|0|0|0|0|0|1|1|0|100.
    const qint32 values[] = {IncludeMemos ? 1 : 0, MemoLimit, CodeLimit, IncludeSegments ? 1 : 0, SegmentLimit,
                             SegmentOrder, OnlyActivatedCodes ? 1 : 0, WithParentCodes ? 1 : 0,
                             OnlyActivatedDocuments ? 1 : 0, SubcodeLevels, MemoOrder, ReservedOption,
                             MinCooccurrence, WeightFloor, WeightCeiling};
    QStringList parts;
    for (const qint32 value : values)
        parts.append(QString::number(value));
    return parts.join(u'|');
}

void ModelKindSettings::FromProfileString(const QString& text)
{
    SetDefaults();
    // Each piece is read as a leading decimal integer: anything else gives 0.
    const auto number = [](QStringView piece) {
        piece = piece.trimmed();
        qsizetype end = 0;
        if (end < piece.size() && (piece[end] == u'-' || piece[end] == u'+'))
            ++end;
        // isDigit also accepts digits of other scripts, hence the extra limit to ASCII. Reading
        // stops at the first other character, so "12abc" gives 12.
        while (end < piece.size() && piece[end].isDigit() && piece[end].unicode() < 128)
            ++end;
        bool ok = false;
        const qint64 value = piece.left(end).toLongLong(&ok);
        // A lone sign, or a number too long for 64 bits, fails to convert and gives 0. A number
        // that fits 64 bits but not 32 is clamped: 3000000000 becomes 2147483647.
        return ok ? qint32(std::clamp<qint64>(value, INT32_MIN, INT32_MAX)) : 0;
    };
    // The two tables complement each other: at each of the 15 positions exactly one of them holds
    // a pointer. The loop relies on this when it writes through ints without a test, so a new
    // option needs an entry in one table and a null in the other, unless it lies past the end of
    // this shorter one.
    bool* const bytes[] = {&IncludeMemos, nullptr, nullptr, &IncludeSegments, nullptr, nullptr,
                           &OnlyActivatedCodes, &WithParentCodes, &OnlyActivatedDocuments};
    qint32* const ints[] = {nullptr, &MemoLimit, &CodeLimit, nullptr, &SegmentLimit, &SegmentOrder,
                            nullptr, nullptr, nullptr, &SubcodeLevels, &MemoOrder, &ReservedOption,
                            &MinCooccurrence, &WeightFloor, &WeightCeiling};
    const QList<QStringView> pieces = QStringView(text).split(u'|');
    // Pieces past the fifteenth are ignored, and options without a piece keep their defaults:
    // "1|15" sets MemoLimit to 15 and leaves CodeLimit at 10. Values are not checked against the
    // ranges of the dialog here.
    for (qsizetype i = 0; i < pieces.size() && i < 15; ++i) {
        const qint32 value = number(pieces[i]);
        if (i < qsizetype(std::size(bytes)) && bytes[i])
            *bytes[i] = value != 0;
        else
            *ints[i] = value;
    }
}

void ModelKindSettings::ReadProfile(qint32 kind)
{
    const QString key = QStringLiteral("Model%1").arg(kind);
    FromProfileString(g_program.ProfilePath.isEmpty() ? QString()
                                                      : PrivateProfile(g_program.ProfilePath).GetString(kSection, key));
}

void ModelKindSettings::WriteProfile(qint32 kind) const
{
    // Without a profile path nothing is stored. The key carries the kind, so each kind remembers
    // its own set of options.
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath).WriteString(kSection, QStringLiteral("Model%1").arg(kind),
                                                          ToProfileString());
}

// ---------------------------------------------------------------------------
// The active kind

void ModelKindSettings::Begin(qint32 kind)
{
    // What the previous kind left behind is cleared before anything else, so that Accepts does not
    // refuse a drop because of an old object id.
    Kind = kind;
    TitleObjectId = 0;
    PlaceholderObjectId = 0;
    DroppedObjectId = 0;
    DroppedIds.clear();
    // Kind 0 ends the active kind. The options are not reset on this path, which lets EditOptions
    // write them to the profile after calling Begin(0).
    if (kind == 0 || !Canvas) {
        if (Canvas && Canvas->Owner())
            Canvas->Owner()->RebuildMenuBar();
        return;
    }
    ReadProfile(kind);

    ModelerCanvasCore& core = Canvas->Core();
    // Both points are taken in window coordinates and converted, so title and placeholder appear
    // in the part of the model now in view, whatever its scroll position and zoom.
    const QSize client = core.ViewportSize();
    const QPointF top = core.ClientToModel(client.width() / 2, 0);
    const QPointF centre = core.ClientToModel(client.width() / 2, client.height() / 2);

    TitleObjectId = Canvas->AddObject(0, 0, core.Record().Name, 0, false, 0, false, QString(), nullptr, true);
    // AddObject returns an id, not a position in the array, so the object has to be looked up
    // before it can be changed.
    if (const qint32 index = Canvas->FindObjectIndex(TitleObjectId); index >= 0) {
        ModelObject& title = core.Objects()[size_t(index)];
        // Half the width is taken off to centre the title: with the middle at 200 and a width of
        // 80, the left edge goes to 160.
        title.Rect.x = float(top.x()) - title.Rect.width / 2;
        title.Rect.y = float(top.y()) + 10;
        title.FontSize = kTitleFontSize;
        title.LabelBox = true;
        title.LabelShadow = true;
        // The font size was changed after the object was added, so its text has to be laid out
        // again.
        title.NeedsLayout = true;
    }

    // The text tells the user what to drop, and so has to agree with what Accepts lets through for
    // the same kind.
    int placeholderText = 0;
    switch (kind) {
    case ModelKind::DocumentModel: placeholderText = ModelKindDlgText::DropDocument; break;
    case ModelKind::CodeSegmentModel:
    case ModelKind::CodeTreeModel:
    case ModelKind::SubcodeModel: placeholderText = ModelKindDlgText::DropCode; break;
    case ModelKind::CooccurrenceModel: placeholderText = ModelKindDlgText::DropCodes; break;
    default: placeholderText = ModelerText::NewTextLabel; break;
    }
    PlaceholderObjectId = Canvas->AddObject(0, 0, LoadString(placeholderText), 0, false, 0, false, QString(),
                                            nullptr, true);
    if (const qint32 index = Canvas->FindObjectIndex(PlaceholderObjectId); index >= 0) {
        ModelObject& placeholder = core.Objects()[size_t(index)];
        placeholder.Rect.x = float(centre.x()) - placeholder.Rect.width / 2;
        placeholder.Rect.y = float(centre.y()) - placeholder.Rect.height / 2;
        placeholder.FontSize = kPlaceholderFontSize;
        placeholder.WrapFactor = kPlaceholderWrap;
        placeholder.NeedsLayout = true;
        // The centre is kept in the settings because the placeholder itself is gone by the time
        // most kinds are built.
        CentreX = placeholder.Rect.CentreX();
        CentreY = placeholder.Rect.CentreY();
    }
    Canvas->Redraw();
    // The owner's menu bar is rebuilt both when a kind starts and when it ends, after Kind has its
    // new value.
    if (Canvas->Owner())
        Canvas->Owner()->RebuildMenuBar();
}

// Kinds built around one object take a single drop: once EditOptions has set DroppedObjectId,
// further drops are refused until Begin clears it. The co-occurrence model collects several codes
// but takes each one once.
bool ModelKindSettings::Accepts(qint32 dragKind, qint32 dragId) const
{
    switch (Kind) {
    case ModelKind::DocumentModel: return dragKind == ObjectKind::Documents && DroppedObjectId == 0;
    case ModelKind::CodeSegmentModel:
    case ModelKind::CodeTreeModel:
    case ModelKind::SubcodeModel: return dragKind == ObjectKind::Codes && DroppedObjectId == 0;
    case ModelKind::CooccurrenceModel: {
        if (dragKind != ObjectKind::Codes)
            return false;
        // Without a canvas the collected ids cannot be traced to their codes, so the test for
        // duplicates is left out.
        if (!Canvas)
            return true;
        for (const qint32 id : DroppedIds) {
            const qint32 index = Canvas->FindObjectIndex(id);
            // DroppedIds holds ids of canvas objects while dragId names a code, so the comparison
            // goes through RefId. An object no longer on the canvas gives a negative index and is
            // passed over, which allows its code to be dropped again.
            if (index >= 0 && Canvas->Core().Model().Objects[size_t(index)].RefId == dragId)
                return false;
        }
        return true;
    }
    default: return false;
    }
}

// The numbers do not run in step with the kinds, so they are listed rather than computed. An
// unknown kind gives 0.
int ModelKindSettings::DialogTemplate(qint32 kind)
{
    switch (kind) {
    case ModelKind::DocumentModel: return 3129;
    case ModelKind::CodeSegmentModel: return 3130;
    case ModelKind::CodeTreeModel: return 3131;
    case ModelKind::CooccurrenceModel: return 3135;
    case ModelKind::SubcodeModel: return 3133;
    default: return 0;
    }
}

void ModelKindSettings::EditOptions(qint32 droppedObjectId)
{
    // Copied because Begin(0) clears Kind, while the wait for the dialog, the build and the final
    // WriteProfile still need it.
    const qint32 kind = Kind;
    if (!Canvas)
        return;
    ModelerCanvasCore& core = Canvas->Core();
    QWidget* parent = Canvas->window();
    // Shared by both branches below. If the canvas has no project nothing is built, but the undo
    // snapshot is still taken and the wait window still closed.
    const auto build = [&] {
        ShowWaitWindow(LoadString(ModelKindDlgText::BuildingModel));
        WaitCursor wait;
        // One snapshot: a single Undo takes the whole build back.
        core.PushUndo();
        if (ModelerRole* project = Canvas->Project())
            ModelBuilder::Build(*Canvas, *project, *this);
        // Here the placeholder stays until the build is finished, and goes after the undo snapshot
        // was taken. The other kinds remove theirs before the dialog opens.
        if (kind == ModelKind::CooccurrenceModel)
            core.RemovePlaceholder(PlaceholderObjectId);
        CloseWaitWindow();
    };
    const auto runDialog = [&] {
        // An installed runner replaces the dialog completely. Its result is used in the same way:
        // true builds the model, false skips the build.
        return Runner() ? Runner()(*this, kind, parent) : RunDialog(*this, kind, parent);
    };
    switch (kind) {
    case ModelKind::DocumentModel:
    case ModelKind::CodeSegmentModel:
    case ModelKind::CodeTreeModel:
    case ModelKind::SubcodeModel:
        core.RemovePlaceholder(PlaceholderObjectId);
        PlaceholderObjectId = 0;
        // Set before the dialog opens, so that Accepts refuses a second object from here on.
        DroppedObjectId = droppedObjectId;
        core.PlaceDroppedObject(droppedObjectId, TitleObjectId);
        Canvas->Redraw();
        if (runDialog())
            build();
        // The kind ends whether the dialog was accepted or cancelled. The call has to follow
        // build, which hands these settings with their object ids to the builder, because Begin
        // clears those ids.
        Begin(0);
        break;
    case ModelKind::CooccurrenceModel:
        DroppedIds.append(droppedObjectId);
        // On yes the kind stays active and DroppedIds keeps growing, so the next drop arrives here
        // again. With three codes the answers are yes, yes, no, and the dialog opens with three
        // ids collected.
        if (AskYesNo(LoadString(ModelKindDlgText::AnotherCode)))
            break;
        Canvas->Redraw();
        if (runDialog()) {
            build();
        } else {
            // Cancel takes the placeholder away as well: the model is done.
            core.RemovePlaceholder(PlaceholderObjectId);
        }
        Canvas->Redraw();
        Begin(0);
        break;
    default: break;
    }
    // Reached by each branch, also after a cancel and while more codes are awaited. The local kind
    // is used since Kind may be 0 by now.
    WriteProfile(kind);
}

// ---------------------------------------------------------------------------
// Options dialogs

namespace {

// The entries are plain decimal texts. SelectValue searches for that text and ReadCombo converts
// it back, so the three functions must keep to the same form.
QComboBox* MakeCombo(QWidget* parent, int id, const QList<int>& values)
{
    auto* combo = new QComboBox(parent);
    SetControlId(combo, id);
    for (const int value : values)
        combo->addItem(QString::number(value));
    return combo;
}

QCheckBox* MakeCheckBox(QWidget* parent, int id, int textId, const char* fallback)
{
    auto* box = new QCheckBox(TextKey(textId, fallback), parent);
    SetControlId(box, id);
    return box;
}

void SelectValue(QComboBox* combo, qint32 value)
{
    // A value that is not in the list gives index -1 and clears the selection. A stored limit of 7
    // in a list of 5, 10, 15 and 20 shows as blank, and ReadCombo then returns the 7 unchanged.
    if (combo)
        combo->setCurrentIndex(combo->findText(QString::number(value)));
}

/// The selected number; the value kept when nothing is selected.
qint32 ReadCombo(const QComboBox* combo, qint32 value)
{
    return combo && combo->currentIndex() >= 0 ? combo->currentText().toInt() : value;
}

qint32 AtLeastOne(qint32 value)
{
    // Zero and negative limits become 5; positive ones pass unchanged, even if the list does not
    // offer them.
    return value <= 0 ? 5 : value;
}

}  // namespace

// Creates just the controls that belong to the kind. Fill and Read test the others for null, so a
// control added to one kind must not be used there without such a test unless the code is tied to
// that kind.
CModelKindDlg::CModelKindDlg(qint32 kind, QWidget* parent)
    : CResizableDlgBase(ModelKindSettings::DialogTemplate(kind), parent), m_kind(kind)
{
    setWindowTitle(TextKey(Caption(kind), "Model options"));
    m_strSection = QStringLiteral("dlgModelKind%1").arg(kind);
    auto* help = MakeIconButton(this, kHelpId, QStyle::SP_DialogHelpButton, 102059);
    const int topic = HelpTopic(kind);
    // The topic is captured by value because the click comes after the constructor has returned.
    connect(help, &QPushButton::clicked, this, [topic] { ShowHelpTopic(kHelpKind, topic); });

    auto* layout = new QVBoxLayout(this);
    // Each box is added to the layout at once, so the order in which the sections are called below
    // is their order on screen.
    const auto group = [&](int id, int textId, const char* fallback) {
        auto* box = new QGroupBox(TextKey(textId, fallback), this);
        SetControlId(box, id);
        auto* grid = new QGridLayout(box);
        layout->addWidget(box);
        return grid;
    };
    // One pair of buttons serves two options: the order of memos in the code tree model, the order
    // of segments elsewhere. Fill and Read choose the field by kind.
    const auto orderRadios = [&](QGridLayout* grid, int row, int firstText, const char* firstFallback,
                                 int secondText, const char* secondFallback) {
        m_first = new QRadioButton(TextKey(firstText, firstFallback), this);
        SetControlId(m_first, kFirstRadioId);
        m_second = new QRadioButton(TextKey(secondText, secondFallback), this);
        SetControlId(m_second, kSecondRadioId);
        grid->addWidget(m_first, row, 0);
        grid->addWidget(m_second, row, 1);
    };
    const auto labelled = [&](QGridLayout* grid, int row, int textId, const char* fallback, QWidget* control) {
        grid->addWidget(new QLabel(TextKey(textId, fallback), this), row, 0);
        grid->addWidget(control, row, 1);
    };
    const QList<int> limits{5, 10, 15, 20};
    // The three sections the dialogs share, each with its first controls.
    const auto memosSection = [&](const QList<int>& values, const char* includeText) {
        QGridLayout* memos = group(kMemosGroupId, ModelKindDlgText::MemosGroup, "Memos");
        m_includeMemos = MakeCheckBox(this, kIncludeMemosId, ModelKindDlgText::IncludeMemos, includeText);
        memos->addWidget(m_includeMemos, 0, 0, 1, 2);
        m_memoCombo = MakeCombo(this, kMemoComboId, values);
        labelled(memos, 1, ModelKindDlgText::MemoLimit, "At most:", m_memoCombo);
        // The grid is returned so that a caller can add its own controls from row 2 on.
        return memos;
    };
    // The same combo box stands for the number of subcode levels or for the code limit, depending
    // on levels. Fill and Read do not see this flag and decide by kind, so a kind that passes true
    // here must be treated there as using SubcodeLevels.
    const auto codesSection = [&](const QList<int>& values, bool levels) {
        QGridLayout* codes = group(kCodesGroupId, ModelKindDlgText::CodesGroup, "Codes");
        m_onlyCodes = MakeCheckBox(this, kOnlyActivatedCodesId, ModelKindDlgText::OnlyActivatedCodes,
                                   "Only activated codes");
        codes->addWidget(m_onlyCodes, 0, 0, 1, 2);
        m_codeCombo = MakeCombo(this, kCodeComboId, values);
        if (levels)
            labelled(codes, 1, ModelKindDlgText::SubcodeLevels, "Subcode levels:", m_codeCombo);
        else
            labelled(codes, 1, ModelKindDlgText::CodeLimit, "At most:", m_codeCombo);
        return codes;
    };
    const auto segmentsSection = [&](const QList<int>& values, bool onlyDocuments) {
        QGridLayout* segments = group(kSegmentsGroupId, ModelKindDlgText::SegmentsGroup, "Coded segments");
        m_includeSegments = MakeCheckBox(this, kIncludeSegmentsId, ModelKindDlgText::IncludeSegments,
                                         "Include coded segments");
        segments->addWidget(m_includeSegments, 0, 0, 1, 2);
        m_segmentCombo = MakeCombo(this, kSegmentComboId, values);
        labelled(segments, 1, ModelKindDlgText::SegmentLimit, "At most:", m_segmentCombo);
        // The order buttons go below whatever is present: row 3 when the documents check box takes
        // row 2, otherwise row 2.
        int row = 2;
        if (onlyDocuments) {
            m_onlyDocuments = MakeCheckBox(this, kOnlyActivatedDocumentsId,
                                           ModelKindDlgText::OnlyActivatedDocuments, "Only activated documents");
            segments->addWidget(m_onlyDocuments, row++, 0, 1, 2);
        }
        orderRadios(segments, row, ModelKindDlgText::OrderByWeight, "By weight", ModelKindDlgText::OrderByLength,
                    "By length");
    };

    switch (kind) {
    case ModelKind::DocumentModel: {
        memosSection(limits, "Include memos");
        QGridLayout* codes = codesSection(limits, false);
        m_withParents = MakeCheckBox(this, kWithParentCodesId, ModelKindDlgText::WithParentCodes,
                                     "Show parent codes");
        codes->addWidget(m_withParents, 2, 0, 1, 2);
        segmentsSection({3, 5, 10}, false);
        break;
    }
    case ModelKind::CodeSegmentModel:
        memosSection(limits, "Include memos");
        segmentsSection({5, 10, 20, 25}, true);
        break;
    case ModelKind::CodeTreeModel: {
        QGridLayout* memos = memosSection({5, 10, 15, 20, 25, 30, 35, 40}, "Include memos attached to the codes");
        // This kind has no segments section, so the order buttons are free to sort the memos.
        orderRadios(memos, 2, ModelKindDlgText::MemosNewestFirst, "Newest first",
                    ModelKindDlgText::MemosLongestFirst, "Longest first");
        codesSection({0, 1, 2}, true);
        break;
    }
    case ModelKind::SubcodeModel:
        codesSection(limits, false);
        segmentsSection({3, 5, 10}, true);
        break;
    case ModelKind::CooccurrenceModel: {
        QGridLayout* codes = codesSection({0, 1, 2, 4, 5, 6, 7, 8, 9, 10}, true);
        QList<int> least;
        // Offers 1 to 20 singly, then steps of five up to 50 and steps of ten up to 100, 31
        // entries in all.
        for (int i = 1; i <= 20; ++i)
            least.append(i);
        least.append({25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100});
        // This kind has no memos section, so the memo combo box and its id are reused for the
        // least number of co-occurrences. Fill and Read treat it as MinCooccurrence for this kind.
        m_memoCombo = MakeCombo(this, kMemoComboId, least);
        labelled(codes, 2, ModelKindDlgText::MinCooccurrence, "At least co-occurrences:", m_memoCombo);
        m_floor = new QSpinBox(this);
        SetControlId(m_floor, kWeightFloorId);
        // The spin box also limits what Fill puts in: a stored value of 250 would show as 100, and
        // Read would then take over the 100.
        m_floor->setRange(0, 100);
        labelled(codes, 3, ModelKindDlgText::WeightFloor, "Weight from:", m_floor);
        m_ceiling = new QSpinBox(this);
        SetControlId(m_ceiling, kWeightCeilingId);
        m_ceiling->setRange(0, 100);
        labelled(codes, 4, ModelKindDlgText::WeightCeiling, "Weight to:", m_ceiling);
        break;
    }
    default: break;
    }

    auto* ok = new QPushButton(TextKey(ModelKindDlgText::Ok, "OK"), this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(TextKey(ModelKindDlgText::Cancel, "Cancel"), this);
    SetControlId(cancel, kCancelId);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    // The stretch keeps help at one end of the row and pushes OK and Cancel to the other.
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void CModelKindDlg::Fill(const ModelKindSettings& settings)
{
    const auto check = [](QCheckBox* box, bool on) {
        if (box)
            box->setChecked(on);
    };
    check(m_includeMemos, settings.IncludeMemos);
    check(m_onlyCodes, settings.OnlyActivatedCodes);
    check(m_includeSegments, settings.IncludeSegments);
    check(m_withParents, settings.WithParentCodes);
    check(m_onlyDocuments, settings.OnlyActivatedDocuments);
    const bool tree = m_kind == ModelKind::CodeTreeModel;
    const bool cooccurrence = m_kind == ModelKind::CooccurrenceModel;
    // These choices must mirror those in Read, or a value shown for one option would be stored in
    // another.
    SelectValue(m_memoCombo, cooccurrence ? settings.MinCooccurrence : settings.MemoLimit);
    SelectValue(m_codeCombo, tree || cooccurrence ? settings.SubcodeLevels : settings.CodeLimit);
    SelectValue(m_segmentCombo, settings.SegmentLimit);
    if (m_first) {
        const qint32 order = tree ? settings.MemoOrder : settings.SegmentOrder;
        // Qt does not let the checked button of an exclusive group be unchecked directly. Lifting
        // the rule for a moment allows both buttons to be set to exactly what is stored; an order
        // other than 0 or 1 leaves both off.
        m_first->setAutoExclusive(false);
        m_second->setAutoExclusive(false);
        m_first->setChecked(order == 0);
        m_second->setChecked(order == 1);
        m_first->setAutoExclusive(true);
        m_second->setAutoExclusive(true);
    }
    // Floor and ceiling are created together, so one test covers both.
    if (m_floor) {
        m_floor->setValue(settings.WeightFloor);
        m_ceiling->setValue(settings.WeightCeiling);
    }
}

// Takes over only what the dialog shows. Options without a control keep their values and return to
// the profile unchanged.
void CModelKindDlg::Read(ModelKindSettings& settings) const
{
    const auto checked = [](const QCheckBox* box, bool& value) {
        if (box)
            value = box->isChecked();
    };
    checked(m_includeMemos, settings.IncludeMemos);
    checked(m_onlyCodes, settings.OnlyActivatedCodes);
    checked(m_includeSegments, settings.IncludeSegments);
    checked(m_withParents, settings.WithParentCodes);
    checked(m_onlyDocuments, settings.OnlyActivatedDocuments);
    switch (m_kind) {
    case ModelKind::CodeTreeModel:
        settings.MemoLimit = AtLeastOne(ReadCombo(m_memoCombo, settings.MemoLimit));
        // With nothing selected the stored level stays as it is and is not even clamped: a 4 from
        // the profile is missing from this list and survives an OK.
        if (m_codeCombo->currentIndex() >= 0)
            settings.SubcodeLevels = std::clamp(ReadCombo(m_codeCombo, settings.SubcodeLevels), 0, 2);
        break;
    case ModelKind::CooccurrenceModel:
        // The list starts at 1, so a selected entry needs no lower limit; without a selection the
        // old value stays.
        settings.MinCooccurrence = ReadCombo(m_memoCombo, settings.MinCooccurrence);
        if (m_codeCombo->currentIndex() >= 0)
            settings.SubcodeLevels = std::clamp(ReadCombo(m_codeCombo, settings.SubcodeLevels), 0, 10);
        settings.WeightFloor = m_floor->value();
        settings.WeightCeiling = m_ceiling->value();
        break;
    // The remaining kinds lack one section or another: the code segment model has no code combo
    // box and the subcode model no memo combo box, so each is tested before use.
    default:
        if (m_memoCombo)
            settings.MemoLimit = AtLeastOne(ReadCombo(m_memoCombo, settings.MemoLimit));
        if (m_codeCombo)
            settings.CodeLimit = AtLeastOne(ReadCombo(m_codeCombo, settings.CodeLimit));
        if (m_segmentCombo)
            settings.SegmentLimit = AtLeastOne(ReadCombo(m_segmentCombo, settings.SegmentLimit));
        break;
    }
    if (m_first) {
        qint32& order = m_kind == ModelKind::CodeTreeModel ? settings.MemoOrder : settings.SegmentOrder;
        // If neither button is checked, because the stored order was neither 0 nor 1, that order
        // is kept.
        if (m_first->isChecked())
            order = 0;
        else if (m_second->isChecked())
            order = 1;
    }
}
