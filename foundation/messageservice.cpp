/*
 * Passes questions, messages and file prompts to one installed service, held in a single pointer.
 * Each asking function takes the same path: without a service it returns a cancelling or
 * caller-given answer at once, otherwise it first moves the wait window aside and then forwards
 * the call. AskYesNo and ShowMessage go through AskUser, so both steps happen there for them.
 */
#include "foundation/messageservice.h"

#include "foundation/waitwindow.h"

Q_LOGGING_CATEGORY(lcRefusedWrites, "korvan.writes")

namespace {

// Not owned: whoever installs a service keeps it alive until another one or nullptr takes its
// place.
IMessageService* g_messageService = nullptr;

// The wait window holds the mouse and stays on top: a box shown under it
// could be answered by keys alone.
void ClearTheWayForUser()
{
    if (IWaitWindow* wait = GetWaitWindow())
        wait->StepAside();
}

}  // namespace

IMessageService* SetMessageService(IMessageService* service)
{
    // Handing back the former service lets a caller install its own for a while and restore this
    // one afterwards.
    IMessageService* previous = g_messageService;
    g_messageService = service;
    return previous;
}

IMessageService* GetMessageService()
{
    return g_messageService;
}

MessageAnswer AskUser(const QString& text, MessageButtons buttons, MessageKind kind,
                      MessageAnswer defaultAnswer)
{
    if (!g_messageService)
        return defaultAnswer;
    ClearTheWayForUser();
    return g_messageService->Ask(text, buttons, kind, defaultAnswer);
}

bool AskYesNo(const QString& text, bool defaultYes)
{
    const MessageAnswer answer = AskUser(text, MessageButtons::YesNo, MessageKind::Question,
                                         defaultYes ? MessageAnswer::Yes : MessageAnswer::No);
    return answer == MessageAnswer::Yes;
}

void ShowMessage(const QString& text, MessageKind kind)
{
    AskUser(text, MessageButtons::Ok, kind, MessageAnswer::Ok);
}

QStringList PromptForFiles(const FilePrompt& prompt)
{
    if (!g_messageService)
        return {};
    ClearTheWayForUser();
    return g_messageService->PromptFiles(prompt);
}

FilePromptAnswer PromptForFilesWithFilter(const FilePrompt& prompt)
{
    if (!g_messageService)
        return {};
    ClearTheWayForUser();
    return g_messageService->PromptFilesWithFilter(prompt);
}

MessageAnswer AskQuestion(const QuestionPrompt& prompt)
{
    if (!g_messageService)
        return MessageAnswer::Cancel;
    ClearTheWayForUser();
    return g_messageService->AskQuestion(prompt);
}

bool AskConfirm(const ConfirmPrompt& prompt)
{
    if (!g_messageService)
        return false;
    ClearTheWayForUser();
    return g_messageService->Confirm(prompt) == MessageAnswer::Ok;
}
