#include "shell/product.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductName);
    QMainWindow window;
    window.setWindowTitle(ApplicationTitle());
    window.show();
    return app.exec();
}
