// The register script compiler: state, nesting stacks, messages, file reading and the shared readers.
#include "quillet/script_compiler.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "quillet/editor_text_file.h"
#include "quillet/expression_evaluator.h"
#include "quillet/script_tool_commands.h"
#include "quillet/variable_table.h"

namespace quillet {

// Turns script files into a stream of tokens and carries out what the definitions, sub-definitions
// and run passes share: includes, #undef, conditional chains and assignments. Opening a file hands
// its tokenizer to the block reader of the current pass, and chains and includes recurse from
// there into further blocks. The readers share one current token, token_, and a reader leaves it
// on the first token it did not take. Conditions of the definitions pass are kept in the major
// define table, those of the other two in nesting stacks here. Once a pass is stopped, next()
// yields only the end token, which unwinds the recursion.
ScriptCompiler::ScriptCompiler(CVariableTable& variables, CDefineTable& subDefines, CDefineTable& majorDefines,
                               const RunOptionRecord& runOptions, RegisterBus* bus, ScriptCompilerHost* host,
                               const ScriptScrambler& scrambler)
    : variables_(variables), subDefines_(subDefines), majorDefines_(majorDefines), runOptions_(runOptions),
      bus_(bus), host_(host), scrambler_(scrambler)
{
}

// Drops the message, and leaves the counts alone, when there is no tab pane to show it, so a count
// of zero does not prove a clean script on a host without one. Severity 1 is an error; any other
// value is a warning.
void ScriptCompiler::ReportError(int severity, const std::string& message)
{
    // A stopped pass unwinds its open blocks; what they would report says nothing new.
    if (host_ == nullptr || !host_->hasTabPane() || stopped_)
        return;
    const std::string line = std::to_string(token_.line + 1);
    if (severity == 1) {
        host_->logError("[Error]  : " + message + " at Line[" + line + "]", ErrorColour);
        ++errors_;
    } else {
        host_->logError("[Warning]: " + message + " at Line[" + line + "]", WarningColour);
        ++warnings_;
    }
}

// The index may belong to either table, the major one being asked first, so a caller may rely on
// its sign but not use it to reach into a table.
int ScriptCompiler::FindDefine(const std::string& name) const
{
    const int index = majorDefines_.Find(name);
    return index >= 0 ? index : subDefines_.Find(name);
}

// An empty stack is active. One inactive level anywhere makes the whole stack inactive, so an
// active branch inside an untaken one stays without effect.
int ScriptCompiler::NestingStack::active() const
{
    // With 512 slots the stack is full at a depth of 511, and a full stack already counts as
    // inactive, before any level has overflowed.
    if (overflow > 0 || depth > ConditionStackSize - 2)
        return 0;
    for (int i = 0; i < depth; ++i) {
        if (slots[i].active == 0)
            return 0;
    }
    return 1;
}

// The box appears even when ReportError is muted, since only the log entry depends on the tab
// pane.
void ScriptCompiler::nestingRefused()
{
    if (host_ != nullptr)
        host_->messageBox("So many #if/#endif layer");
    ReportError(1, "So many #if/#endif layer");
}

// Uses the same limit as active(): indexes 0 to 510 are stored, and the push that finds a depth of
// 511 is only counted.
int ScriptCompiler::pushLevel(NestingStack& stack, bool active, const std::string& text)
{
    // Once one level has been counted, those inside it must be counted too; storing one would
    // break the order in which popLevel takes them back.
    if (stack.overflow > 0 || stack.depth > ConditionStackSize - 2) {
        ++stack.overflow;
        nestingRefused();
        return -1;
    }
    stack.slots[stack.depth] = {active ? 1 : 0, text};
    return stack.depth++;
}

// Takes levels back in reverse order: counted ones first, which leave the depth as it is, then
// stored ones. After 511 stored and 2 counted levels, two pops return 511 and the third returns
// 510.
int ScriptCompiler::popLevel(NestingStack& stack, bool& stored)
{
    stored = false;
    if (stack.overflow > 0)
        return --stack.overflow, stack.depth;
    if (stack.depth <= 0) {
        if (host_ != nullptr)
            host_->messageBox(" #endif is more than #if");
        return -1;
    }
    stored = true;
    return --stack.depth;
}

// The sub define table keeps a parallel stack of conditions. It is pushed only for a level stored
// here, so the two stay equally deep when a level is refused.
int ScriptCompiler::PushSubCondition(bool active, const std::string& text)
{
    const int index = pushLevel(sub_, active, text);
    if (index >= 0)
        subDefines_.PushCondition(active, text);
    return index;
}

int ScriptCompiler::PopSubCondition()
{
    bool stored = false;
    const int depth = popLevel(sub_, stored);
    // A pop of a counted level, or of an empty stack, must not reach the table, which never got a
    // matching push.
    if (stored)
        subDefines_.PopCondition();
    return depth;
}

// Clears both stacks together; clearing one alone would leave later pushes and pops out of step.
int ScriptCompiler::ResetSubConditions()
{
    sub_.depth = 0;
    sub_.overflow = 0;
    subDefines_.ResetConditions();
    return 0;
}

int ScriptCompiler::PushRunCondition(bool active, const std::string& text)
{
    return pushLevel(run_, active, text);
}

int ScriptCompiler::PopRunCondition()
{
    bool stored = false;
    return popLevel(run_, stored);
}

int ScriptCompiler::ResetRunConditions()
{
    run_.depth = 0;
    run_.overflow = 0;
    return 0;
}

// Levels the table refused are counted in majorOverflow_ and are unknown to the table, so both
// have to be asked.
bool ScriptCompiler::majorActive() const
{
    return majorOverflow_ == 0 && majorDefines_.AllConditionsActive() == 1;
}

// The way to advance the current token. After a stop the tokenizer is no longer read, so loops
// that end on TokEnd finish at once, in outer files as well.
int ScriptCompiler::next(Tokenizer& t)
{
    if (stopped_) {
        token_.kind = TokEnd;
        return TokEnd;
    }
    t.NextToken(token_);
    return token_.kind;
}

// Each true result must be matched by one leaveBlock(); after false there is nothing to leave.
bool ScriptCompiler::enterBlock()
{
    if (stopped_)
        return false;
    if (blockDepth_ >= MaxBlockDepth) {
        // Must come before stopped_ is set, since ReportError says nothing once the pass is
        // stopped.
        ReportError(1, "[illegal grammer] blocks are nested too deep");
        stopped_ = true;
        token_.kind = TokEnd;
        return false;
    }
    ++blockDepth_;
    return true;
}

// Clears what a pass that was stopped or refused an include leaves behind. The error counts and
// the list of unusable files are kept, as they belong to the whole command.
void ScriptCompiler::beginPass()
{
    token_ = ScriptToken{};
    includeRefused_ = false;
    blockDepth_ = 0;
    stopped_ = false;
}

// Ends on the first token of the following line, not on the line end. At the end of the text it
// stays on TokEnd.
int ScriptCompiler::SkipToNextLine(Tokenizer& t)
{
    while (token_.kind != TokLineEnd) {
        if (token_.kind == TokEnd)
            return TokEnd;
        next(t);
    }
    return next(t);
}

std::string ScriptCompiler::ReadExpressionText(Tokenizer& t)
{
    return t.ReadRestOfLine();
}

// Blanks the marker in the tokenizer before reading on, then stops at the line end, a comment or
// the end of the text. That token stays current, so the caller has to step past it.
std::string ScriptCompiler::readGroupMarkerLine(Tokenizer& t)
{
    t.BlankGroupMarker();
    while (next(t) != TokLineEnd && token_.kind != TokComment && token_.kind != TokEnd) {
    }
    return token_.kind == TokComment ? t.GetCommentText() : std::string();
}

// True means the token was consumed and a new one is current, so callers loop on it until it
// returns false.
bool ScriptCompiler::passOverStatement(Tokenizer& t)
{
    switch (token_.kind) {
    case TokLineEnd:
    case TokComment:
        next(t);
        return true;
    case TokHashComment:
        SkipToNextLine(t);
        return true;
    case TokGroupOpen:
        readGroupMarkerLine(t);
        next(t);
        return true;
    case TokGroupClose:
        next(t);
        // The closing marker takes the token after it along, whatever that is.
        next(t);
        return true;
    default:
        return false;
    }
}

// Nested blocks are counted rather than read by recursion. Comment lines are passed over as the
// run pass passes them over, so that every pass ends the block at the same "#endif".
int ScriptCompiler::SkipIfconBlock(Tokenizer& t)
{
    // The caller's own #IFCON is the first open one. An inner #IFCON raises the count to 2, its
    // #ENDIF brings it back to 1, and the next #ENDIF gives 0 and ends the block.
    int open = 1;
    next(t);
    for (;;) {
        if (passOverStatement(t))
            continue;
        const int kind = token_.kind;
        if (kind == TokEndif) {
            next(t);
            if (--open == 0)
                return token_.kind;
            continue;
        }
        if (kind == TokEnd) {
            ReportError(1, "[illegal grammer] can not find #ENDIF for #IFCON");
            return TokEnd;
        }
        if (kind == TokIfcon)
            ++open;
        next(t);
    }
}

// A relative name is taken from the folder of the innermost file being read, so an include works
// from wherever its including file lies. If no file matches, the path as built is returned, and
// the failure message can still name it.
std::filesystem::path ScriptCompiler::resolve(const std::string& writtenPath) const
{
    std::string native = writtenPath;
    for (char& c : native) {
        if (c == '\\')
            c = '/';
    }
    std::filesystem::path path(native);
    if (path.is_relative() && !folders_.empty())
        path = folders_.back() / path;
    // Scripts come from Windows users, who do not mind the case of a name.
    return platform::findFileCaseInsensitive(path).value_or(path);
}

// Reads one file from start to end, nested includes among them, and returns with the outer file's
// folder innermost again. token_ is overwritten on the way, so a caller must copy what it needs
// from it beforehand and call next() on its own tokenizer afterwards.
void ScriptCompiler::readFile(const std::string& writtenPath, const FileBody& body, bool intoEditor)
{
    // folders_ holds one entry for each file being read, so its size is the include depth: with 16
    // files open, the seventeenth is refused.
    if (static_cast<int>(folders_.size()) >= MaxIncludeDepth) {
        // Once refused, every further include of this pass is passed over, so that a file that
        // includes itself more than once cannot multiply the work.
        if (!includeRefused_)
            ReportError(1, "[illegal grammer] #include is nested too deep: " + writtenPath);
        includeRefused_ = true;
        return;
    }
    if (includeRefused_)
        return;
    const std::filesystem::path path = resolve(writtenPath);
    // Only a regular file is a script: a folder gives no text and a device or a pipe may never end.
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, error)
        && std::filesystem::file_size(path, error) < static_cast<std::uintmax_t>(MaxScriptBytes) && !error)
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
        // The platform check names the reason where it finds one. When it finds none, the file is
        // reported as too large.
        const int reason = platform::readableFileError(path.string());
        cannotUse(writtenPath, path, platform::fileErrorText(reason != 0 ? reason : EFBIG));
        return;
    }
    std::string text;
    {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = std::move(bytes).str();
    }
    // The size is checked again on the bytes actually read, as the file may have grown since
    // file_size was asked. The limit of 536870911 bytes also keeps the cast to int below in range.
    if (in.bad() || text.size() >= static_cast<std::size_t>(MaxScriptBytes)) {
        cannotUse(writtenPath, path, platform::fileErrorText(in.bad() ? EIO : EFBIG));
        return;
    }
    // A scrambled script holds NUL bytes until it is unscrambled; any other script ends at its first,
    // and what follows would be passed over without a word. The editor is not given either.
    const bool scrambled = hasScrambledHeader(text);
    if (!scrambled && !editorCanHold(text)) {
        cannotUse(writtenPath, path, NulByteReason);
        return;
    }
    if (intoEditor && !scrambled && host_ != nullptr && host_->hasTabPane())
        host_->loadScript(path.string());
    // The length is taken before the closing NUL is added, so Unscramble sees the bytes of the
    // file alone, while the tokenizer gets the terminator it is handed.
    const int length = static_cast<int>(text.size());
    text.push_back('\0');
    if (scrambled)
        scrambler_.Unscramble(text.data(), length);

    // Pushed only now, after the file's own name was resolved against the including file's folder;
    // includes met in the body resolve against this one.
    folders_.push_back(path.parent_path());
    Tokenizer tokenizer(text.data());
    // Block readers start from a current token, so the first one is read before the body runs.
    next(tokenizer);
    body(tokenizer, path);
    // Nothing of the finished file, its end token included, may pass for a token of the file that
    // included it.
    token_ = ScriptToken{};
    folders_.pop_back();
}

