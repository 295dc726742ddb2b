#include "platform/office/officeconverter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <csignal>
#include <unistd.h>

namespace {

/// Stops the process group the child leads: "soffice" is a script that
/// starts the real program, which killing the script alone would leave
/// running.
void StopGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished();
}

/// Marks a new profile as used by this version already. LibreOffice runs
/// its graphics self-test on the first start of a version in a profile and
/// records the version only when a window opened, which a headless run
/// never does: in a fresh profile every conversion took the test's seconds
/// of drawing (most of a small conversion, a third of a large one). A
/// version above every real one counts as not new. Without the mark the
/// conversion still works, only slower.
void SeedProfile(const QString& folder)
{
    static constexpr char kSettings[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
        "<value>999.9</value></prop></item>\n"
        "</oor:items>\n";
    const QString user = QDir(folder).filePath(QStringLiteral("user"));
    QFile file(QDir(user).filePath(QStringLiteral("registrymodifications.xcu")));
    const qint64 size = qint64(sizeof kSettings) - 1;
    if (QDir().mkpath(user) && file.open(QIODevice::WriteOnly) && file.write(kSettings, size) != size)
        file.remove();   // half a settings file would be worse than none
}

}  // namespace

QString FindOfficeProgram()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

OfficeConvertResult ConvertWithOffice(const QString& source, const QString& format,
                                      const QString& outputFolder, QString& outputPath,
                                      QString& error, int timeoutMs, const OfficeProgress& progress)
{
    QStringList outputs;
    OfficeConvertResult result =
        ConvertManyWithOffice({source}, format, outputFolder, outputs, error, timeoutMs, progress);
    outputPath = outputs.value(0);
    if (result == OfficeConvertResult::Converted && outputPath.isEmpty())
        result = OfficeConvertResult::Failed;
    return result;
}

OfficeConvertResult ConvertManyWithOffice(const QStringList& sources, const QString& format,
                                          const QString& outputFolder, QStringList& outputPaths,
                                          QString& error, int timeoutMs, const OfficeProgress& progress)
{
    outputPaths = QStringList(sources.size());
    error.clear();
    const QString program = FindOfficeProgram();
    if (program.isEmpty()) {
        error = QStringLiteral("LibreOffice (soffice) was not found on the search path");
        return OfficeConvertResult::NotInstalled;
    }
    if (sources.isEmpty())
        return OfficeConvertResult::Converted;
    QTemporaryDir profile;
    if (!profile.isValid()) {
        error = QStringLiteral("no temporary folder for the LibreOffice profile");
        return OfficeConvertResult::Failed;
    }
    SeedProfile(profile.path());
    QStringList arguments = {
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
        QStringLiteral("--convert-to"), format,
        QStringLiteral("--outdir"), outputFolder,
    };
    arguments += sources;
    const QString extension = format.section(u':', 0, 0);
    QStringList expected;
    for (const QString& source : sources)
        expected.append(QDir(outputFolder).filePath(QFileInfo(source).completeBaseName() + u'.' + extension));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    const QDeadlineTimer deadline(timeoutMs);
    bool finished = false;
    const auto made = [&expected] {
        return int(std::count_if(expected.cbegin(), expected.cend(), [](const QString& path) { return QFileInfo::exists(path); }));
    };
    const auto stopped = [&] {
        error = QStringLiteral("The conversion of %1 was stopped").arg(sources.join(QStringLiteral(", ")));
        return OfficeConvertResult::Stopped;
    };
    while (!finished && !deadline.hasExpired()) {
        const int step = progress ? kOfficeProgressIntervalMs : int(qMin<qint64>(deadline.remainingTime(), 1 << 30));
        finished = process.waitForFinished(qMax(1, step)) || process.state() == QProcess::NotRunning;
        if (finished || !progress)
            continue;
        if (!progress(made())) {
            StopGroup(process);
            return stopped();
        }
    }
    // A stop asked for since the last call, while LibreOffice ended, still
    // counts: the caller offered it until now.
    if (finished && progress && !progress(made()))
        return stopped();
    if (!finished) {
        StopGroup(process);
        error = QStringLiteral("LibreOffice did not convert %1 in time").arg(sources.join(QStringLiteral(", ")));
        return OfficeConvertResult::Failed;
    }
    // LibreOffice exits with 0 even when it could not convert: only the
    // files tell.
    QStringList failed;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QFileInfo made(expected[i]);
        if (made.isFile() && made.size() > 0)
            outputPaths[i] = expected[i];
        else
            failed.append(sources[i]);
    }
    if (!failed.isEmpty())
        error = QStringLiteral("LibreOffice could not convert %1: %2")
                    .arg(failed.join(QStringLiteral(", ")), QString::fromLocal8Bit(process.readAll()).trimmed());
    return OfficeConvertResult::Converted;
}
