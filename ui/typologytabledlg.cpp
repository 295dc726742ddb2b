/*
 * Runs a tick list over the caller's rows without touching them until OK. OnInitDialog() turns
 * m_rows into list items, clicks and buttons change only the items' check states, and accept()
 * writes those back, so Cancel has nothing to undo. Each item carries its row's index, the marked
 * flag and, as a missing enabled flag, the fixed state; the delegate and the tick methods work
 * from these. OnInitDialog() reads m_rows, m_extraOption and m_showMarkedButton, so they must be
 * set before it runs.
 */
#include "foundation/sharedtexts.h"
#include "ui/typologytabledlg.h"

#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "ui/treeimages.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

namespace Control {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int TickAll = 3;
constexpr int UntickAll = 4;
constexpr int TickMarked = 5;
constexpr int Help = 9;
constexpr int List = 1032;
constexpr int Option = 1170;
}  // namespace Control

namespace Text {
constexpr int Ok = 100448;
constexpr int Cancel = 100449;
constexpr int TickAll = 100450;
constexpr int UntickAll = 100451;
constexpr int TickMarked = 100452;
constexpr int ValuesOption = 101013;
constexpr int TypologyCaption = 102234;
constexpr int ChoiceCaption = SharedText::DocumentsHeading;
constexpr int TypologyOk = 102235;
constexpr int TypologyOption = 102237;
}  // namespace Text

constexpr int kHelpKind = 1;
constexpr int kTypologyHelp = 1049;
constexpr int kChoiceHelp = 1045;
const QColor kMarkedColour(128, 0, 0);
// Kept apart from Qt::UserRole itself, which holds the row's index.
constexpr int kMarkedRole = Qt::UserRole + 1;

/// Draws a row as the dialog wants it: its own fill and text colours, the
/// check picture and a text shortened with "...".
class TickRowDelegate : public QStyledItemDelegate {
public:
    explicit TickRowDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const bool listFocused = m_list->hasFocus();
        // OnInitDialog() leaves out ItemIsEnabled for fixed rows only, so a disabled item means a
        // fixed row throughout the dialog.
        const bool fixed = !(index.flags() & Qt::ItemIsEnabled);
        // Fixed wins over marked: a marked row that is also fixed is drawn grey. Selection in a
        // focused list then replaces either colour, while a selected row in an unfocused list
        // keeps its own on the button-coloured fill.
        QColor text = fixed                              ? palette.color(QPalette::Disabled, QPalette::Text)
                      : index.data(kMarkedRole).toBool() ? kMarkedColour
                                                         : palette.color(QPalette::Text);
        if (selected && listFocused) {
            painter->fillRect(option.rect, palette.color(QPalette::Highlight));
            text = palette.color(QPalette::HighlightedText);
        } else if (selected) {
            painter->fillRect(option.rect, palette.color(QPalette::Button));
        } else {
            painter->fillRect(option.rect, palette.color(QPalette::Base));
        }
        // Built at the first paint and shared by all rows and dialogs. As a static outside the
        // function it would create pixmaps before the application object exists.
        static const QList<QPixmap> checks = TreeImages::CheckImages();
        const int checkWidth = TreeImages::kCheckSize + 6;
        // For a row at 0,0 that is 20 high, the area starts at 4 and is 18 wide, the 13-pixel
        // picture lands at x 6 and y 2, and the label starts at 23.
        const QRect checkArea(option.rect.left() + 4, option.rect.top(), checkWidth - 1, option.rect.height());
        if (checkArea.width() > 12 && checks.size() >= 2) {
            const QPixmap& picture = checks.at(index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0);
            const QPoint at(checkArea.left() + (checkArea.width() - picture.width()) / 2,
                            checkArea.top() + (checkArea.height() - picture.height()) / 2 - 1);
            painter->drawPixmap(at, picture);
        }
        const QRect label(option.rect.left() + 4 + checkWidth, option.rect.top(),
                          option.rect.width() - 4 - checkWidth, option.rect.height());
        // The 4 pixels taken off the width are the inset at which the text is drawn below; without
        // them a shortened text would run past the row's right edge.
        const QString shown = FitTextWithEllipsis(option.fontMetrics, index.data(Qt::DisplayRole).toString(),
                                                  label.width() - 4, 0);
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(label.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
        if ((option.state & QStyle::State_HasFocus) && listFocused) {
            QStyleOptionFocusRect focus;
            focus.rect = label;
            focus.state = QStyle::State_KeyboardFocusChange;
            focus.backgroundColor = palette.color(QPalette::Highlight);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_list);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows are as wide as the list; long texts are shortened, never scrolled.
        return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
    }

    // Returning true tells the view that the event is used up, while false lets it go on with its
    // own handling. The tick goes through the model into the item only; m_rows waits for accept().
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // A click on the check area toggles the tick, as the list's own
        // check boxes would; a fixed row keeps its tick.
        if (!(index.flags() & Qt::ItemIsEnabled))
            return true;
        // Only the release toggles, so that the press and release of one click do not cancel each
        // other out.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The limit is the row's left edge plus 23, exactly where paint() starts the label.
            // The two must change together, or clicks beside the picture would miss it or hit the
            // text.
            if (mouse->position().x() < option.rect.left() + 4 + TreeImages::kCheckSize + 6) {
                const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
        return false;
    }

private:
    QListWidget* m_list;
};

