// The register script compiler: shared state, nesting stacks, messages and the three passes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "quillet/define_table.h"
#include "quillet/script_scrambler.h"
#include "quillet/script_tokenizer.h"

namespace quillet {

class CVariableTable;
class RegisterBus;
struct RunOptionRecord;

// What the passes hand to the tool's panes.
class ScriptCompilerHost {
public:
    virtual ~ScriptCompilerHost() = default;

    // The tab pane's compile log; without a tab pane messages are dropped and not counted.
    virtual bool hasTabPane() const { return true; }
    virtual void logError(const std::string& text, std::uint32_t colour) = 0;
    // The definitions pass hands every file it reads to the document editor, but for one the editor
    // cannot hold.
    virtual void loadScript(const std::string& /*path*/) {}
    virtual void addListLine(const std::string& line) = 0;
    virtual void messageBox(const std::string& text) = 0;
};

class ScriptCompiler {
public:
    static constexpr int ConditionStackSize = 512;
    // Files nested deeper than this (a file that includes itself, directly or through others) are refused.
    static constexpr int MaxIncludeDepth = 16;
    // Blocks are read by recursion; a pass stops reading at this depth, so that a hostile script
    // cannot exhaust the UI thread's stack. A few levels past what the nesting stacks hold, where
    // nothing is active any more: each of those levels shows the stacks' refusal box.
    static constexpr int MaxBlockDepth = ConditionStackSize + 4;
    // Larger script files are refused unread: every line, column and offset of a text, a tab
    // counting four columns, stays within 32 bits.
    static constexpr std::int64_t MaxScriptBytes = std::numeric_limits<std::int32_t>::max() / 4;
    static constexpr std::uint32_t ErrorColour = 0x4040FF;
    static constexpr std::uint32_t WarningColour = 0xFF00FF;

    ScriptCompiler(CVariableTable& variables, CDefineTable& subDefines, CDefineTable& majorDefines,
                   const RunOptionRecord& runOptions, RegisterBus* bus, ScriptCompilerHost* host,
                   const ScriptScrambler& scrambler);

    void ReportError(int severity, const std::string& message);
    int FindDefine(const std::string& name) const;

    int PushSubCondition(bool active, const std::string& text);
    int PopSubCondition();
    int ResetSubConditions();
    int SubConditionsActive() const { return sub_.active(); }
    int PushRunCondition(bool active, const std::string& text);
    int PopRunCondition();
    int ResetRunConditions();
    int RunConditionsActive() const { return run_.active(); }

    void DefinitionsFile(const std::string& path);
    void SubDefinitionsFile(const std::string& path);
    void RunFile(const std::string& path, int outputs, std::FILE* file);
    // Whether a run of the script can use every file it would read, found by reading them as the run
    // pass does, with tables of its own and neither panes nor sensor, before the run touches either.
    // Each file it cannot use is said as the run says it; false then.
    bool RunFilesUsable(const std::string& path);
    // Whether this command has met a file it cannot use.
    bool MetUnusableFile() const { return !unusable_.empty(); }

    int GetErrorCount() const { return errors_; }
    int GetWarningCount() const { return warnings_; }
    // At the start of each command: its counts, and the files it has met that it cannot use. A command
    // that goes on from another (the run after its save's compile) keeps the boxes that one showed: a
    // file is named in one box, and each command's result still fails on it.
    void ResetCounts(bool goesOn = false)
    {
        errors_ = 0;
        warnings_ = 0;
        unusable_.clear();
        if (!goesOn)
            said_.clear();
    }

private:
    enum class Pass { Definitions, SubDefinitions, Run };

    struct UnusableFile {
        std::string path;  // as resolved
        std::string writtenPath;
        std::string reason;
        int line;  // of the #include, 0 for the script itself
    };

    // A pass's nesting levels. Levels beyond the limit are counted, not stored, so that the pops
    // of a refused push do not take away enclosing levels, and nothing inside them is active.
    struct NestingStack {
        ConditionRecord slots[ConditionStackSize];
        int depth = 0;
        int overflow = 0;
        int active() const;
    };

