#pragma once
// Worksheet files on disk, and the load/save flow of the program's current worksheet.

#include <functional>
#include <optional>
#include <string>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

/// True for a ".csv" extension in any letter case (read and written as CSV); every other
/// name is read and written in the wkz format.
bool IsCsvFileName(const std::string& path);

/// Reads a worksheet file into `sheet` (unchanged on failure: msg::PlainText naming the fault, or
/// the file error).
Status ReadWorksheetFile(const std::string& path, Worksheet& sheet);
/// Writes `sheet` through a temporary file renamed over `path`; on failure the old file
/// stays as it was and the result is msg::PlainText naming the file and the reason.
Status WriteWorksheetFile(const Worksheet& sheet, const std::string& path);

/// The program's worksheet and the file it came from ("" while untitled).
struct WorksheetDocument {
    Worksheet sheet;
    std::string fileName;
    /// "Data Worksheet - %s" with the file part of the name, or "Untitled".
    std::string WindowTitle() const;
    /// The name shown in questions: the file name, or "Untitled".
    std::string ShownName() const;
};

/// Asks the user for a file name (a save dialog when `forSave`); nullopt when cancelled.
using AskFileName =
    std::function<std::optional<std::string>(bool forSave, const std::string& current)>;

// The three operations below report through `prompter` themselves and return 0,
// msg::OperationCanceled or the id of the report already shown, as every reporting operation of
// the program does.

/// When the sheet is modified asks msg::SaveChangedWorksheet (Yes/No/Cancel): Cancel gives
/// msg::OperationCanceled, Yes saves (asking for a name when the sheet has none) and gives the
/// save's result, No gives 0.
int QuerySaveWorksheet(WorksheetDocument& doc, Prompter& prompter, const AskFileName& ask);
/// Saves the sheet, asking for a name when `ask` is set or `path` and the current name are
/// empty. A failed write is reported and gives msg::GeneralError; success stores the name and
/// clears the modified flag.
int SaveWorksheetFile(WorksheetDocument& doc, bool ask, std::string path, Prompter& prompter,
                      const AskFileName& askName);
/// Replaces the sheet by a file (asking for one when `path` is empty), after
/// QuerySaveWorksheet: a cancelled or failed save in between stops the load and leaves the
/// sheet as it was.
int OpenWorksheetFile(WorksheetDocument& doc, std::string path, Prompter& prompter,
                      const AskFileName& ask);

}  // namespace orvel
