// The script tool's commands without their window: Define Compile, Run, Dump and Comp.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "quillet/define_table.h"
#include "quillet/run_options.h"
#include "quillet/script_compiler.h"
#include "quillet/script_scrambler.h"
#include "quillet/variable_table.h"

namespace quillet {

class RegisterBus;

// The panes the commands report to; the tool window implements it.
class ScriptToolHost : public ScriptCompilerHost {
public:
    virtual void clearList() {}
    virtual void logCompileStart(const std::string& /*path*/) {}
    virtual void logRunStart(const std::string& /*path*/) {}
    virtual void logResult(int /*errors*/, int /*warnings*/) {}
    virtual void showEditPage() {}
    virtual void showMajorDefines() {}  // the "Major Def" tree
    virtual void showSubDefines() {}    // the sub define and defined register panes
    virtual void outputFileWritten() {}
    virtual void openInEditor(const std::string& /*path*/) {}
    // A file that could not be written: a box with the warning icon, as every failed save has.
    virtual void warningBox(const std::string& text) { messageBox(text); }
};

// TRUE when the path has at least two characters and the file opens for reading.
bool IsReadableFile(const std::string& path);

class ScriptToolCommands {
public:
    enum ToolMode { RunMode = 0, QusoToolMode = 1 };

    // Relative output file names resolve against the working folder. The tool passes the scramble
    // table of its settings (ScriptScrambler::LoadTable).
    ScriptToolCommands(RegisterBus* bus, ScriptToolHost* host, std::filesystem::path workingFolder,
                       const ScrambleTable& scrambleTable);
    ScriptToolCommands(const ScriptToolCommands&) = delete;
    ScriptToolCommands& operator=(const ScriptToolCommands&) = delete;

    // The script the commands act on, the one place the tool keeps its name ("NULL" for none).
    void SetScriptPath(const std::string& path) { scriptPath_ = path; }
    const std::string& GetScriptPath() const { return scriptPath_; }
    // No script: its name "NULL", its tables empty and the panes shown so.
    void ForgetScript();

    // With no script, Define Compile, Run and Dump say "Please Open file" and read and write nothing.
    void DefineCompile();
    void CompileDefinitions();
    // The sub-definitions pass as a command of its own (a tree's notice).
    void RefreshSubDefines();
    // afterCompile: the run goes on from the compile of its save (Run's Yes), whose boxes it does not
    // show again.
    void Run(int toolMode, int outputs, bool afterCompile = false);
    void DumpRegisters();
    void CompareRegisters();
    void WriteOutputHeader(std::FILE* file) const;

    RunOptionRecord& runOptions() { return runOptions_; }
    CVariableTable& variables() { return variables_; }
    CDefineTable& majorDefines() { return majorDefines_; }
    CDefineTable& subDefines() { return subDefines_; }
    ScriptCompiler& compiler() { return compiler_; }
    const std::string& dumpFilePath() const { return dumpFilePath_; }
    std::filesystem::path outputFilePath() const;

private:
    bool haveScript() const;
    void refreshSubDefinesPass();
    void message(const std::string& text) const
    {
        if (host_ != nullptr)
            host_->messageBox(text);
    }
    void warning(const std::string& text) const
    {
        if (host_ != nullptr)
            host_->warningBox(text);
    }

    RegisterBus* bus_;
    ScriptToolHost* host_;
    std::filesystem::path workingFolder_;
    ScriptScrambler scrambler_;
    CVariableTable variables_;
    CDefineTable subDefines_;
    CDefineTable majorDefines_;
    RunOptionRecord runOptions_;
    ScriptCompiler compiler_;
    std::string scriptPath_ = "NULL";
    std::string dumpFilePath_;
};

}  // namespace quillet
