// Compiling a written adventure source: the batch file that goes beside
// every source, the compiler run in its output window ("Compiling adventure
// with APLC32...") and the copy of the compiled adventure to the output
// folder.
//
// The batch file is data for the user, written in the compiler's own DOS
// form. The run itself starts the console compiler directly with an argument
// list (no shell): SWITCH, SOURCE, ADVENTURE.
#pragma once
#include "advgenerate.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <string>

class QPlainTextEdit;
class QProcess;
class QPushButton;

namespace adv {

// "-95", "-98", "-2000", "-2002" for the output formats 0..3.
std::string CompileSwitch(int outputFormat);

// SOURCE without its extension plus "_Compile.Bat".
std::string BatchFilePath(const std::string& source);

// The six lines of the batch file, each ending in CR LF. COMPILERPATH is the
// "AplcPath" property (trimmed, quotes removed, lower-cased here).
std::string BatchFileText(const std::string& compilerPath, int outputFormat, const std::string& source,
                          const std::string& adventure);

// The command line as the compiler sees it, for showing: the compiler's
// path with "waplc32.exe" replaced by "aplc32.exe", the switch, two blanks,
// the quoted source, a blank and the quoted adventure, all lower case.
std::string CommandLineText(const std::string& compilerPath, int outputFormat, const std::string& source,
                            const std::string& adventure);

// The console compiler that runs: in the folder of COMPILERPATH, its file
// name with "waplc32" replaced by "aplc32"; on a host without ".exe"
// programs the name without ".exe" when that is the one that exists. Names
// are matched case-insensitively.
std::string CompilerProgram(const std::string& compilerPath);

// SOURCE with the extension ".adv": where the compiler writes.
std::string CompiledPath(const std::string& source);

// True when any line contains "error", in any case.
bool OutputHasError(const QStringList& lines);

// The limit of "&Stop WAPLC32 if it doesn't respond".
inline constexpr int kCompilerLimitMs = 10000;
// The tool's value that keeps that box.
inline constexpr const char* kStopCompilerValue = "StopCompiler";

}  // namespace adv

// The compiler's output window.
class TfrmAplcOutput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAplcOutput(QWidget* parent = nullptr);

    // Runs PROGRAM with ARGUMENTS, its output and error output merged, each
    // chunk read appended as a line; returns when it has ended, or was killed
    // after LIMITMS (0: no limit). Cancel is disabled meanwhile. False when
    // it could not be started, was killed, or ended abnormally.
    bool Run(const QString& program, const QStringList& arguments, int limitMs);
    void AddLine(const QString& line);
    QStringList Lines() const { return lines_; }
    bool Running() const { return running_; }
    bool Killed() const { return killed_; }
    // Cancel enabled and focused.
    void Finish();

    QPlainTextEdit* memOutput = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QStringList lines_;
    bool running_ = false;
    bool killed_ = false;
};

namespace adv {

// The compile step of the generation: the batch file and the compiler run.
// The compiler path and the time limit are read when they are needed, from
// the tool's properties unless a test sets them.
class AplcCompileStep : public CompileStep {
public:
    void WriteBatchFile(const std::string& source, const std::string& adventure,
                        const AdventureRecord& record) override;
    void Compile(const std::string& source, const std::string& adventure, const AdventureRecord& record) override;

    // Overrides for tests: the compiler path, the limit in ms (negative:
    // from the tool's "StopCompiler" value).
    std::function<std::string()> compilerPath;
    int limitMs = -1;
    // Called with the window instead of showing it modally once the run
    // has ended (tests look at it and close it).
    std::function<void(TfrmAplcOutput&)> afterRun;

    // What the last run did.
    bool lastCopied = false;
    QStringList lastLines;
};

// The compile step of the program (what DefaultAdventureHooks hands over).
AplcCompileStep& ProgramCompileStep();

}  // namespace adv
