/*
 * Builds the compiler's command forms from the tool's settings and runs the console compiler on a
 * written adventure source. The string helpers turn the stored compiler path into two things: the
 * DOS batch text written for the user, and the program name and argument list that are actually
 * started. TfrmAplcOutput::Run starts that program through QProcess inside a nested event loop and
 * collects its merged output as lines. AplcCompileStep::Compile deletes stale outputs, runs the
 * window, checks the collected lines for "error" and then copies the compiled file to the
 * adventure path. Cancel stays disabled and closing is refused until Run has returned.
 */
#include "advcompile.h"

#include "shell/dialogs.h"
#include "settings.h"
#include "wholefile.h"
#include "winpath.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace adv {
namespace {

std::string lower(std::string t) {
    // Goes through unsigned char because std::tolower on a negative char is undefined.
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// Drops every double quote anywhere in TEXT, not just at the ends, and then trims blanks.
std::string unquoted(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '"') out += c;
    return std::string(krv::TrimBlanks(out));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "c:" of "c:\x\y.exe"; empty without a drive.
std::string driveOf(const std::string& path) { return krv::HasDriveLetter(path) ? path.substr(0, 2) : std::string(); }

// The folder of PATH without its drive and trailing separator ("\aplc32"); a
// file in a root folder keeps the root's separator.
std::string folderOf(const std::string& path) {
    // Example: "c:\aplc32\waplc32.exe" leaves rest "\aplc32\waplc32.exe", and end stops after its
    // last '\' at 8, so the folder is the first 7 characters. For "c:\x.exe" that cut is empty and
    // the root "\" is returned. A path without any separator gives an empty folder.
    std::string rest = path.substr(driveOf(path).size());
    size_t end = rest.size();
    while (end > 0 && !isSeparator(rest[end - 1])) --end;
    if (end == 0) return {};
    std::string folder = rest.substr(0, end - 1);
    return folder.empty() ? rest.substr(0, 1) : folder;
}

std::string fileNameOf(const std::string& path) {
    size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]) && path[start - 1] != ':') --start;
    return path.substr(start);
}

// TEXT with every "waplc32" (in any case) replaced by "aplc32".
std::string consoleName(const std::string& text) {
    std::string out = text;
    const std::string low = lower(text);
    // Only the last match is changed, by erasing its first character, so "WAPLC32.EXE" becomes
    // "APLC32.EXE" with the rest of its case kept. The lower-cased copy has the same length, so
    // its index fits the original.
    size_t at = low.rfind("waplc32");
    if (at != std::string::npos) out.erase(at, 1);
    return out;
}

std::string quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string CompileSwitch(int outputFormat) {
    // Any value other than the three named formats, including one outside 0..3, gets "-98".
    switch (outputFormat) {
        case ADV_FS95: return "-95";
        case ADV_FS2000: return "-2000";
        case ADV_FS2002: return "-2002";
        default: return "-98";
    }
}

std::string BatchFilePath(const std::string& source) {
    // "/plans/trip.pln" gives "/plans/trip_Compile.Bat"; only the last extension is dropped.
    fs::path p(source);
    const std::string name = p.stem().string() + "_Compile.Bat";
    return (p.parent_path() / name).string();
}

std::string BatchFileText(const std::string& compilerPath, int outputFormat, const std::string& source,
                          const std::string& adventure) {
    const std::string compiler = lower(unquoted(compilerPath));
    const std::string src = unquoted(source);
    const std::string crlf = "\r\n";
    std::string text = "@ECHO OFF" + crlf;
    // Order: switch to the compiler's drive, CD into its folder, run, then return to the source's
    // drive and folder. An empty drive still writes an empty line, so there are always six lines.
    text += driveOf(compiler) + crlf;
    text += "CD " + quote(folderOf(compiler)) + crlf;
    std::string program = fileNameOf(compiler);
    const size_t at = program.find("waplc32.exe");
    // Example: "C:\Aplc\WAPLC32.EXE" is lower-cased to "c:\aplc\waplc32.exe" and gives the command
    // aplc32.exe -98 followed by two blanks, the quoted source, a blank and the quoted adventure.
    if (at != std::string::npos) program.replace(at, 11, "aplc32.exe");
    text += program + " " + CompileSwitch(outputFormat) + "  " + quote(src) + " " + quote(adventure) + crlf;
    text += driveOf(src) + crlf;
    text += "CD " + quote(folderOf(src)) + crlf;
    return text;
}

