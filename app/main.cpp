// Korvane: no command line is interpreted. A second launch hands over to the
// running copy and ends; otherwise the first-run steps and the splash
// window run, the main window is created and the message loop runs until it
// closes.
#include "map/kvnmain.h"
#include "shell/product.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductName);
    QApplication::setApplicationVersion(ProductVersion);
    // Ties the windows to the installed desktop entry (its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    if (ActivatePreviousInstance(kMainWindowClass)) return 0;
    QuitOnTerminationSignals();
    PrepareLaunch();
    // A termination signal answered while a dialog of the launch was open
    // ends the launch where it stands: exec() would start a new loop.
    if (TerminationRequested()) return 0;
    TfrmKvnMain window;
    if (!TerminationRequested()) window.show();
    if (TerminationRequested()) {
        window.close();
        return 0;
    }
    return app.exec();
}
