#include "document/wordconversion.h"

#include "document/documentids.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

bool IsWordFile(const QString& path)
{
    return path.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive);
}

bool ConvertWordFilesToRtf(const QStringList& sources, const QString& folder, int timeoutMs,
                           QList<WordFileConversion>& outcomes)
{
    outcomes = QList<WordFileConversion>(sources.size());
    if (sources.isEmpty())
        return true;
    // One LibreOffice run converts many files, but names each output after
    // its source: sources of the same name (without case, for folders that
    // ignore it) go to later runs, each with a folder of its own.
    QList<QList<qsizetype>> runs;
    QList<QSet<QString>> runNames;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString name = QFileInfo(sources[i]).completeBaseName().toLower();
        qsizetype run = 0;
        while (run < runs.size() && runNames[run].contains(name))
            ++run;
        if (run == runs.size()) {
            runs.append(QList<qsizetype>());
            runNames.append(QSet<QString>());
        }
        runs[run].append(i);
        runNames[run].insert(name);
    }
    // LibreOffice takes seconds per run: the wait window counts the files
    // made meanwhile and the seconds so far, keeps painting and offers to
    // stop the conversion.
    const qsizetype total = sources.size();
    const QString counting = LoadString(ImportText::ConvertingWordFiles);
    const WaitWindowScope waiting(counting.arg(0).arg(total));
    const WaitCancelScope cancellable;
    qsizetype done = 0;
    TimedWaitLine line;
    const auto progress = [&](int made) {
        const bool go = line.Show(counting.arg(done + made).arg(total));
        PumpUiMessages();
        return go && !WaitCancelAsked();
    };
    bool installed = true;
    for (qsizetype run = 0; run < runs.size(); ++run) {
        QStringList batch;
        for (const qsizetype i : std::as_const(runs[run]))
            batch.append(QFileInfo(sources[i]).absoluteFilePath());
        const QString output = QDir(folder).filePath(QString::number(run));
        QStringList made;
        QString error;
        // Without LibreOffice every later run would find none either.
        OfficeConvertResult result = installed ? OfficeConvertResult::Failed : OfficeConvertResult::NotInstalled;
        if (installed && !folder.isEmpty() && QDir().mkpath(output))
            result = ConvertManyWithOffice(batch, QStringLiteral("rtf"), output, made, error, timeoutMs, progress);
        if (result == OfficeConvertResult::Stopped)
            return false;
        installed = result != OfficeConvertResult::NotInstalled;
        for (qsizetype k = 0; k < runs[run].size(); ++k) {
            WordFileConversion& outcome = outcomes[runs[run][k]];
            if (result == OfficeConvertResult::NotInstalled) {
                outcome.result = OfficeConvertResult::NotInstalled;
            } else if (made.value(k).isEmpty()) {
                outcome.error = error;
            } else {
                outcome.result = OfficeConvertResult::Converted;
                outcome.made = made[k];
            }
        }
        done += runs[run].size();
        // A Cancel the window took as a run ended stops the import too.
        if (!line.Show(counting.arg(done).arg(total)))
            return false;
    }
    return true;
}
