// Writing the engine's loaded navaids as a database file, in the scanner's
// format (navrecord.h): the main window's "&Save to database" and the
// default database file.
#pragma once
#include <string>

struct DatabaseExportResult {
    enum Status { Written, Empty, CantCreate } status = Written;
    int code = 0;  // the system error code of CantCreate
};

// Writes the 128-byte header and every item of the engine's array, in array
// order, as 80-byte records. The file is replaced atomically, so a failure
// leaves an existing file as it was. With no item loaded nothing is written
// (Empty).
DatabaseExportResult ExportDatabaseFile(const std::string& path);

// The message for a failed export ("" for Written).
std::string DatabaseExportMessage(const DatabaseExportResult& result, const std::string& path);
