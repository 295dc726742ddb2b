/*
 * Runs a modal directory dialog from a starting folder and keeps the choice for the caller to read
 * afterwards.
 */
#include "ui/folderpickerdialog.h"

#include "foundation/texthelpers.h"

#include <QFileDialog>

FolderPickerDialog::FolderPickerDialog(const QString& initialFolder, QWidget* parent)
    : m_initial(initialFolder), m_path(initialFolder), m_parent(parent)
{
}

int FolderPickerDialog::DoModal()
{
    // Drops the result of an earlier run, so a cancel after a former kOk gives the initial folder
    // again.
    m_path = m_initial;
    QFileDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("FolderPickerDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(m_initial);
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&dialog](const QString& path) {
        dialog.setToolTip(ShortenText(path));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return kCancel;
    m_path = dialog.selectedFiles().front();
    return kOk;
}

QString FolderPickerDialog::ShortenText(const QString& path)
{
    if (path.size() <= kShortLength)
        return path;
    // The dots come on top of the limit: 40 units shorten to at most 38.
    return CutToUnits(path, kShortLength) + QStringLiteral("...");
}
