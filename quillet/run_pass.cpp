// The run pass: register lines, delays and read-back blocks to the list, the output file and the bus.
#include <cstdio>

#include "quillet/hex_text.h"
#include "quillet/register_bus.h"
#include "quillet/run_options.h"
#include "quillet/script_compiler.h"
#include "quillet/variable_table.h"

namespace quillet {

namespace {

// Carries out a script in one pass over its tokens: RunFile sets the outputs, RunBlock picks the
// handler for each statement, and register lines and delays go to the bus, the list and the output
// file. token_ is the shared cursor: a handler finds it on the token that selected it and moves it
// on, and the loops then judge whatever token is current. Statements under an inactive condition
// are still read, but without effect. Field texts are hexadecimal, and one without digits counts
// as 0.
std::int32_t fieldValue(const std::string& text)
{
    return scanHex(text).value_or(0);
}

std::string formatLine(std::int32_t id, std::int32_t address, std::int32_t value, std::int32_t mask)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%x %x %x %x", static_cast<unsigned>(id), static_cast<unsigned>(address),
                  static_cast<unsigned>(value), static_cast<unsigned>(mask));
    return buffer;
}

}  // namespace

void ScriptCompiler::RunFile(const std::string& path, int outputs, std::FILE* file)
{
    beginPass();
    // Both members are set before reading starts, because emit looks at them for each line. The
    // file is written to here but not closed.
    runOutputs_ = outputs;
    runFile_ = file;
    readFile(path, [this](Tokenizer& t, const std::filesystem::path&) {
        ResetRunConditions();
        variables_.ResetValues();
        RunBlock(t);
    });
}

// An included file goes on with the levels and variable values of the including file, so that
// a file included in a block that is not taken carries nothing out.
void ScriptCompiler::runFileNested(const std::string& path)
{
    readFile(path, [this](Tokenizer& t, const std::filesystem::path&) { RunBlock(t); });
}

void ScriptCompiler::emit(const std::string& line)
{
    if ((runOutputs_ & RunOutputList) != 0 && host_ != nullptr)
        host_->addListLine(line);
    if ((runOutputs_ & RunOutputFile) != 0 && runFile_ != nullptr) {
        std::fputs(line.c_str(), runFile_);
        std::fputc('\n', runFile_);
    }
}

void ScriptCompiler::RunBlock(Tokenizer& t)
{
    for (;;) {
        if (passOverStatement(t))
            continue;
        switch (token_.kind) {
        case TokNumber:
            if (RunConditionsActive() == 1)
                RunRegisterLine(t);
            else
                SkipToNextLine(t);
            break;
        case TokName:
        case TokHexName:
            if (RunConditionsActive() == 1)
                assignment(Pass::Run, t, true);
            else
                SkipToNextLine(t);
            break;
        case TokHash:
            switch (next(t)) {
            case TokDefine:
                // A define has no effect at this point; its name and value are only stepped over.
                // If either is missing, the token found instead stays current for the next turn.
                if (isName(next(t)) && isField(next(t)))
                    next(t);
                break;
            case TokDelay:
                if (RunConditionsActive() == 1)
                    RunDelay(t);
                else
                    SkipToNextLine(t);
                break;
            case TokIfcon:
                // Called even when the conditions are off, so that the block's own #endif is
                // consumed with it and not met by this loop.
                RunIfconBlock(t, RunConditionsActive() == 1);
                break;
            default:
                if (sharedDirective(Pass::Run, t))
                    return;
                break;
            }
            break;
        default:
            return;
        }
    }
}

// A line whose address or value no field gives is reported and carried out nowhere: neither
// written to the sensor nor listed with a made-up number.
int ScriptCompiler::RunRegisterLine(Tokenizer& t)
{
    // The fields are id, address, value and an optional mask, which stays 0xFFFF when left out.
    std::int32_t mask = 0xFFFF;
    bool readLine = false;
    std::string readVariable;
    std::int32_t id = fieldValue(token_.text);
    if (!isField(next(t))) {
        ReportError(1, "[illegal grammer] Compiler expect register address");
        return SkipToNextLine(t);
    }
    const std::int32_t address = fieldValue(token_.text);
    next(t);
    std::int32_t value = 0;
    if (token_.kind == TokNumber) {
        value = fieldValue(token_.text);
    } else if (isName(token_.kind)) {
        // A known variable comes first; only a TokHexName that names no variable is read as a
        // number.
        if (variables_.GetValue(token_.text, value) >= 0) {
            readLine = true;
            // Kept by name because next(t) moves token_ on before the bus is read.
            readVariable = token_.text;
            if ((id & 1) != 0 && (runOutputs_ & RunOutputHardware) == 0)
                ReportError(1, "[Ambiguous condition] Script include Register read but 'H/W' is not selected");
        } else if (token_.kind == TokHexName) {
            value = fieldValue(token_.text);
        } else {
            ReportError(1, "the Symbol (" + token_.text + ") is not defined");
            return SkipToNextLine(t);
        }
    } else {
        ReportError(1, "[illegal grammer] Compiler expect register address");
        return SkipToNextLine(t);
    }
    next(t);
    if (isField(token_.kind)) {
        mask = fieldValue(token_.text);
        next(t);
    } else if (token_.kind == TokLineEnd) {
        next(t);
    } else {
        SkipToNextLine(t);
    }
    // Mapped before the test for an odd id, so the replacement id decides between read and write.
    id = runOptions_.MapDeviceId(id);
    if (bus_ != nullptr) {
        if ((runOutputs_ & RunOutputHardware) != 0) {
            // An odd id with a variable reads through id - 1 and stores the result: id 0x21 reads
            // device 0x20 and sets the variable. An odd id with a literal value is written like an
            // even one.
            if ((id & 1) != 0 && readLine) {
                value = bus_->read(id - 1, address, mask);
                variables_.SetValue(readVariable, value);
            } else {
                bus_->write(id, address, value, mask);
            }
        } else if ((runOutputs_ & RunOutputReadBack) != 0) {
            // Changes only the value that is listed; a variable named in the line keeps its own.
            value = bus_->read(id, address, mask);
        }
    }
    emit(formatLine(id, address, value, mask));
    return token_.kind;
}