void ScriptCompiler::cannotUse(const std::string& writtenPath, const std::filesystem::path& path,
                               const std::string& reason)
{
    // Said once a command, whichever of its passes meet the file; an error, so that the result is not
    // a success over a script that was not read.
    const std::string key = path.string();
    // Files are compared by resolved path, so two spellings of one file count as the same.
    const auto met = [&](const UnusableFile& file) { return file.path == key; };
    if (std::any_of(unusable_.begin(), unusable_.end(), met))
        return;
    // The record is made even without a host or a tab pane, so MetUnusableFile() holds where the
    // error count stays at zero. The line is kept counting from 0, ready to be put back into a
    // token.
    unusable_.push_back({key, writtenPath, reason, token_.line});
    if (host_ != nullptr && said_.insert(key).second)
        host_->messageBox("Fail to open file " + writtenPath + "!\n" + reason + ".");
    ReportError(1, "Fail to open file " + writtenPath + "! (" + reason + ")");
}

bool ScriptCompiler::RunFilesUsable(const std::string& path)
{
    // Which files a run reads does not hang on what the tables hold, since an include is read in every
    // branch, taken or not; so empty tables of the probe's own do, and nothing of the run's is touched.
    struct Quiet final : ScriptCompilerHost {
        bool hasTabPane() const override { return false; }
        void logError(const std::string&, std::uint32_t) override {}
        void addListLine(const std::string&) override {}
        void messageBox(const std::string&) override {}
    } quiet;
    CVariableTable variables;
    CDefineTable subDefines(0);
    CDefineTable majorDefines(1);
    // The compiler object holds two nesting stacks of 512 slots in itself, so the probe goes on
    // the heap. It gets no bus, and its host discards what it is told.
    const auto probe = std::make_unique<ScriptCompiler>(variables, subDefines, majorDefines, runOptions_, nullptr,
                                                        &quiet, scrambler_);
    probe->RunFile(path, 0, nullptr);
    // The quiet host has no tab pane, so the probe's error count stays 0 and its list of unusable
    // files is what tells. Each entry is said again here through this compiler's own host.
    for (const UnusableFile& met : probe->unusable_) {
        token_ = ScriptToken{};
        // Puts the line of the #include back into the current token, where cannotUse and
        // ReportError take it from.
        token_.line = met.line;
        cannotUse(met.writtenPath, met.path, met.reason);
    }
    return probe->unusable_.empty();
}

