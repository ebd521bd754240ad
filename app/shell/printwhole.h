// Printing to a PDF file without ever leaving half a file where an earlier
// one stood: the printer writes into a temporary file beside the chosen one
// (WholeFile), which takes its place only when the print is complete.
// Printing on a printer goes through unchanged.
#pragma once
#include <functional>

class QPrinter;

// Runs PRINT (which paints on PRINTER and says whether it succeeded). When
// PRINTER makes a PDF file, its output file name is the chosen one again
// afterwards. False when printing or putting the file in place failed.
bool PrintWhole(QPrinter& printer, const std::function<bool()>& print);