    using Tokenizer = ScriptTokenizer;

    static bool isName(int kind) { return kind == TokName || kind == TokHexName; }
    static bool isField(int kind) { return kind == TokNumber || kind == TokHexName; }

    int next(Tokenizer& t);
    int SkipToNextLine(Tokenizer& t);
    std::string ReadExpressionText(Tokenizer& t);
    std::string readGroupMarkerLine(Tokenizer& t);
    // Line ends, comments, ";#" lines and group markers, which only the definitions pass reads;
    // false when the current token is none of them.
    bool passOverStatement(Tokenizer& t);
    int SkipIfconBlock(Tokenizer& t);
    void nestingRefused();
    // The new level's index, or -1 when the stack is full and the level is only counted.
    int pushLevel(NestingStack& stack, bool active, const std::string& text);
    // The new depth, or -1 when no level is open; stored tells whether a stored level was taken.
    int popLevel(NestingStack& stack, bool& stored);
    bool enterBlock();
    void leaveBlock() { --blockDepth_; }
    void beginPass();

    using FileBody = std::function<void(Tokenizer&, const std::filesystem::path&)>;
    // Reads the file whole for the body; `intoEditor`: the definitions pass hands it to the editor
    // first, when the editor can hold it.
    void readFile(const std::string& writtenPath, const FileBody& body, bool intoEditor = false);
    std::filesystem::path resolve(const std::string& writtenPath) const;
    // A file that cannot be read, or that holds a NUL byte, is not read: a box and an error.
    void cannotUse(const std::string& writtenPath, const std::filesystem::path& path, const std::string& reason);
    void includeFile(Pass pass);

    void DefinitionsBlock(Tokenizer& t);
    void SubDefinitionsBlock(Tokenizer& t);
    void RunBlock(Tokenizer& t);
    void runFileNested(const std::string& path);
    int RunRegisterLine(Tokenizer& t);
    int RunDelay(Tokenizer& t);
    int RunIfconBlock(Tokenizer& t, bool enabled);
    int CheckReadBack(Tokenizer& t, int& result);
    void unsupportedInIfcon(Tokenizer& t);
    void emit(const std::string& line);

    // The directives every pass reads alike (the keyword after "#" is current); true when the
    // keyword ends the block body.
    bool sharedDirective(Pass pass, Tokenizer& t);

    // Conditional chains, shared by the passes.
    void readIfdefChain(Pass pass, Tokenizer& t);
    void readIfChain(Pass pass, Tokenizer& t);
    int chainFind(Pass pass, const std::string& name);
    bool chainEvaluate(Pass pass, const std::string& expression, std::int32_t& value);
    void chainPush(Pass pass, bool active, const std::string& text);
    void chainPop(Pass pass);
    void chainBranch(Pass pass, Tokenizer& t, bool active, const std::string& text);
    void chainEnd(Pass pass, Tokenizer& t, bool taken, const char* elseText, const char* message);
    void assignment(Pass pass, Tokenizer& t, bool evaluate);

    bool majorActive() const;

    CVariableTable& variables_;
    CDefineTable& subDefines_;
    CDefineTable& majorDefines_;
    const RunOptionRecord& runOptions_;
    RegisterBus* bus_;
    ScriptCompilerHost* host_;
    const ScriptScrambler& scrambler_;

    ScriptToken token_;
    int errors_ = 0;
    int warnings_ = 0;
    std::vector<UnusableFile> unusable_;
    std::set<std::string> said_;  // the paths a box has named
    NestingStack sub_;
    NestingStack run_;
    int majorOverflow_ = 0;

    std::vector<std::filesystem::path> folders_;  // folder of each file being read, innermost last
    bool includeRefused_ = false;
    int blockDepth_ = 0;
    bool stopped_ = false;  // the pass has met its nesting limit and reads no further

    int runOutputs_ = 0;
    std::FILE* runFile_ = nullptr;
};

}  // namespace quillet