// Push buttons in a dialog are auto-default unless told otherwise and would take Enter while
// focused. With that switched off, Enter goes to the default button, which is OK.
QPushButton* Button(QWidget* parent, int id, int textId)
{
    auto* button = new QPushButton(TextKey(textId), parent);
    SetControlId(button, id);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// extraOption has two meanings: with typology it is the option's starting state, without it it
// says whether the option is offered at all. OnInitDialog() makes the distinction.
CTypologyTableDlg::CTypologyTableDlg(QWidget* parent, bool help, bool extraOption, bool typology)
    : CResizableDlgBase(kTemplateId, parent), m_extraOption(extraOption), m_help(help), m_typology(typology)
{
    setObjectName(QStringLiteral("CTypologyTableDlg"));
    m_list = new QListWidget(this);
    SetControlId(m_list, Control::List);
    m_list->setFrameShape(QFrame::NoFrame);
    // The list does not take ownership of a delegate set on it, so the delegate is made a child of
    // the list and goes with it.
    m_list->setItemDelegate(new TickRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_option = new QCheckBox(TextKey(Text::ValuesOption), this);
    SetControlId(m_option, Control::Option);
    m_ok = Button(this, Control::Ok, Text::Ok);
    m_ok->setDefault(true);
    QPushButton* cancel = Button(this, Control::Cancel, Text::Cancel);
    QPushButton* tickAll = Button(this, Control::TickAll, Text::TickAll);
    QPushButton* untickAll = Button(this, Control::UntickAll, Text::UntickAll);
    m_markedButton = Button(this, Control::TickMarked, Text::TickMarked);
    m_helpButton = MakeIconButton(this, Control::Help, QStyle::SP_DialogHelpButton, HelpButtonTip);

    auto* ticks = new QHBoxLayout;
    ticks->addWidget(tickAll);
    ticks->addWidget(untickAll);
    ticks->addWidget(m_markedButton);
    ticks->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(ticks);
    layout->addWidget(m_option);
    layout->addLayout(buttons);

    connect(tickAll, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
    connect(untickAll, &QPushButton::clicked, this, [this] { SetAllTicks(false); });
    connect(m_markedButton, &QPushButton::clicked, this, &CTypologyTableDlg::TickMarked);
    connect(m_ok, &QPushButton::clicked, this, &CTypologyTableDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTypologyTableDlg::reject);
    connect(m_helpButton, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(kHelpKind, m_typology ? kTypologyHelp : kChoiceHelp); });
    resize(400, 420);
}

bool CTypologyTableDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    if (m_help) {
        setWindowTitle(LoadString(m_typology ? Text::TypologyCaption : Text::ChoiceCaption));
        if (m_typology)
            m_ok->setText(LoadString(Text::TypologyOk));
    }
    m_helpButton->setVisible(m_help);
    // Deletes the items of an earlier run, so that initialising again does not list the rows
    // twice.
    m_list->clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Giving the list to the item's constructor both appends the item and makes the list its
        // owner.
        auto* item = new QListWidgetItem(m_rows.at(i).text, m_list);
        // The index ties the item to its entry in m_rows, so accept() does not depend on the
        // item's place in the list.
        item->setData(Qt::UserRole, int(i));
        item->setData(kMarkedRole, m_rows.at(i).marked);
        item->setFlags(m_rows.at(i).fixed ? Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                                          : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_rows.at(i).ticked ? Qt::Checked : Qt::Unchecked);
    }
    m_markedButton->setVisible(m_showMarkedButton);
    // With typology the box is shown whatever m_extraOption says, and takes its tick from it.
    // Otherwise m_extraOption shows or hides the box, which starts unticked.
    if (m_typology) {
        m_option->setChecked(m_extraOption);
        m_option->setText(LoadString(Text::TypologyOption));
        m_option->setVisible(true);
    } else {
        m_option->setChecked(false);
        m_option->setVisible(m_extraOption);
    }
    return true;
}

void CTypologyTableDlg::accept()
{
    // From here m_extraOption holds the answer instead of the caller's setting, and a hidden box
    // answers false. isHidden() looks at the box's own state, whereas isVisible() would also be
    // false whenever the dialog itself is not on screen, losing a ticked option.
    m_extraOption = !m_option->isHidden() && m_option->isChecked();
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        const int row = item->data(Qt::UserRole).toInt();
        // The range check covers an m_rows that became shorter after the items were made. Fixed
        // rows are skipped, so they keep exactly the tick the caller gave.
        if (row >= 0 && row < m_rows.size() && !m_rows.at(row).fixed)
            m_rows[row].ticked = item->checkState() == Qt::Checked;
    }
    CResizableDlgBase::accept();
}

// Passes over fixed rows, which neither button may change.
void CTypologyTableDlg::SetAllTicks(bool ticked)
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->flags() & Qt::ItemIsEnabled)
            m_list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Replaces the selection and does not add to it: with A marked and unticked, B unmarked and
// ticked, and C fixed, A gets a tick, B loses its tick and C stays as it was.
void CTypologyTableDlg::TickMarked()
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (item->flags() & Qt::ItemIsEnabled)
            item->setCheckState(item->data(kMarkedRole).toBool() ? Qt::Checked : Qt::Unchecked);
    }
}