void ScriptCompiler::includeFile(Pass pass)
{
    const std::string& quoted = token_.text;
    // The token text still has its quotes: "a.txt" is 7 characters, of which the 5 from position 1
    // are the name. It is copied because reading the file overwrites token_.
    const std::string name = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
    switch (pass) {
    case Pass::Definitions:
        readFile(name, [this](Tokenizer& t, const std::filesystem::path&) { DefinitionsBlock(t); }, true);
        break;
    case Pass::SubDefinitions:
        readFile(name, [this](Tokenizer& t, const std::filesystem::path&) { SubDefinitionsBlock(t); });
        break;
    case Pass::Run:
        runFileNested(name);
        break;
    }
}

// Major conditions have no reset here, only the count of refused levels; the table's own levels
// are left to the matched pushes and pops of the chains.
void ScriptCompiler::DefinitionsFile(const std::string& path)
{
    beginPass();
    majorOverflow_ = 0;
    readFile(path, [this](Tokenizer& t, const std::filesystem::path&) { DefinitionsBlock(t); }, true);
}

void ScriptCompiler::SubDefinitionsFile(const std::string& path)
{
    beginPass();
    readFile(path, [this](Tokenizer& t, const std::filesystem::path&) {
        // Runs inside the body, so the conditions are cleared only once the file could be read; an
        // unusable file leaves them as they were.
        ResetSubConditions();
        SubDefinitionsBlock(t);
    });
}