std::string CommandLineText(const std::string& compilerPath, int outputFormat, const std::string& source,
                            const std::string& adventure) {
    // Unlike the batch text, this keeps the full compiler path and lower-cases the whole line,
    // source and adventure included.
    std::string compiler = lower(unquoted(compilerPath));
    const size_t at = compiler.find("waplc32.exe");
    if (at != std::string::npos) compiler.replace(at, 11, "aplc32.exe");
    return lower(compiler + " " + CompileSwitch(outputFormat) + "  " + quote(unquoted(source)) + " " +
                 quote(adventure));
}

std::string CompilerProgram(const std::string& compilerPath) {
    const std::string host = krv::ToHostPath(unquoted(compilerPath));
    const fs::path path(host);
    const std::string name = consoleName(path.filename().string());
    const fs::path folder = path.parent_path();
    // Candidates are the renamed file and, when the name ends in ".exe" in any case, the same name
    // without it. The first that resolves case-insensitively to a regular file wins. Otherwise the
    // unresolved first candidate is returned, and Run then reports that it can't start it.
    std::vector<std::string> candidates{(folder / name).string()};
    const std::string low = lower(name);
    if (low.size() > 4 && low.compare(low.size() - 4, 4, ".exe") == 0)
        candidates.push_back((folder / name.substr(0, name.size() - 4)).string());
    for (const std::string& c : candidates) {
        const std::string resolved = krv::ResolveCaseInsensitive(c);
        std::error_code ec;
        if (fs::is_regular_file(resolved, ec)) return resolved;
    }
    return candidates.front();
}

std::string CompiledPath(const std::string& source) {
    fs::path p(source);
    p.replace_extension(".adv");
    return p.string();
}

