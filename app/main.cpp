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
    if (ActivatePreviousInstance(kMainWindowClass)) return 0;
    QuitOnTerminationSignals();
    PrepareLaunch();
    TfrmKvnMain window;
    window.show();
    return app.exec();
}
