/*
 * Puts the program's questions to the user in modal dialogs and turns the outcome into plain
 * values, so that callers handle answers and paths instead of toolkit types. Message boxes are
 * built from a set of buttons whose texts come from the language table, and the button pressed is
 * mapped back to an answer. File prompts set up a file dialog by kind, then return the chosen
 * paths with the number of the filter in force. The dialogs are local objects with the service's
 * owner window as parent, and they are gone when the call returns.
 */
#include "ui/messagebox.h"

#include "foundation/ids.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "ui/confirmdlg.h"
#include "ui/questiondlg.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

QString BoxTitle()
{
    return g_program.AppTitle.isEmpty() ? LoadString(FoundationText::ProgramTitle) : g_program.AppTitle;
}

// The button's text of the current language; the toolkit's own text while
// no language table is open (a start-up that failed to open it).
void AddButton(QMessageBox& box, QMessageBox::StandardButton button, int textId, bool isDefault)
{
    // The button must be added first: box.button() below finds only standard buttons the box
    // already holds.
    box.addButton(button);
    const QString text = LoadString(textId);
    if (!text.isEmpty())
        box.button(button)->setText(text);
    // If the caller's default answer is not among the buttons offered, this is true for none of
    // them and the toolkit picks the default itself.
    if (isDefault)
        box.setDefaultButton(button);
}

QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Question: return QMessageBox::Question;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MessageAnswer CMessageBoxService::Ask(const QString& text, MessageButtons buttons, MessageKind kind,
                                      MessageAnswer defaultAnswer)
{
    QMessageBox box(IconOf(kind), BoxTitle(), text, QMessageBox::NoButton, m_owner);
    // Ties an answer to its button and text. A new button set also needs its buttons in the switch
    // after exec(), or pressing them falls to the default there.
    const auto add = [&](MessageAnswer answer, QMessageBox::StandardButton button, int textId) {
        AddButton(box, button, textId, answer == defaultAnswer);
    };
    switch (buttons) {
    case MessageButtons::Ok:
        add(MessageAnswer::Ok, QMessageBox::Ok, MessageBoxText::Ok);
        break;
    case MessageButtons::OkCancel:
        add(MessageAnswer::Ok, QMessageBox::Ok, MessageBoxText::Ok);
        add(MessageAnswer::Cancel, QMessageBox::Cancel, MessageBoxText::Cancel);
        break;
    case MessageButtons::YesNo:
        add(MessageAnswer::Yes, QMessageBox::Yes, MessageBoxText::Yes);
        add(MessageAnswer::No, QMessageBox::No, MessageBoxText::No);
        break;
    case MessageButtons::YesNoCancel:
        add(MessageAnswer::Yes, QMessageBox::Yes, MessageBoxText::Yes);
        add(MessageAnswer::No, QMessageBox::No, MessageBoxText::No);
        add(MessageAnswer::Cancel, QMessageBox::Cancel, MessageBoxText::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default:
        // Closed by Escape or the window's button: the safe answer.
        return buttons == MessageButtons::YesNo ? MessageAnswer::No
               : buttons == MessageButtons::Ok  ? MessageAnswer::Ok
                                                : MessageAnswer::Cancel;
    }
}

QStringList CMessageBoxService::PromptFiles(const FilePrompt& prompt)
{
    // A cancelled prompt gives an empty list.
    return PromptFilesWithFilter(prompt).paths;
}

namespace {

/// The files named in the dialog's line, as typed ("a.odt" "b.txt" for
/// several), in the dialog's folder unless given whole.
QStringList TypedFiles(const QFileDialog& dialog)
{
    // The field is looked up by the object name it has in Qt's own dialog. Where there is none,
    // the empty result makes the caller keep the dialog's selection.
    const auto* line = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!line)
        return {};
    const QString text = line->text().trimmed();
    QStringList names;
    // Without quotes the whole line is one name, so "my notes.txt" typed bare keeps its space.
    if (!text.contains(u'"')) {
        if (!text.isEmpty())
            names.append(text);
    } else {
        // Splitting at the quotes puts the names at odd places: "a.odt" "b.txt" gives an empty
        // string, a.odt, a space, b.txt and an empty string, of which 1 and 3 are taken.
        const QStringList tokens = text.split(u'"');
        for (qsizetype i = 1; i < tokens.size(); i += 2)
            if (!tokens[i].isEmpty())
                names.append(tokens[i]);
    }
    QStringList files;
    // A whole path passes through absoluteFilePath unchanged. Cleaning gives the form the caller
    // compares with when it looks for duplicates.
    for (const QString& name : std::as_const(names))
        files.append(QDir::cleanPath(dialog.directory().absoluteFilePath(name)));
    return files;
}

}  // namespace

FilePromptAnswer CMessageBoxService::PromptFilesWithFilter(const FilePrompt& prompt)
{
    QFileDialog dialog(m_owner, prompt.title, prompt.path, prompt.filter);
    switch (prompt.kind) {
    case FilePromptKind::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FilePromptKind::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FilePromptKind::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The option switches the question off, hence the negation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !prompt.askBeforeReplacing);
        break;
    case FilePromptKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!prompt.defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(prompt.defaultSuffix);
        // A name typed without its type takes that of the filter the user
        // chose, not the one offered first: else "Rich text" wrote a workbook.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &prompt](const QString& filter) {
            // Takes the first pattern of the filter: "Text (*.txt *.log)" gives txt. "All files
            // (*)" has no match and falls back to the prompt's suffix. The handler runs only when
            // the user selects a filter; until then the suffix set above holds.
            static const QRegularExpression firstPattern(QStringLiteral("\\*\\.(\\w+)"));
            const QRegularExpressionMatch match = firstPattern.match(filter);
            dialog.setDefaultSuffix(match.hasMatch() ? match.captured(1) : prompt.defaultSuffix);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files = dialog.selectedFiles();
    // Of several names typed, the dialog answers only those its list shows
    // under the type chosen: a file of another type would be left out
    // unsaid, where the caller names what it cannot take.
    if (prompt.kind == FilePromptKind::OpenFiles) {
        // With a.odt and b.txt typed under a filter for *.txt, the dialog answers b.txt alone;
        // both are collected here in typed order, provided they exist as files. A name that is no
        // existing file is skipped.
        QStringList typed;
        for (const QString& file : TypedFiles(dialog))
            if (QFileInfo(file).isFile() && !typed.contains(file))
                typed.append(file);
        // If no typed name is an existing file, the dialog's own answer stands. Otherwise its
        // files not yet in the list are added at the end, so nothing it selected is lost.
        if (!typed.isEmpty()) {
            for (const QString& file : std::as_const(files))
                if (!typed.contains(QDir::cleanPath(file)))
                    typed.append(file);
            files = typed;
        }
    }
    // Filters count from 1, so the second one gives 2; a selected filter not found in the list
    // gives 0, as indexOf returns -1.
    return {files, int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1};
}

MessageAnswer CMessageBoxService::AskQuestion(const QuestionPrompt& prompt)
{
    CQuestionDlg dialog(prompt, m_owner);
    return CQuestionDlg::AnswerOf(dialog.exec());
}

MessageAnswer CMessageBoxService::Confirm(const ConfirmPrompt& prompt)
{
    CConfirmDlg dialog(prompt, m_owner);
    // Any result other than kOkId counts as Cancel, so only an explicit OK confirms.
    return dialog.exec() == CConfirmDlg::kOkId ? MessageAnswer::Ok : MessageAnswer::Cancel;
}