// Compile treats one match anywhere in the collected output as failure and skips the copy.
bool OutputHasError(const QStringList& lines) {
    for (const QString& line : lines)
        if (line.contains("error", Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace adv

// ---- the output window ---------------------------------------------------------

TfrmAplcOutput::TfrmAplcOutput(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmAplcOutput");
    setWindowTitle("Compiling adventure with APLC32...");
    auto* layout = new QVBoxLayout(this);
    memOutput = new QPlainTextEdit(this);
    memOutput->setObjectName("memOutput");
    memOutput->setReadOnly(true);
    memOutput->setToolTip("Adventure compiler output");
    // No wrapping keeps the compiler's columns aligned. The TypeWriter hint lets Qt fall back to a
    // fixed-pitch font when no "Monospace" family exists.
    memOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    memOutput->setFont(mono);
    layout->addWidget(memOutput);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip("Cancel and return to previous screen");
    layout->addWidget(btnCancel, 0, Qt::AlignRight);
    // Cancel goes through the overridden reject, which does nothing while a run is in progress.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 360);
}

void TfrmAplcOutput::AddLine(const QString& line) {
    // lines_ mirrors the shown text, and Lines() hands this list to OutputHasError and lastLines.
    lines_ << line;
    memOutput->appendPlainText(line);
}

bool TfrmAplcOutput::Run(const QString& program, const QStringList& arguments, int limitMs) {
    // running_ makes closeEvent and reject refuse until Run ends. killed_ is reset so Killed()
    // describes this run only.
    running_ = true;
    killed_ = false;
    btnCancel->setEnabled(false);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(program);
    process.setArguments(arguments);
    QEventLoop loop;
    // Each read of up to 1023 bytes becomes one line after trailing CR/LF are stripped, so one
    // chunk may hold several output lines or part of one.
    auto drain = [&] {
        while (process.bytesAvailable() > 0) {
            const QByteArray chunk = process.read(1023);
            if (chunk.isEmpty()) break;
            QString text = QString::fromLocal8Bit(chunk);
            while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
            AddLine(text);
        }
    };
    bool ended = false;
    connect(&process, &QProcess::readyRead, &loop, drain);
    connect(&process, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        // Only a start failure quits the loop here; other errors wait for finished or for the
        // timer.
        if (e == QProcess::FailedToStart) loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);  // never stop the compiler before its time
    // On timeout the process is killed; finished then quits the loop, and killed_ makes the run
    // fail.
    connect(&limit, &QTimer::timeout, &loop, [&] {
        killed_ = true;
        process.kill();
    });
    process.start();
    bool ok = false;
    // If the start is not confirmed within 5 s, the error is shown and Run returns false without
    // entering the loop.
    if (!process.waitForStarted(5000)) {
        AddLine("Can't start " + program + ": " + process.errorString());
    } else {
        // A limit of 0 or less starts no timer, so the loop waits as long as the compiler runs.
        if (limitMs > 0) limit.start(limitMs);
        // The loop is skipped only when the process is not running and finished has already fired.
        if (process.state() != QProcess::NotRunning || !ended) loop.exec();
        if (!ended) process.waitForFinished(2000);
        // Output that arrived with or after finished is read here, so the tail is not lost.
        drain();
        // Example: a limit of 10000 ms prints "10 seconds".
        if (killed_)
            AddLine(QString("APLC32 did not finish within %1 seconds and was stopped").arg(limitMs / 1000.0));
        // A kill or crash gives false even when output was read. A nonzero exit code with a normal
        // exit still counts as ran.
        ok = !killed_ && process.exitStatus() == QProcess::NormalExit;
    }
    running_ = false;
    return ok;
}

void TfrmAplcOutput::Finish() {
    btnCancel->setEnabled(true);
    btnCancel->setFocus();
}

void TfrmAplcOutput::closeEvent(QCloseEvent* event) {
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmAplcOutput::reject() {
    if (!running_) QDialog::reject();
}

// ---- the compile step ----------------------------------------------------------

namespace adv {

void AplcCompileStep::WriteBatchFile(const std::string& source, const std::string& adventure,
                                     const AdventureRecord& record) {
    // When the test hook is set, it replaces the stored compiler path.
    const std::string compiler =
        compilerPath ? compilerPath() : krv::Settings::Instance().readString(kToolKey, kCompilerPathValue);
    const std::string text = BatchFileText(compiler, record.OutputFormat, source, adventure);
    const std::string path = BatchFilePath(source);
    int err = 0;
    // Only the path is reported on failure; the step returns normally either way.
    if (!krv::WriteWholeFile(path, text, err)) ShowError(FormatQ("Can't save file: %s", path));
}

void AplcCompileStep::Compile(const std::string& source, const std::string& adventure,
                              const AdventureRecord& record) {
    lastCopied = false;
    const std::string compiler =
        compilerPath ? compilerPath() : krv::Settings::Instance().readString(kToolKey, kCompilerPathValue);
    // A test limit of 0 or more wins. Otherwise a nonzero "StopCompiler" value gives
    // kCompilerLimitMs, and zero means no limit.
    const int limit = limitMs >= 0 ? limitMs
                                   : (krv::Settings::Instance().readInt(kToolKey, kStopCompilerValue, 0) ? kCompilerLimitMs
                                                                                                         : 0);
    const std::string compiled = CompiledPath(source);
    std::error_code ec;
    // Removing old outputs first means a file left from an earlier run cannot be copied as this
    // run's result. Errors are ignored because the files may not exist.
    fs::remove(compiled, ec);
    fs::remove(adventure, ec);

    TfrmAplcOutput window(QApplication::activeWindow());
    // Shown before Run so output appears live while Run's own event loop repaints it.
    window.show();
    // The arguments reach the compiler without a shell, so paths with blanks need no quoting,
    // unlike in the batch file.
    const QStringList arguments{QString::fromStdString(CompileSwitch(record.OutputFormat)),
                                QString::fromStdString(source), QString::fromStdString(adventure)};
    const bool ran = window.Run(QString::fromStdString(CompilerProgram(compiler)), arguments, limit);
    if (ran && !OutputHasError(window.Lines())) {
        // When the compiled file already is the adventure file, nothing is copied. equivalent
        // returns false when either file is missing, and copy_file then reports its own failure
        // through ec.
        bool copied = fs::equivalent(compiled, adventure, ec);
        if (!copied) copied = fs::copy_file(compiled, adventure, fs::copy_options::overwrite_existing, ec);
        if (copied) {
            window.AddLine(" ");
            window.AddLine("Compilation seems to have been successful");
            window.AddLine(" ");
            window.AddLine(QString::fromStdString("Compiled file " + compiled));
            window.AddLine(QString::fromStdString("Copied to " + adventure));
            lastCopied = true;
        } else {
            window.AddLine(QString::fromStdString("Can't copy " + compiled + " to " + adventure + ": " + ec.message()));
        }
    }
    // Cancel is enabled only now, after the result lines have been added.
    window.Finish();
    lastLines = window.Lines();
    // Tests receive the window through afterRun; otherwise it stays modal until the user closes
    // it.
    if (afterRun)
        afterRun(window);
    else
        window.exec();
}

AplcCompileStep& ProgramCompileStep() {
    // Created on the first call and kept for the rest of the program, so test hooks set on it stay
    // set.
    static AplcCompileStep step;
    return step;
}

}  // namespace adv