int ScriptCompiler::RunDelay(Tokenizer& t)
{
    if (next(t) != TokNumber) {
        ReportError(1, "[illegal grammer] Compiler expect Hex number after #delay keyword ");
    } else {
        // The count is decimal, unlike the register fields: "#delay 10" means 10 ms and is listed
        // as "102 670 a ffff ;(10)msdelay".
        const std::int32_t n = scanDecimal(token_.text).value_or(0);
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "102 670 %x ffff ;(%d)msdelay", static_cast<unsigned>(n), n);
        emit(buffer);
        // Without hardware output the delay is listed but not waited for.
        if ((runOutputs_ & RunOutputHardware) != 0 && bus_ != nullptr)
            bus_->sleep(n);
    }
    return next(t);
}

int ScriptCompiler::RunIfconBlock(Tokenizer& t, bool enabled)
{
    // live means the current branch is running; done means a branch has been taken and the rest
    // are skipped. A disabled block starts as done, so nothing in it runs. For example, a failing
    // chk clears live and #else sets it again, so the #else lines run; had the chk passed, #else
    // would set done instead.
    bool done = !enabled;
    bool live = true;
    for (;;) {
        // Comment lines are no statements here either: a register line behind ";#" stays a comment.
        if (passOverStatement(t))
            continue;
        const int kind = token_.kind;
        if (kind == TokEndif)
            return next(t);
        if (kind == TokEnd) {
            ReportError(1, "[illegal grammer] can not find #ENDIF for #IFCON");
            return TokEnd;
        }
        if (kind == TokChk) {
            if (done || !enabled || !live) {
                SkipToNextLine(t);
            } else {
                int result = 0;
                CheckReadBack(t, result);
                // Every chk in a branch has to pass. Lines before the failing one have already
                // run; only what follows in the branch is passed over.
                if (result == 0)
                    live = false;
            }
        } else if (kind == TokNumber || kind == TokHexName) {
            // TokHexName starts a register line here, while in RunBlock it starts an assignment.
            if (done || !enabled || !live)
                SkipToNextLine(t);
            else
                RunRegisterLine(t);
        } else if (kind == TokHash) {
            // #else, #elseifcon and #endif are left as the current token: a later turn steps past
            // the first two and returns on the third.
            const int keyword = next(t);
            if (keyword == TokIfcon) {
                if (enterBlock()) {
                    // The inner block acts only if this branch is running, but it is walked either
                    // way so that its #endif does not close the outer block.
                    RunIfconBlock(t, enabled && live && !done);
                    leaveBlock();
                }
            } else if (keyword == TokElseifcon || keyword == TokElse) {
                if (live) {
                    done = true;
                    live = false;
                } else if (!done) {
                    live = true;
                }
            } else if (keyword != TokEndif) {
                unsupportedInIfcon(t);
            }
        } else if (kind == TokName) {
            // Reported even in a branch that is not running.
            unsupportedInIfcon(t);
        } else {
            next(t);
        }
    }
}

// A read-back block holds chk lines, register lines and nested blocks only. Any other statement
// is reported and its whole line passed over, so that a number in it (the argument of "#delay",
// an operand) does not start a register line.
void ScriptCompiler::unsupportedInIfcon(Tokenizer& t)
{
    ReportError(1, "[Wrong Syntax] unknown symbol");
    SkipToNextLine(t);
}

// Reads the register through the device's write id (the read id less one), so that a pseudo id
// such as the virtual registers' 0x103 reads the device it names.
int ScriptCompiler::CheckReadBack(Tokenizer& t, int& result)
{
    // Set first, so a malformed chk line counts as a failed check.
    result = 0;
    if (!isField(next(t))) {
        ReportError(1, "[illegal grammer] Compiler expect RBUS ID after 'chk' keyword");
        return SkipToNextLine(t);
    }
    const std::int32_t id = fieldValue(token_.text);
    if ((id & 1) == 0) {
        ReportError(1, "[illegal grammer] Compiler expect odd number of RBUS ID for readback after 'chk' keyword");
        return SkipToNextLine(t);
    }
    if (!isField(next(t))) {
        ReportError(1, "[illegal grammer] Compiler expect register address after RBUSID");
        return SkipToNextLine(t);
    }
    const std::int32_t address = fieldValue(token_.text);
    if (!isField(next(t))) {
        ReportError(1, "[illegal grammer] Compiler expect register value after Register Address");
        return SkipToNextLine(t);
    }
    const std::int32_t value = fieldValue(token_.text);
    if (!isField(next(t))) {
        ReportError(1, "[illegal grammer] Compiler expect mask value for comparison after Register data");
        return SkipToNextLine(t);
    }
    const std::int32_t mask = fieldValue(token_.text);
    // The bus is read whatever outputs are selected. With no bus the value is 0, so the check
    // passes only when value & mask is 0.
    const std::int32_t read = bus_ != nullptr ? bus_->read(id - 1, address, 0xFFFF) : 0;
    // Both sides are masked: 0x1234 read against 0x34 with mask 0xff is a match.
    result = (read & mask) == (value & mask) ? 1 : 0;
    return next(t);
}

}  // namespace quillet