bool ScriptCompiler::sharedDirective(Pass pass, Tokenizer& t)
{
    switch (token_.kind) {
    case TokInclude:
        if (next(t) == TokQuoted) {
            includeFile(pass);
            // Steps from the file name to the next token of this file, as token_ was cleared when
            // the included file ended.
            next(t);
        } else {
            ReportError(1, "[illegal grammer] file name is expected");
        }
        return false;
    case TokUndef:
        if (isName(next(t))) {
            // The definitions pass takes a flag out of the major defines, the later passes out of the sub defines.
            if (pass == Pass::Definitions) {
                if (majorDefines_.Find(token_.text) >= 0)
                    majorDefines_.Remove(token_.text);
            } else if (FindDefine(token_.text) >= 0) {
                subDefines_.Remove(token_.text);
            }
            next(t);
        } else {
            ReportError(1, "[illegal grammer] Compiler expect symbol after #undef");
        }
        return false;
    case TokIfdef:
    case TokIfndef:
        readIfdefChain(pass, t);
        return false;
    case TokIf:
        readIfChain(pass, t);
        return false;
    case TokElseifdef:
    case TokElseifndef:
    case TokElseif:
    case TokElse:
    case TokEndif:
        // These keywords belong to the chain around the block. They stay current, so that
        // readIfdefChain or readIfChain finds them when the block reader returns.
        return true;
    default:
        ReportError(1, "[Wrong Syntax] unknown symbol");
        return false;
    }
}

