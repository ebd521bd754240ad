/*
 * Points a PDF printer at the temporary file of a WholeFile, runs the caller's painting, restores
 * the chosen name, and commits the file only when painting succeeded.
 */
#include "printwhole.h"

#include "wholefile.h"

#include <QFile>
#include <QPrinter>

bool PrintWhole(QPrinter& printer, const std::function<bool()>& print) {
    // Printer output, or a PDF with no file name, runs PRINT unchanged.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return print();
    const QString chosen = printer.outputFileName();
    krv::WholeFile file(QFile::encodeName(chosen).toStdString());
    if (!file.isOpen()) return false;
    printer.setOutputFileName(QFile::decodeName(file.tempPath().c_str()));
    const bool printed = print();
    printer.setOutputFileName(chosen);
    return printed && file.commit();
}
