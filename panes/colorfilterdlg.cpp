/*
 * Lets the user tick colours in a list and hands the ticked ones back as the filter. The
 * constructor only builds the controls; the rows are filled from m_colors and m_filter when
 * OnInitDialog runs, so the caller must set both before the dialog starts. Ticking changes the
 * list alone. accept copies the ticks to m_filter, while Cancel goes to reject and bypasses that
 * copy.
 */
#include "foundation/sharedtexts.h"
#include "panes/colorfilterdlg.h"

#include "foundation/help.h"
#include "foundation/stringstore.h"
#include "ui/colourchecklist.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;

namespace FilterText {
constexpr int Caption = 102315;
constexpr int Ok = 100588;
constexpr int Cancel = 100589;
constexpr int TickAll = SharedText::TickAll;
constexpr int UntickAll = SharedText::UntickAll;
}  // namespace FilterText

}  // namespace

ColorFilterDlg::ColorFilterDlg(QWidget* parent) : CResizableDlgBase(kTemplateId, parent)
{
    setWindowTitle(TextKey(FilterText::Caption, "Colour filter"));
    m_strSection = QStringLiteral("ColorFilter");
    m_list = new CColourTickList(this);
    SetControlId(m_list, kListId);
    m_list->setFrameShape(QFrame::NoFrame);
    m_tickAll = MakeIconButton(this, kTickAllId, QStyle::SP_DialogApplyButton, FilterText::TickAll);
    m_untickAll = MakeIconButton(this, kUntickAllId, QStyle::SP_DialogResetButton, FilterText::UntickAll);
    m_help = MakeIconButton(this, kHelpId, QStyle::SP_DialogHelpButton, HelpButtonTip);
    auto* ok = new QPushButton(TextKey(FilterText::Ok, "OK"), this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(TextKey(FilterText::Cancel, "Cancel"), this);
    SetControlId(cancel, kCancelId);
    // Without autoDefault, Cancel does not become the default button when it gets the focus, so OK
    // keeps that role.
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_tickAll);
    buttons->addWidget(m_untickAll);
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(240, 280);

    connect(m_tickAll, &QPushButton::clicked, this, [this] { m_list->TickAll(true); });
    connect(m_untickAll, &QPushButton::clicked, this, [this] { m_list->TickAll(false); });
    // The topic is read at the click, so it may be set after construction; with 0 the click does
    // nothing.
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (m_helpTopic != 0)
            ShowHelpTopic(1, m_helpTopic);
    });
    connect(ok, &QPushButton::clicked, this, &ColorFilterDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &ColorFilterDlg::reject);
}

bool ColorFilterDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    m_list->SetColours(m_colors, m_filter);
    return true;
}

// Answers from the list's live state, which can differ from m_filter until accept runs.
bool ColorFilterDlg::IsTicked(int row) const
{
    return m_list->IsTicked(row);
}

void ColorFilterDlg::accept()
{
    // The ticks are taken before the base class ends the dialog, so the filter is complete when
    // the caller goes on.
    m_filter = m_list->TickedColours();
    CResizableDlgBase::accept();
}