// Conditional chains.

int ScriptCompiler::chainFind(Pass pass, const std::string& name)
{
    if (pass != Pass::Definitions)
        return FindDefine(name);
    // The clash with a variable is only reported; the lookup goes on, and the chain is read as
    // usual.
    if (variables_.Find(name) >= 0)
        ReportError(1, "[illegal grammer] Variable[" + name + "] can not be used with #ifdef/#ifndef");
    return majorDefines_.Find(name);
}

bool ScriptCompiler::chainEvaluate(Pass pass, const std::string& expression, std::int32_t& value)
{
    ExpressionEvaluator evaluator;
    if (evaluator.Evaluate(expression, &variables_, &value) == 0)
        return true;
    // The sub-definitions pass repeats what the definitions pass reported already.
    if (pass != Pass::SubDefinitions)
        ReportError(1, evaluator.GetMessage());
    // Zero whatever the evaluator left there, so a failed expression reads as false.
    value = 0;
    return false;
}

// Each call adds exactly one level, stored or counted, and chainPop takes one back in the same
// pass; the two must stay paired.
void ScriptCompiler::chainPush(Pass pass, bool active, const std::string& text)
{
    switch (pass) {
    case Pass::Definitions:
        if (majorOverflow_ > 0) {
            ++majorOverflow_;
            nestingRefused();
        } else if (majorDefines_.PushCondition(active, text) < 0) {
            ++majorOverflow_;  // the table has shown its box
            ReportError(1, "So many #if/#endif layer");
        }
        break;
    case Pass::SubDefinitions: PushSubCondition(active, text); break;
    case Pass::Run: PushRunCondition(active, text); break;
    }
}

void ScriptCompiler::chainPop(Pass pass)
{
    switch (pass) {
    case Pass::Definitions:
        // Counted levels are the innermost ones, so they go first; asking the table instead would
        // remove an enclosing level.
        if (majorOverflow_ > 0)
            --majorOverflow_;
        else
            majorDefines_.PopCondition();
        break;
    case Pass::SubDefinitions: PopSubCondition(); break;
    case Pass::Run: PopRunCondition(); break;
    }
}

// One branch of a chain: a level pushed, the branch read as a block body, the level popped.
void ScriptCompiler::chainBranch(Pass pass, Tokenizer& t, bool active, const std::string& text)
{
    chainPush(pass, active, text);
    if (enterBlock()) {
        switch (pass) {
        case Pass::Definitions: DefinitionsBlock(t); break;
        case Pass::SubDefinitions: SubDefinitionsBlock(t); break;
        case Pass::Run: RunBlock(t); break;
        }
        leaveBlock();
    }
    // Popped even when the block was refused, because the push above has happened in either case.
    chainPop(pass);
}

// The end of a chain: an optional "else" branch, then "endif" closes it.
void ScriptCompiler::chainEnd(Pass pass, Tokenizer& t, bool taken, const char* elseText, const char* message)
{
    if (token_.kind == TokElse) {
        next(t);
        // The else branch is active only if no earlier one was. A failed #if expression does not
        // count as taken, so its #else is active.
        chainBranch(pass, t, !taken, elseText);
    }
    if (token_.kind == TokEndif)
        next(t);
    else
        ReportError(1, message);
}

