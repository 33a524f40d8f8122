/*
 * Loads and saves a worksheet document, with the file extension choosing between CSV and the other
 * format. The document-level functions wrap the plain read and write with prompts: opening first
 * settles unsaved changes, which may run a save, and only then picks and reads a file. The same
 * file-name callback serves both, called with true to save and false to open.
 */
#include "core/worksheet/worksheet_file.h"

#include <cstdio>

#include "core/base/file_names.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/worksheet/worksheet_csv.h"
#include "core/worksheet/worksheet_wkz.h"

namespace orvel {

bool IsCsvFileName(const std::string& path) {
    std::string ext = FileExtension(path);
    // Setting bit 0x20 lowercases ASCII letters, so "CSV" and "Csv" match too.
    for (char& c : ext) c = static_cast<char>(c | 0x20);
    return ext == "csv";
}

Status ReadWorksheetFile(const std::string& path, Worksheet& sheet) {
    std::vector<uint8_t> bytes;
    if (Status s = ReadWholeFile(path, bytes, kMaxWorksheetFileBytes); !s)
        return Status(msg::PlainText, s.arg().text());
    // Decoding fills a separate sheet, so a failed read leaves the caller's sheet as it was.
    Worksheet next;
    Status s =
        IsCsvFileName(path)
            ? DecodeCsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        next)
            : DecodeWkz(bytes, next);
    if (!s) return Status(s.id(), "'" + path + "': " + s.arg().text());
    // TakeContents takes the format too, so the current one must go into `next` first, or a CSV
    // load would reset it to the defaults.
    if (IsCsvFileName(path)) next.setFormat(sheet.format());  // CSV carries no format
    sheet.TakeContents(std::move(next));
    return {};
}

Status WriteWorksheetFile(const Worksheet& sheet, const std::string& path) {
    Status s;
    if (IsCsvFileName(path)) {
        const std::string text = EncodeCsv(sheet);
        s = WriteFileAtomic(path, std::span<const uint8_t>(
                                      reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    } else {
        const std::vector<uint8_t> bytes = EncodeWkz(sheet);
        s = WriteFileAtomic(path, bytes);
    }
    if (!s) return Status(msg::PlainText, s.arg().text());
    return {};
}

std::string WorksheetDocument::ShownName() const {
    return fileName.empty() ? std::string("Untitled") : fileName;
}

std::string WorksheetDocument::WindowTitle() const {
    return "Data Worksheet - " +
           (fileName.empty() ? std::string("Untitled") : FileNamePart(fileName));
}

// Returns 0 when the caller may go on: nothing was modified, the user answered No, or the save
// succeeded.
int QuerySaveWorksheet(WorksheetDocument& doc, Prompter& prompter, const AskFileName& ask) {
    if (!doc.sheet.modified()) return 0;
    const int answer =
        MessageBoxById(prompter, msg::SaveChangedWorksheet, kButtonsYesNoCancel | kIconQuestion,
                       MessageArg(doc.ShownName()));
    if (answer == kAnswerCancel) return msg::OperationCanceled;
    if (answer == kAnswerNo) return 0;
    return SaveWorksheetFile(doc, doc.fileName.empty(), doc.fileName, prompter, ask);
}

int SaveWorksheetFile(WorksheetDocument& doc, bool ask, std::string path, Prompter& prompter,
                      const AskFileName& askName) {
    // With `ask` set an empty path stays empty here, and the document's name only serves as the
    // dialog's suggestion.
    if (path.empty() && !ask) path = doc.fileName;
    if (ask || path.empty()) {
        if (!askName) return msg::OperationCanceled;
        auto chosen = askName(true, path.empty() ? doc.fileName : path);
        if (!chosen || chosen->empty()) return msg::OperationCanceled;
        path = *chosen;
    }
    if (Status s = WriteWorksheetFile(doc.sheet, path); !s) {
        ReportStatus(prompter, s);
        return msg::GeneralError;
    }
    // Name and flag change only after a successful write, so a failed save keeps the document
    // modified under its old name.
    doc.fileName = path;
    doc.sheet.setModified(false);
    return 0;
}

int OpenWorksheetFile(WorksheetDocument& doc, std::string path, Prompter& prompter,
                      const AskFileName& ask) {
    // Must come before the read, which replaces the cells and clears the modified flag.
    if (const int q = QuerySaveWorksheet(doc, prompter, ask); q != 0) return q;
    if (path.empty()) {
        if (!ask) return msg::OperationCanceled;
        auto chosen = ask(false, doc.fileName);
        if (!chosen || chosen->empty()) return msg::OperationCanceled;
        path = *chosen;
    }
    if (Status s = ReadWorksheetFile(path, doc.sheet); !s) return ReportStatus(prompter, s);
    doc.fileName = path;
    return 0;
}

}  // namespace orvel
