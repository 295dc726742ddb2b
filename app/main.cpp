#include "app/mainapp.h"
#include "platform/pdf/pdftextworkers.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Started as a helper reading PDF page texts, it ends in there.
    ServePdfTextWorkerIfAsked(argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zepha"));
    QApplication::setApplicationName(QStringLiteral("KORVAN10"));

    CMainApp mainApp;
    if (!mainApp.InitInstance(QApplication::arguments(), QApplication::applicationDirPath()))
        return 1;
    return mainApp.ExitInstance(app.exec());
}
