/*
 * Asks a question with two or three buttons and ends the dialog with the id of the one pressed.
 * The constructor builds all controls from the prompt; each button hands its own id to done(), and
 * reject() hands over the third id. AnswerOf then turns such an id into the message service's
 * answer.
 */
#include "ui/questiondlg.h"

#include "foundation/help.h"
#include "foundation/stringstore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
}  // namespace

CQuestionDlg::CQuestionDlg(const QuestionPrompt& prompt, QWidget* parent)
    : CResizableDlgBase(prompt.secondButton.isEmpty() ? kTwoButtonTemplateId : kThreeButtonTemplateId, parent)
{
    setWindowTitle(prompt.caption);
    m_message = new QLabel(prompt.message, this);
    SetControlId(m_message, kMessageId);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto add = [&](int id, const QString& text) {
        auto* button = new QPushButton(text, this);
        SetControlId(button, id);
        // Without this a focused button would take Enter for itself; as it is, Enter goes to the
        // default button, the third.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        buttons->addWidget(button);
        return button;
    };
    QPushButton* first = nullptr;
    // The marker text changes only the look: the button keeps the first id, so AnswerOf gives Yes
    // for help too.
    if (prompt.firstButton == QLatin1String(kQuestionHelpButton)) {
        first = add(kFirstButtonId, LoadString(HelpButtonTip));
        first->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
        first->setToolTip(LoadString(HelpButtonTip));
    } else {
        first = add(kFirstButtonId, prompt.firstButton);
    }
    if (!prompt.secondButton.isEmpty())
        add(kSecondButtonId, prompt.secondButton);
    QPushButton* third = add(kThirdButtonId, prompt.thirdButton);
    third->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_message, 1);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

MessageAnswer CQuestionDlg::AnswerOf(int buttonId)
{
    switch (buttonId) {
    case kFirstButtonId: return MessageAnswer::Yes;
    case kSecondButtonId: return MessageAnswer::No;
    // The third id, 2, lands here, and so does any id that belongs to no button.
    default: return MessageAnswer::Cancel;
    }
}

QPushButton* CQuestionDlg::Button(int buttonId) const
{
    return qobject_cast<QPushButton*>(FindControl(this, buttonId));
}

void CQuestionDlg::reject()
{
    // Escape and the window's close button answer as the third button.
    done(kThirdButtonId);
}