namespace {

const char* ifdefChainMessage(int pass)
{
    // In the order of the Pass values, which index it. The letters differ from pass to pass, so a
    // log line shows which pass met the broken chain.
    static const char* const messages[] = {"[illegal grammer] Compiler Aexpect #ELSE #ELSEIF",
                                           "[illegal grammer] Compiler Bexpect #ELSE #ELSEIF",
                                           "[illegal grammer] Compiler Dexpect #ELSE #ELSEIF"};
    return messages[pass];
}

const char* ifChainMessage(int pass)
{
    static const char* const messages[] = {"[illegal grammer] Compiler expect #ELSE #ELSEIF",
                                           "[illegal grammer] Compiler Cexpect #ELSE #ELSEIF",
                                           "[illegal grammer] Compiler Eexpect #ELSE #ELSEIF"};
    return messages[pass];
}

}  // namespace

void ScriptCompiler::readIfdefChain(Pass pass, Tokenizer& t)
{
    // Set by the first active branch and never cleared, so at most one branch of a chain is
    // active. With only B defined, #ifdef A is inactive, #elseifdef B is active and a closing
    // #else is not.
    bool taken = false;
    int directive = token_.kind;
    for (;;) {
        const bool positive = directive == TokIfdef || directive == TokElseifdef;
        next(t);
        if (isName(token_.kind)) {
            const std::string name = token_.text;
            // Looked up before stepping on, so that an error is reported at the line of the name.
            const int index = chainFind(pass, name);
            next(t);
            const bool active = !taken && (positive ? index >= 0 : index < 0);
            taken = taken || active;
            chainBranch(pass, t, active, name);
        } else {
            ReportError(1, "[illegal grammer] Compiler expect symbol after #ifdef/#ifndef");
        }
        // A chain goes on only with its own kind of keyword; an #elseif here falls through to
        // chainEnd, which reports it.
        if (token_.kind == TokElseifdef || token_.kind == TokElseifndef) {
            directive = token_.kind;
            continue;
        }
        chainEnd(pass, t, taken, "NULL", ifdefChainMessage(static_cast<int>(pass)));
        return;
    }
}

void ScriptCompiler::readIfChain(Pass pass, Tokenizer& t)
{
    bool taken = false;
    int directive = TokIf;
    for (;;) {
        // Takes the rest of the line straight from the tokenizer, so the keyword must still be
        // current; a next() before this would swallow the start of the expression.
        const std::string expression = ReadExpressionText(t);
        std::int32_t value = 0;
        // Evaluated even after a branch was taken, so a bad expression in a later #elseif is still
        // reported. For #if 0, #elseif 2, #elseif 1 the branches are inactive, active, inactive.
        const bool ok = chainEvaluate(pass, expression, value);
        const bool active = !taken && ok && value != 0;
        taken = taken || active;
        std::string text = "NULL";
        if (pass == Pass::Definitions)
            text = directive == TokIf ? "if" : "elseif";
        else if (pass == Pass::SubDefinitions)
            text = (directive == TokIf ? "if" : "elseif") + expression;
        next(t);
        chainBranch(pass, t, active, text);
        if (token_.kind == TokElseif) {
            directive = TokElseif;
            continue;
        }
        chainEnd(pass, t, taken, pass == Pass::Run ? "NULL" : "else", ifChainMessage(static_cast<int>(pass)));
        return;
    }
}

// An assignment "NAME = expression"; the current token is the name. A failed evaluation sets
// nothing: storing a value that no evaluation produced would let it reach the sensor.
void ScriptCompiler::assignment(Pass pass, Tokenizer& t, bool evaluate)
{
    // Copied, as the next token replaces the text.
    const std::string name = token_.text;
    if (next(t) == TokEqual) {
        const std::string expression = ReadExpressionText(t);
        // Without evaluation the line is still consumed, so an assignment in an untaken branch can
        // be read past without changing a variable.
        if (evaluate) {
            ExpressionEvaluator evaluator;
            std::int32_t value = 0;
            if (evaluator.Evaluate(expression, &variables_, &value) == 0)
                variables_.SetValue(name, value);
            else if (pass != Pass::SubDefinitions)
                ReportError(1, evaluator.GetMessage());
        }
    } else {
        ReportError(1, "[Syntax Error] Equal(=) is expected:");
    }
    next(t);
}

}  // namespace quillet
