// The definitions and sub-definitions passes: flags, groups and variables of a register script.
#include <vector>

#include "quillet/script_compiler.h"
#include "quillet/variable_table.h"

namespace quillet {

namespace {

// What a group's closing bracket needs: the parent to go back to and the id under which the group
// was entered.
struct GroupLevel {
    int parentId;
    int groupId;
};

}  // namespace

// Expects the first token in token_ already. The pass ends at a token it does not know or when
// sharedDirective returns true.
void ScriptCompiler::DefinitionsBlock(Tokenizer& t)
{
    std::vector<GroupLevel> groups;
    int parentId = 0;
    int nextId = 1;
    for (;;) {
        switch (token_.kind) {
        case TokLineEnd:
        case TokComment:
            next(t);
            break;
        case TokNumber:
            SkipToNextLine(t);
            break;
        case TokName:
        case TokHexName: {
            const std::string& name = token_.text;
            if (majorDefines_.Find(name) >= 0)
                ReportError(1, "[illegal grammer] Symbol(" + name + ") can not be used as equation variable");
            if (variables_.Find(name) < 0)
                ReportError(1, "[Undefined Variable] Symbol(" + name + ") is not defined");
            assignment(Pass::Definitions, t, majorActive());
            break;
        }
        case TokHashComment:
            // A commented-out #define still gets an entry, but a disabled one, so Find does not
            // see it. The second next runs only after TokDefine; otherwise the rest of the line is
            // skipped.
            if (next(t) == TokDefine && isName(next(t))) {
                majorDefines_.AddDefine(parentId, nextId, false, token_.text);
                ++nextId;
                next(t);
            } else {
                SkipToNextLine(t);
            }
            break;
        case TokGroupOpen: {
            // Saved before parentId changes: the outer parent, and the id the group is about to
            // take.
            groups.push_back({parentId, nextId});
            const bool multi = token_.text == ";{{";
            const std::string title = readGroupMarkerLine(t);
            if (multi)
                majorDefines_.AddMultiGroup(parentId, nextId, false, title);
            else
                majorDefines_.AddGroup(parentId, nextId, false, title);
            // What follows belongs to the group. A group opened at id 1 leaves 2 unused here and
            // numbers its first member 3; closing it does not wind nextId back.
            parentId = nextId;
            nextId += 2;
            next(t);
            break;
        }
        case TokGroupClose: {
            // Stays -1 when no group is open or the table refused the group at its opening, and
            // then no visibility is set.
            int index = -1;
            if (groups.empty()) {
                ReportError(1, "[illegal grammer] Bracket('{' '}' number is mismatched ");
            } else {
                const GroupLevel level = groups.back();
                groups.pop_back();
                parentId = level.parentId;
                index = majorDefines_.FindById(level.groupId);
                if (index < 0)
                    ReportError(1, "[illegal grammer] Bracket('{' '}' number is mismatched ");
            }
            next(t);
            // The token after the bracket decides between the two visibilities, and the next call
            // below consumes it whatever it is.
            if (index >= 0)
                majorDefines_.SetVisibility(index, token_.kind == TokPublic ? 1 : 2);
            next(t);
            break;
        }
        case TokHash:
            switch (next(t)) {
            case TokDefine:
                if (isName(next(t))) {
                    // A copy, since reading the next token overwrites token_.
                    const std::string name = token_.text;
                    // A number or hex name after the symbol makes it a variable; without one it is
                    // a flag, and the token just read is left for the loop.
                    if (next(t) == TokNumber || token_.kind == TokHexName) {
                        if (majorActive() && variables_.AddFromText(name, token_.text) == -1)
                            ReportError(1, "[Multiple Variable Define] Symbol(" + name + ") is mutilple defined");
                        next(t);
                    } else {
                        // A flag refused for an inactive condition gives 0 and still uses up its
                        // id; only a repeated name leaves nextId as it was.
                        const int result = majorDefines_.AddDefine(parentId, nextId, true, name);
                        if (result == -1)
                            ReportError(1, "[Multiple aDefine] Symbol(" + name + ") is mutilple defined");
                        else
                            ++nextId;
                    }
                } else {
                    ReportError(1, "[illegal grammer] Compilerexpect symbol after #define");
                }
                break;
            case TokDelay:
                SkipToNextLine(t);
                break;
            case TokIfcon:
                SkipIfconBlock(t);
                break;
            default:
                if (sharedDirective(Pass::Definitions, t))
                    return;
                break;
            }
            break;
        default:
            return;
        }
    }
}

// Unlike DefinitionsBlock, it takes its ids from the table and puts its flags under a single
// header group.
void ScriptCompiler::SubDefinitionsBlock(Tokenizer& t)
{
    // The header is made at the first flag, so a block that defines only variables adds no group.
    bool headerMade = false;
    int headerId = 0;
    for (;;) {
        if (passOverStatement(t))
            continue;
        switch (token_.kind) {
        case TokNumber:
            SkipToNextLine(t);
            break;
        case TokName:
        case TokHexName:
            if (SubConditionsActive() == 0)
                SkipToNextLine(t);
            else
                assignment(Pass::SubDefinitions, t, subDefines_.AllConditionsActive() == 1);
            break;
        case TokHash:
            switch (next(t)) {
            case TokDefine:
                if (isName(next(t))) {
                    const std::string name = token_.text;
                    if (next(t) == TokNumber || token_.kind == TokHexName) {
                        if (SubConditionsActive() == 1)
                            variables_.AddFromText(name, token_.text);
                        next(t);
                    } else if (sub_.overflow == 0) {
                        if (!headerMade) {
                            // Ids follow the table's last one: in a new table the header gets 2
                            // and the first flag 3. The texts of the open conditions become the
                            // header's title.
                            headerId = subDefines_.GetNextId();
                            subDefines_.AddGroup(0, headerId, true, subDefines_.GetConditionText());
                            headerMade = true;
                        }
                        // Only a repeated name is an error; 0 means the table refused the flag,
                        // and that passes silently.
                        if (subDefines_.AddDefine(headerId, subDefines_.GetNextId(), true, name) == -1)
                            ReportError(1, "[Multiple Sub Define] Symbol(" + name + ") is mutilple defined");
                    }
                } else {
                    ReportError(1, "[illegal grammer] Compiler expect symbol after #define");
                }
                break;
            case TokDelay:
                if (next(t) != TokNumber)
                    ReportError(1, "[illegal grammer] Compiler expect Hex number after #delay keyword ");
                next(t);
                break;
            case TokIfcon:
                SkipIfconBlock(t);
                break;
            default:
                if (sharedDirective(Pass::SubDefinitions, t))
                    return;
                break;
            }
            break;
        default:
            return;
        }
    }
}

}  // namespace quillet
