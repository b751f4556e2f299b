// The VBScript parser and compiler.
#include "tabrin/vbscript/parser.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "tabrin/vbscript/builtins.h"
#include "tabrin/vbscript/lexer.h"

namespace tabrin::vbscript {

namespace {

// Nesting of blocks and expressions the parser accepts; deeper text is refused, not recursed into.
// On a thread whose stack runs short first, the parser stops with Out of stack space instead.
constexpr int MaxNesting = 200;
// Levels of one expression's tree, which its evaluation recurses through (checking the stack on
// each level); chains the parser reads in a loop ("a.b.c", "x(0)(0)", "a & b & c") count here. Far
// longer than any chain a panel writes.
constexpr int MaxExpressionDepth = 1000;

// Compiles script text to a tree of executable nodes in one pass of recursive descent over tokens
// read up front. Statement methods append nodes to the block they are given; expression methods
// call each other from the loosest operator down to single names and return the node they built.
// nameExpression() settles what a name means as far as is known by then and leaves the rest to a
// NameRef, which binds when it runs. proc_ decides whether declarations go to a procedure or to
// the Runtime. A syntax error throws and ends the parse, so a Parser serves one text and one entry
// call.
class Parser {
public:
    Parser(Runtime& rt, std::string_view text, int firstLine = 1) : rt_(rt), tokens_(tokenize(text, firstLine)) {}

    std::unique_ptr<Chunk> program()
    {
        // A text that fails to parse throws before the loop at the end, so no procedure of the
        // destroyed chunk is left bound in the Runtime. Globals, constants and Option Explicit
        // take effect already while the text is read.
        auto chunk = std::make_unique<Chunk>();
        chunk_ = chunk.get();
        block(chunk->globals, {});
        if (peek().kind != Tok::End)
            fail("Expected statement");
        // Bound in the order of the text, before any code runs: a name defined twice is the later
        // definition everywhere in the script.
        for (auto& [name, proc] : defined_)
            rt_.defineProcedure(name, proc);
        return chunk;
    }

    // Reads the text as a single expression with no procedure open, so its names are looked up at
    // script level. One separator may follow it; further text is an error.
    ExprPtr standaloneExpression()
    {
        ExprPtr e = expression();
        if (peek().kind == Tok::Newline)
            next();
        if (peek().kind != Tok::End)
            fail("Expected end of statement");
        return e;
    }

private:
    // Tokens.
    const Token& peek(std::size_t k = 0) const
    {
        // Looking past the end gives the last token, so callers can test peek(1) without a bounds
        // check. This needs tokens_ to hold at least one token, the last being End.
        const std::size_t i = std::min(pos_ + k, tokens_.size() - 1);
        return tokens_[i];
    }
    const Token& next()
    {
        // The last token is not passed: at the end, each call returns it again. The reference
        // stays valid while parsing goes on, because tokens_ does not change after construction;
        // callers keep names and words by reference across further calls.
        const Token& t = tokens_[pos_];
        if (pos_ + 1 < tokens_.size())
            ++pos_;
        return t;
    }
    bool isWord(const char* w, std::size_t k = 0) const { return peek(k).kind == Tok::Word && peek(k).text == w; }
    bool isOp(const char* op) const { return peek().kind == Tok::Op && peek().text == op; }
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        next();
        return true;
    }
    bool acceptOp(const char* op)
    {
        if (!isOp(op))
            return false;
        next();
        return true;
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            fail(std::string("Expected '") + w + "'");
    }
    void expectOp(const char* op)
    {
        if (!acceptOp(op))
            fail(std::string("Expected '") + op + "'");
    }
    bool atStatementEnd() const { return peek().kind == Tok::Newline || peek().kind == Tok::End; }
    void endStatement()
    {
        // A ':' arrives as a Newline token too, so it ends a statement as a line end does. The end
        // of the text is accepted but left in place for block() to see.
        if (peek().kind == Tok::Newline)
            next();
        else if (peek().kind != Tok::End)
            fail("Expected end of statement");
    }
    const Token& identifier()
    {
        // Words such as step, preserve, property and error are not in the reserved list, so
        // variables may have these names. memberName() makes no such check, and a member may have
        // a reserved name.
        if (peek().kind != Tok::Word || isReserved(peek().text))
            fail("Expected identifier");
        return next();
    }
    [[noreturn]] void fail(std::string text, int number = ErrSyntax) const
    {
        throw ScriptError{number, std::move(text), peek().line, true};
    }
    [[noreturn]] void refuse(const std::string& what) const
    {
        fail("'" + what + "' is not supported in panel scripts", ErrNotSupported);
    }

    static bool isReserved(const std::string& w)
    {
        static const std::set<std::string> reserved = {"and", "byref", "byval", "call", "case", "class", "const",
            "dim", "do", "each", "else", "elseif", "empty", "end", "eqv", "erase", "exit", "false", "for",
            "function", "if", "imp", "in", "is", "loop", "mod", "next", "not", "nothing", "null", "on", "or",
            "private", "public", "redim", "select", "set", "sub", "then", "to", "true", "until", "wend", "while",
            "with", "xor", "new"};
        return reserved.count(w) != 0;
    }

    struct Nesting {
        explicit Nesting(Parser& p) : parser(p)
        {
            // Blocks, expressions, primaries and repeated signs share this one count. A pair of
            // parentheses costs two levels, one in primary() and one in expression(), so close to
            // 100 nested pairs reach the limit of 200. A throw here skips the destructor and
            // leaves the count raised, which does not matter because the error ends the parse.
            if (++parser.depth_ > MaxNesting)
                parser.fail("Nesting too deep", ErrOutOfStack);
            if (parser.rt_.stackShort())
                parser.fail(standardDescription(ErrOutOfStack), ErrOutOfStack);
        }
        ~Nesting() { --parser.depth_; }
        Parser& parser;
    };

    // The overloads let make() ask each constructor argument for its depth: an expression gives
    // its own, a list its deepest, and a null pointer or another type gives 0. The constraint
    // sends pointers to statements to the general overload.
    template <typename E, typename D>
        requires std::is_base_of_v<Expr, E>
    static int depthOf(const std::unique_ptr<E, D>& e)
    {
        return e ? e->depth : 0;
    }
    static int depthOf(const std::vector<ExprPtr>& list)
    {
        int d = 0;
        for (const ExprPtr& e : list)
            d = std::max(d, depthOf(e));
        return d;
    }
    template <typename T>
    static int depthOf(const T&)
    {
        return 0;
    }

    // A node at the current line; an expression's node one level above its deepest operand.
    template <typename T, typename... A>
    std::unique_ptr<T> make(A&&... args)
    {
        // A node without operands has depth 1: in a.b.c the name has 1, a.b has 2 and the whole
        // has 3. The depths must be read here, before the forward below moves the operands away.
        int depth = 1;
        if constexpr (std::is_base_of_v<Expr, T>) {
            depth += std::max({0, depthOf(args)...});
            if (depth > MaxExpressionDepth)
                fail("Nesting too deep", ErrOutOfStack);
        }
        auto node = std::make_unique<T>(std::forward<A>(args)...);
        // The operands have been read by now, so this is the line of the token after them.
        // statement() later replaces it on the statements it added.
        node->line = peek().line;
        if constexpr (std::is_base_of_v<Expr, T>)
            node->depth = depth;
        return node;
    }

    // Blocks and statements.

    // Reads statements until a line starts with one of the words (left for the caller) or the end.
    void block(Block& out, std::initializer_list<const char*> until)
    {
        Nesting nesting(*this);
        for (;;) {
            while (peek().kind == Tok::Newline)
                next();
            if (peek().kind == Tok::End)
                return;
            // Tested before each statement, so an empty block is accepted and the closing word
            // stays unread. A procedure's block stops at an End of whatever kind, and its caller
            // then checks for the Sub or Function after it.
            for (const char* w : until) {
                if (isWord(w))
                    return;
            }
            statement(out);
            // The last statement of a block may share its line with the block's end ("x = 1 End If").
            bool closing = false;
            for (const char* w : until)
                closing = closing || isWord(w);
            if (!closing)
                endStatement();
        }
    }

    void statement(Block& out)
    {
        const Token& t = peek();
        const int line = t.line;
        // One statement can add several nodes, as ReDim a(1), b(2) adds two, or none, as Const
        // does. Those from this index on get the line of the statement's first token at the end.
        const std::size_t before = out.statements.size();
        if (t.kind == Tok::Op && t.text == "(") {
            // "(f)(x)" as a statement calls f.
            out.statements.push_back(make<ExprStmt>(postfix()));
            out.statements.back()->line = line;
            return;
        }
        if (t.kind != Tok::Word)
            fail("Expected statement");
        const std::string& w = t.text;
        if (w == "dim")
            dimStatement(out);
        else if (w == "private" || w == "public") {
            next();
            if (isWord("sub") || isWord("function"))
                procedure();
            else if (propertyBlock())
                refuse(peek().spelt);
            else if (isWord("const"))
                constStatement();
            else {
                if (proc_)
                    fail("Expected statement");
                declarations(out);
            }
        } else if (w == "const")
            constStatement();
        else if (w == "redim")
            redimStatement(out);
        else if (w == "mid" && peek(1).kind == Tok::Op && peek(1).text == "(")
            midStatement(out);
        else if (w == "erase") {
            next();
            out.statements.push_back(make<EraseStmt>(variable(identifier())));
        } else if (w == "sub" || w == "function")
            procedure();
        else if (w == "if")
            ifStatement(out);
        else if (w == "select")
            selectStatement(out);
        else if (w == "for")
            forStatement(out);
        else if (w == "do")
            doStatement(out);
        else if (w == "while")
            whileStatement(out);
        else if (w == "exit")
            exitStatement(out);
        else if (w == "on")
            onErrorStatement(out);
        else if (w == "option") {
            next();
            expectWord("explicit");
            rt_.optionExplicit = true;
        } else if (w == "set") {
            next();
            assignment(out, true);
        } else if (w == "call") {
            next();
            // postfix() reads the name with its whole argument list, so Call accepts several
            // arguments in parentheses. They are not wrapped in a ParenExpr either, so a variable
            // can still bind to a ByRef parameter.
            ExprPtr e = postfix();
            out.statements.push_back(make<ExprStmt>(std::move(e)));
        } else if (w == "class" || w == "with" || propertyBlock() || w == "new" || w == "goto") {
            refuse(t.spelt);
        } else {
            assignment(out, false);
        }
        for (std::size_t i = before; i < out.statements.size(); ++i)
            out.statements[i]->line = line;
    }

    // "Property Get", "Let" or "Set" opens a Property block; "Property" alone may name a variable.
    bool propertyBlock() const
    {
        return isWord("property") && (isWord("get", 1) || isWord("let", 1) || isWord("set", 1));
    }

    void dimStatement(Block& out)
    {
        next();
        declarations(out);
    }

    void declarations(Block& out)
    {
        // The arrays of one Dim share one node; plain names are only declared, and the node is
        // dropped when there is no array. Dim a, b(3), c() gives two entries, b with the bound 3
        // and c with an empty list.
        auto dims = make<DimArrayStmt>();
        do {
            const Token& name = identifier();
            declare(name.text);
            if (acceptOp("(")) {
                std::vector<std::int32_t> upper;
                if (!isOp(")")) {
                    do {
                        upper.push_back(constantInteger());
                    } while (acceptOp(","));
                }
                expectOp(")");
                // "Dim a()" makes an empty dynamic array, "Dim a(3)" a fixed one.
                if (upper.size() > MaxArrayDimensions)
                    fail("Too many array dimensions");
                dims->arrays.emplace_back(variable(name), std::move(upper));
            }
        } while (acceptOp(","));
        if (!dims->arrays.empty())
            out.statements.push_back(std::move(dims));
    }

    std::int32_t constantInteger()
    {
        ExprPtr e = expression();
        // Folding has already reduced constant arithmetic to a Literal, so Dim a(2 + 1) passes, as
        // does a bound named by an earlier Const. A variable does not.
        if (!e->isLiteral())
            fail("Expected integer constant");
        try {
            return e->eval(rt_).toLong();
        } catch (const RuntimeError&) {
            fail("Expected integer constant");
        }
    }

    void declare(const std::string& name)
    {
        if (!proc_) {
            rt_.declareGlobal(name);
            return;
        }
        if (proc_->locals.count(name))
            return;
        // The name was used in this procedure before its Dim. The Dim takes over the slot set
        // aside then, so that the nodes built before and after it do not end up with two slots for
        // one name.
        if (auto it = proc_->implicitLocals.find(name); it != proc_->implicitLocals.end()) {
            proc_->locals[name] = it->second;
            return;
        }
        proc_->locals[name] = proc_->addSlot();
    }

    void constStatement()
    {
        next();
        do {
            const Token& name = identifier();
            expectOp("=");
            ExprPtr e = expression();
            if (!e->isLiteral())
                fail("Expected literal constant");
            // The value is taken now and later uses of the name become a Literal, so nothing runs
            // for a Const. It is stored before the comma is read, so Const a = 2, b = a * 3 gives
            // b the value 6.
            const Value v = e->eval(rt_);
            if (proc_)
                proc_->constants[name.text] = v;
            else
                rt_.constants[name.text] = v;
        } while (acceptOp(","));
    }

    void redimStatement(Block& out)
    {
        next();
        const bool preserve = acceptWord("preserve");
        do {
            auto stmt = make<ReDimStmt>();
            const Token& name = identifier();
            const std::string& n = name.text;
            if (!proc_) {
                declare(n);
                stmt->variable = variable(name);
            } else if (proc_->locals.count(n) || proc_->constants.count(n)
                || (proc_->isFunction && n == proc_->name)) {
                // A local Const comes this way as well: variable() gets a Literal for it and
                // reports an illegal assignment. A function's own name means its result variable,
                // so ReDim can size an array that the function returns.
                stmt->variable = variable(name);
            } else {
                // Not the procedure's own: the script's variable of that name, found when the
                // statement runs (it may be declared further down), else a new local.
                if (!proc_->implicitLocals.count(n))
                    proc_->implicitLocals[n] = proc_->addSlot();
                // nameExpression() consults this set, so that later uses of the name in this
                // procedure mean the array even when a built-in function has the same name.
                proc_->redimmed.insert(n);
                stmt->variable = make<NameRef>(n, name.spelt, proc_, std::vector<ExprPtr>{}, false);
            }
            stmt->preserve = preserve;
            expectOp("(");
            do {
                stmt->bounds.push_back(expression());
            } while (acceptOp(","));
            expectOp(")");
            if (stmt->bounds.size() > MaxArrayDimensions)
                fail("Too many array dimensions");
            out.statements.push_back(std::move(stmt));
        } while (acceptOp(","));
    }

    void procedure()
    {
        const bool isFunction = next().text == "function";
        if (proc_)
            fail("Procedures cannot be nested");
        const Token& name = identifier();
        auto proc = std::make_unique<Procedure>();
        proc->name = name.text;
        proc->isFunction = isFunction;
        proc->line = name.line;
        std::vector<std::string> params;
        if (acceptOp("(")) {
            if (!isOp(")")) {
                do {
                    bool byRef = true;
                    if (acceptWord("byval"))
                        byRef = false;
                    else
                        acceptWord("byref");
                    const Token& p = identifier();
                    if (acceptOp("("))
                        expectOp(")");
                    if (proc->locals.count(p.text))
                        fail("Name redefined");
                    // Parameters take slots 0, 1, 2 in order, so a slot below byRef.size() is a
                    // parameter and indexes byRef directly. nameExpression() relies on this to
                    // choose between RefVar and LocalVar, and the size must be read before the
                    // push_back.
                    proc->locals[p.text] = static_cast<int>(proc->byRef.size());
                    proc->byRef.push_back(byRef);
                } while (acceptOp(","));
            }
            expectOp(")");
        }
        // One slot past the parameters is counted, for a Sub as well, before the body can add
        // others: two parameters give 3.
        proc->slotCount = static_cast<int>(proc->byRef.size()) + 1;
        // The chunk owns the Procedure from the next line on. proc_, defined_ and the owner in
        // each NameRef point to it without owning it, and stay valid when the procedures vector
        // grows because that holds pointers.
        Procedure* p = proc.get();
        chunk_->procedures.push_back(std::move(proc));
        proc_ = p;
        // A one-line procedure: "Function F() F = 1 End Function".
        if (atStatementEnd())
            endStatement();
        block(p->body, {"end"});
        expectWord("end");
        expectWord(isFunction ? "function" : "sub");
        proc_ = nullptr;
        defined_.emplace_back(p->name, p);
    }

    // A single-line If runs its statements to the line end; ':' separates them.
    void lineStatements(Block& out)
    {
        // "If a Then If b Then ..." nests without a block.
        Nesting nesting(*this);
        for (;;) {
            if (isWord("end") && isWord("if", 1))
                return;
            statement(out);
            // A real line end is left unread, since it ends the whole If; only a ':' continues the
            // list. In "If a Then b : c Else d" the loop reads b and c and then stops at Else.
            if (peek().kind != Tok::Newline || peek().text != ":")
                return;
            next();
            if (isWord("else") || atStatementEnd())
                return;
        }
    }

    // "If a Then b End If" and "If a Then b : End If" on one line.
    void acceptLineEndIf()
    {
        if (isWord("end") && isWord("if", 1)) {
            next();
            next();
        }
    }

    void ifStatement(Block& out)
    {
        next();
        auto stmt = make<IfStmt>();
        ExprPtr test = expression();
        expectWord("then");
        // A statement or ':' right after Then makes a single-line If, whose statements follow the
        // colon, possibly none; a line end right after Then opens a block.
        const bool colon = peek().kind == Tok::Newline && peek().colonFirst;
        if (colon && peek().text == ":")
            next();
        if (colon || !atStatementEnd()) {
            Block then;
            if (!atStatementEnd() && !isWord("else"))
                lineStatements(then);
            stmt->branches.push_back({std::move(test), std::move(then), stmt->line});
            // An Else goes to the nearest open If: in "If a Then If b Then c Else d" the inner If
            // reads it before control returns to the outer one.
            if (acceptWord("else"))
                lineStatements(stmt->otherwise);
            acceptLineEndIf();
            out.statements.push_back(std::move(stmt));
            return;
        }
        Block then;
        block(then, {"elseif", "else", "end"});
        stmt->branches.push_back({std::move(test), std::move(then), stmt->line});
        // The line is taken before acceptWord() moves past ElseIf, and again after each block, so
        // that each branch records where its own condition stands.
        for (int line = peek().line; acceptWord("elseif"); line = peek().line) {
            ExprPtr c = expression();
            expectWord("then");
            Block body;
            block(body, {"elseif", "else", "end"});
            stmt->branches.push_back({std::move(c), std::move(body), line});
        }
        if (acceptWord("else"))
            block(stmt->otherwise, {"end"});
        expectWord("end");
        expectWord("if");
        out.statements.push_back(std::move(stmt));
    }

    void selectStatement(Block& out)
    {
        next();
        expectWord("case");
        auto stmt = make<SelectStmt>();
        stmt->test = expression();
        endStatement();
        for (;;) {
            while (peek().kind == Tok::Newline)
                next();
            const int caseLine = peek().line;
            if (!acceptWord("case"))
                break;
            // Case Else has to come last: its block ends only at End, so a Case after it is read
            // as a statement and fails.
            if (acceptWord("else")) {
                block(stmt->otherwise, {"end"});
                break;
            }
            SelectStmt::Case c;
            c.line = caseLine;
            do {
                c.values.push_back(expression());
            } while (acceptOp(","));
            block(c.body, {"case", "end"});
            stmt->cases.push_back(std::move(c));
        }
        expectWord("end");
        expectWord("select");
        out.statements.push_back(std::move(stmt));
    }

    void forStatement(Block& out)
    {
        next();
        if (acceptWord("each")) {
            auto stmt = make<ForEachStmt>();
            stmt->element = variable(identifier());
            expectWord("in");
            stmt->group = expression();
            loopBody(stmt->body, loops_.forDepth);
            out.statements.push_back(std::move(stmt));
            return;
        }
        auto stmt = make<ForStmt>();
        stmt->counter = variable(identifier());
        expectOp("=");
        stmt->from = expression();
        expectWord("to");
        stmt->to = expression();
        if (acceptWord("step"))
            stmt->step = expression();
        loopBody(stmt->body, loops_.forDepth);
        out.statements.push_back(std::move(stmt));
    }

    void loopBody(Block& body, int& depth)
    {
        // The counter is the one Exit For checks, shared by For and For Each, and it is raised for
        // the body alone. A throw would leave it raised, but that also ends the parse.
        ++depth;
        block(body, {"next"});
        --depth;
        expectWord("next");
        if (peek().kind == Tok::Word && !isReserved(peek().text))
            next();
    }

    void doStatement(Block& out)
    {
        next();
        auto stmt = make<DoStmt>();
        if (acceptWord("while")) {
            stmt->test = DoStmt::PreWhile;
            stmt->condition = expression();
        } else if (acceptWord("until")) {
            stmt->test = DoStmt::PreUntil;
            stmt->condition = expression();
        }
        ++loops_.doDepth;
        block(stmt->body, {"loop"});
        --loops_.doDepth;
        // Taken before Loop is read, because the token after Loop may already stand on the next
        // line.
        stmt->loopLine = peek().line;
        expectWord("loop");
        // A test at the top rules out one at the bottom: in "Do While a ... Loop Until b" the
        // Until stays unread and endStatement() reports it.
        if (stmt->test == DoStmt::None) {
            if (acceptWord("while")) {
                stmt->test = DoStmt::PostWhile;
                stmt->condition = expression();
            } else if (acceptWord("until")) {
                stmt->test = DoStmt::PostUntil;
                stmt->condition = expression();
            }
        }
        out.statements.push_back(std::move(stmt));
    }

    void whileStatement(Block& out)
    {
        next();
        auto stmt = make<DoStmt>();
        // While ... Wend becomes a DoStmt tested before its body. doDepth is not raised, so Exit
        // Do is refused here unless a Do loop is open around it.
        stmt->test = DoStmt::PreWhile;
        stmt->condition = expression();
        block(stmt->body, {"wend"});
        expectWord("wend");
        out.statements.push_back(std::move(stmt));
    }

    void exitStatement(Block& out)
    {
        next();
        Flow flow;
        if (acceptWord("for")) {
            if (loops_.forDepth == 0)
                fail("Invalid 'exit' statement");
            flow = Flow::ExitFor;
        } else if (acceptWord("do")) {
            if (loops_.doDepth == 0)
                fail("Invalid 'exit' statement");
            flow = Flow::ExitDo;
        } else if (acceptWord("sub") || acceptWord("function")) {
            if (!proc_)
                fail("Invalid 'exit' statement");
            flow = Flow::ExitProc;
        } else {
            fail("Invalid 'exit' statement");
        }
        out.statements.push_back(make<ExitStmt>(flow));
    }

    void onErrorStatement(Block& out)
    {
        next();
        expectWord("error");
        if (acceptWord("resume")) {
            expectWord("next");
            out.statements.push_back(make<OnErrorStmt>(true));
            return;
        }
        // GoTo 0 switches resumeNext off. A label or another number falls through to the refusal
        // below.
        if (acceptWord("goto") && peek().kind == Tok::Number && peek().number.toDouble() == 0) {
            next();
            out.statements.push_back(make<OnErrorStmt>(false));
            return;
        }
        refuse("On Error GoTo label");
    }

    // Mid(variable, start[, length]) = text: replaces characters of the variable in place.
    void midStatement(Block& out)
    {
        next();
        expectOp("(");
        auto stmt = std::make_unique<MidStmt>();
        stmt->target = postfix();
        // The first argument is changed in place, so it has to be something that can be stored to:
        // an array element such as a(1) qualifies, a literal does not.
        if (!isAssignable(*stmt->target))
            fail("Illegal assignment", ErrIllegalAssignment);
        expectOp(",");
        stmt->start = expression();
        if (acceptOp(","))
            stmt->length = expression();
        expectOp(")");
        expectOp("=");
        stmt->value = expression();
        out.statements.push_back(std::move(stmt));
    }

    // An assignment, or a procedure call written as a statement.
    void assignment(Block& out, bool set)
    {
        // Kept because a name followed by "(" or "." may open an assignment or a call. "f (a) & b"
        // is first read as f(a), then meets the "&", goes back here and is read again as f with
        // the one argument (a) & b. The second reading finds the implicit local's slot that the
        // first one added, so no slot is taken twice.
        const std::size_t start = pos_;
        if (!set && peek().kind == Tok::Word) {
            const Token& after = peek(1);
            const bool head = after.kind == Tok::Newline || after.kind == Tok::End
                || (after.kind == Tok::Op && (after.text == "(" || after.text == "." || after.text == "="))
                || (after.kind == Tok::Word && after.text == "else");
            if (!head) {
                out.statements.push_back(make<ExprStmt>(callStatement()));
                return;
            }
        }
        ExprPtr head = postfix();
        if (acceptOp("=")) {
            if (!isAssignable(*head))
                fail("Illegal assignment", ErrIllegalAssignment);
            ExprPtr value = expression();
            if (!set) {
                // The value is passed by reference: it is emptied when its parts are taken, and
                // otherwise stays whole for the plain assignment below.
                if (auto parts = appendedParts(*head, value); !parts.empty()) {
                    out.statements.push_back(make<AppendStmt>(std::move(head), std::move(parts)));
                    return;
                }
            }
            out.statements.push_back(make<AssignStmt>(std::move(head), std::move(value), set));
            return;
        }
        if (set)
            fail("Expected '='");
        if (atStatementEnd() || (isWord("else"))) {
            // "Name(x)" as a statement passes (x) by value; more than one argument needs Call.
            if (auto* name = dynamic_cast<NameRef*>(head.get()); name && name->hasArgs) {
                if (name->args.size() > 1)
                    fail("Cannot use parentheses when calling a Sub");
                for (auto& a : name->args)
                    a = make<ParenExpr>(std::move(a));
            } else if (auto* m = dynamic_cast<MemberExpr*>(head.get()); m && m->args.size() > 1) {
                fail("Cannot use parentheses when calling a Sub");
            }
            out.statements.push_back(make<ExprStmt>(std::move(head)));
            return;
        }
        pos_ = start;
        out.statements.push_back(make<ExprStmt>(callStatement()));
    }

    // "Name a, b" or "Obj.Member a, b".
    ExprPtr callStatement()
    {
        const Token& name = identifier();
        std::vector<std::string> members;
        while (acceptOp("."))
            members.push_back(memberName());
        std::vector<ExprPtr> args;
        if (!atStatementEnd() && !isWord("else") && !(isWord("end") && isWord("if", 1))) {
            do {
                args.push_back(argument());
            } while (acceptOp(","));
        }
        // hasArgs is true even for an empty list, which makes this a call: inside function F, "F n
        // - 1" calls F again and does not mean its result variable.
        if (members.empty())
            return nameExpression(name, std::move(args), true);
        // Err needs its own case because the dots have already been read: nameExpression() looks
        // for a following "." to tell the Err object from its number, and here it would give an
        // ErrNumber.
        ExprPtr object = name.text == "err" ? make<Literal>(Value::object(&rt_.err)) : nameExpression(name, {}, false);
        for (std::size_t i = 0; i + 1 < members.size(); ++i)
            object = make<MemberExpr>(std::move(object), members[i], std::vector<ExprPtr>{});
        return make<MemberExpr>(std::move(object), members.back(), std::move(args));
    }

    std::string memberName()
    {
        if (peek().kind != Tok::Word)
            fail("Expected identifier");
        return next().text;
    }

    static bool isAssignable(const Expr& e)
    {
        // Constants have become Literal nodes and host members are MemberExpr, so neither can be
        // assigned to. A NameRef passes because what it stands for is found only when it runs, and
        // the assignment can still fail then.
        return dynamic_cast<const LocalVar*>(&e) || dynamic_cast<const RefVar*>(&e)
            || dynamic_cast<const GlobalVar*>(&e) || dynamic_cast<const NameRef*>(&e)
            || dynamic_cast<const IndexExpr*>(&e);
    }

    static bool sameVariable(const Expr& a, const Expr& b)
    {
        // Nodes match only within one kind, by slot or by address. A NameRef matches nothing, not
        // even the same name, so an assignment to one keeps the plain form and is not turned into
        // an append.
        if (auto* x = dynamic_cast<const LocalVar*>(&a), *y = dynamic_cast<const LocalVar*>(&b); x && y)
            return x->slot == y->slot;
        if (auto* x = dynamic_cast<const RefVar*>(&a), *y = dynamic_cast<const RefVar*>(&b); x && y)
            return x->slot == y->slot;
        if (auto* x = dynamic_cast<const GlobalVar*>(&a), *y = dynamic_cast<const GlobalVar*>(&b); x && y)
            return x->variable == y->variable;
        return false;
    }

    // True when evaluating e can run no script procedure, so it cannot change the variable it is
    // appended to.
    bool touchesNoProcedure(const Expr& e) const
    {
        // Too little stack left to look deeper: not appended in place, which is always right.
        if (rt_.stackShort())
            return false;
        if (e.isLiteral() || dynamic_cast<const LocalVar*>(&e) || dynamic_cast<const RefVar*>(&e)
            || dynamic_cast<const GlobalVar*>(&e) || dynamic_cast<const ErrNumber*>(&e))
            return true;
        if (auto* b = dynamic_cast<const BinaryExpr*>(&e))
            return touchesNoProcedure(*b->left) && touchesNoProcedure(*b->right);
        if (auto* c = dynamic_cast<const CompareExpr*>(&e))
            return touchesNoProcedure(*c->left) && touchesNoProcedure(*c->right);
        if (auto* u = dynamic_cast<const UnaryExpr*>(&e))
            return touchesNoProcedure(*u->operand);
        if (auto* p = dynamic_cast<const ParenExpr*>(&e))
            return touchesNoProcedure(*p->inner);
        if (auto* f = dynamic_cast<const BuiltinExpr*>(&e)) {
            for (const auto& a : f->args) {
                if (!touchesNoProcedure(*a))
                    return false;
            }
            return true;
        }
        // NameRef, CallExpr, MemberExpr and IndexExpr end up here. A name may turn out to be a
        // procedure, and the base or the arguments of the others may contain one.
        return false;
    }

    // The parts b, c of "s = s & b & c" when none of them can run a procedure; empty otherwise.
    std::vector<ExprPtr> appendedParts(const Expr& target, ExprPtr& value)
    {
        std::vector<BinaryExpr*> chain;
        // The chain leans left: s & b & c is (s & b) & c. The walk starts at the outermost node,
        // whose right side is c, and goes down until a left side is the target. If it meets
        // something else first, as in s = "x" & s, it returns with the value untouched.
        for (Expr* e = value.get();;) {
            auto* b = dynamic_cast<BinaryExpr*>(e);
            if (!b || b->op != BinOp::Concat || !touchesNoProcedure(*b->right))
                return {};
            chain.push_back(b);
            if (sameVariable(target, *b->left))
                break;
            e = b->left.get();
        }
        std::vector<ExprPtr> parts;
        // The chain holds the last part first, so it is read backwards to give b, c in the written
        // order. The emptied operator nodes are then dropped with the value.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            parts.push_back(std::move((*it)->right));
        value.reset();
        return parts;
    }

    // A variable named in a declaration or loop.
    ExprPtr variable(const Token& name)
    {
        ExprPtr e = nameExpression(name, {}, false);
        if (!isAssignable(*e))
            fail("Illegal assignment", ErrIllegalAssignment);
        return e;
    }

    // Expressions, loosest binding first.

    ExprPtr expression()
    {
        Nesting nesting(*this);
        return binaryLevel(0);
    }

    struct Level {
        const char* word;
        BinOp op;
    };

    ExprPtr binaryLevel(int level)
    {
        // Index 0 binds loosest. Each level takes its operands from the next one and loops, so
        // equal operators group from the left, and a Or b And c becomes a Or (b And c). The 5
        // tested below is the length of this table and must change with it.
        static const Level levels[] = {{"imp", BinOp::Imp}, {"eqv", BinOp::Eqv}, {"xor", BinOp::Xor},
            {"or", BinOp::Or}, {"and", BinOp::And}};
        if (level == 5)
            return notLevel();
        ExprPtr left = binaryLevel(level + 1);
        while (acceptWord(levels[level].word))
            left = fold(make<BinaryExpr>(levels[level].op, std::move(left), binaryLevel(level + 1)));
        return left;
    }

    ExprPtr notLevel()
    {
        // Not binds looser than the comparisons, so Not a = b is Not (a = b). The operand comes
        // from notLevel() again to allow Not Not a; each step recurses and so has to be counted.
        if (acceptWord("not")) {
            Nesting nesting(*this);
            return fold(make<UnaryExpr>(true, notLevel()));
        }
        return comparison();
    }

    ExprPtr comparison()
    {
        ExprPtr left = concatenation();
        for (;;) {
            Compare op;
            if (acceptOp("="))
                op = Compare::Eq;
            else if (acceptOp("<>"))
                op = Compare::Ne;
            else if (acceptOp("<"))
                op = Compare::Lt;
            else if (acceptOp("<="))
                op = Compare::Le;
            else if (acceptOp(">"))
                op = Compare::Gt;
            else if (acceptOp(">="))
                op = Compare::Ge;
            else if (isWord("is"))
                refuse("Is");
            else
                return left;
            left = fold(make<CompareExpr>(op, std::move(left), concatenation()));
        }
    }

    ExprPtr concatenation()
    {
        ExprPtr left = additive();
        // Joining binds looser than arithmetic: "n" & 1 + 2 adds first and then joins "n" with 3.
        while (acceptOp("&"))
            left = fold(make<BinaryExpr>(BinOp::Concat, std::move(left), additive()));
        return left;
    }

    ExprPtr additive()
    {
        ExprPtr left = modulo();
        for (;;) {
            if (acceptOp("+"))
                left = fold(make<BinaryExpr>(BinOp::Add, std::move(left), modulo()));
            else if (acceptOp("-"))
                left = fold(make<BinaryExpr>(BinOp::Sub, std::move(left), modulo()));
            else
                return left;
        }
    }

    ExprPtr modulo()
    {
        ExprPtr left = integerDivision();
        while (acceptWord("mod"))
            left = fold(make<BinaryExpr>(BinOp::Mod, std::move(left), integerDivision()));
        return left;
    }

    ExprPtr integerDivision()
    {
        ExprPtr left = multiplicative();
        while (acceptOp("\\"))
            left = fold(make<BinaryExpr>(BinOp::IntDiv, std::move(left), multiplicative()));
        return left;
    }

    ExprPtr multiplicative()
    {
        ExprPtr left = exponent();
        for (;;) {
            if (acceptOp("*"))
                left = fold(make<BinaryExpr>(BinOp::Mul, std::move(left), exponent()));
            else if (acceptOp("/"))
                left = fold(make<BinaryExpr>(BinOp::Div, std::move(left), exponent()));
            else
                return left;
        }
    }

    // The language binds a sign tighter than '^' (-3 ^ 2 is 9) and reads '^' from the left
    // (2 ^ 3 ^ 2 is 64).
    ExprPtr exponent()
    {
        ExprPtr left = unary();
        while (acceptOp("^"))
            left = fold(make<BinaryExpr>(BinOp::Pow, std::move(left), unary()));
        return left;
    }

    ExprPtr unary()
    {
        if (acceptOp("-")) {
            Nesting nesting(*this);
            // A minus before a number folds into a negative Literal, so Const and array bounds can
            // read -1 as a constant.
            return fold(make<UnaryExpr>(false, unary()));
        }
        if (acceptOp("+")) {
            Nesting nesting(*this);
            return unary();
        }
        return postfix();
    }

    // Evaluates an operator over literals now; an operator that fails is left to fail when run.
    // Parentheses matter only to ByRef arguments; inside an operator they are dropped.
    static void unwrap(ExprPtr& e)
    {
        while (auto* p = dynamic_cast<ParenExpr*>(e.get()))
            e = std::move(p->inner);
    }

    ExprPtr fold(ExprPtr e)
    {
        bool literal = false;
        if (auto* b = dynamic_cast<BinaryExpr*>(e.get())) {
            unwrap(b->left);
            unwrap(b->right);
            literal = b->left->isLiteral() && b->right->isLiteral();
        } else if (auto* c = dynamic_cast<CompareExpr*>(e.get())) {
            unwrap(c->left);
            unwrap(c->right);
            literal = c->left->isLiteral() && c->right->isLiteral();
        } else if (auto* u = dynamic_cast<UnaryExpr*>(e.get())) {
            unwrap(u->operand);
            literal = u->operand->isLiteral();
        }
        if (literal) {
            // Folding works from the inside out, since the operands were folded when they were
            // made: in 1 + 2 * 3 the product becomes 6 and then the whole becomes 7. s & "a" & "b"
            // stays, as its left operand s & "a" is no literal. After an error e is still whole
            // and goes into the tree, so code that is never reached does not stop the compile.
            try {
                auto folded = std::make_unique<Literal>(e->eval(rt_));
                folded->line = e->line;
                return folded;
            } catch (const RuntimeError&) {
            }
        }
        if (auto* b = dynamic_cast<BinaryExpr*>(e.get())) {
            // b and e point to the same node, so e has to let go of it before the pointer of the
            // derived type takes ownership.
            e.release();
            return specializeBinary(std::unique_ptr<BinaryExpr>(b));
        }
        return e;
    }

    // One argument of a list; left out ("f(1, , 3)") it is missing.
    ExprPtr argument()
    {
        // Each gap between commas counts: f(1,) passes 1 and a missing argument, and f(,) two
        // missing ones. f() passes none, because argumentList() tests for the ")" first.
        if (isOp(",") || isOp(")") || atStatementEnd())
            return make<MissingArgument>();
        return expression();
    }

    std::vector<ExprPtr> argumentList()
    {
        std::vector<ExprPtr> args;
        if (!isOp(")")) {
            do {
                args.push_back(argument());
            } while (acceptOp(","));
        }
        expectOp(")");
        return args;
    }

    // The name inside "(((f)))", or nullptr when the parentheses hold something else.
    static NameRef* parenthesizedName(Expr* e)
    {
        // A name already settled as a local, a bound global or a constant is another type of node
        // and gives nullptr. So does a name with arguments, because (f(1)) is the result of a
        // call.
        auto* paren = dynamic_cast<ParenExpr*>(e);
        if (!paren)
            return nullptr;
        Expr* inner = paren->inner.get();
        while (auto* p = dynamic_cast<ParenExpr*>(inner))
            inner = p->inner.get();
        auto* name = dynamic_cast<NameRef*>(inner);
        return name && !name->hasArgs ? name : nullptr;
    }

    ExprPtr postfix()
    {
        ExprPtr e = primary();
        // "(f)(x)" calls f with x, however many parentheses enclose the name.
        if (isOp("(")) {
            if (NameRef* name = parenthesizedName(e.get())) {
                next();
                // The name was first looked up without arguments. nameExpression() takes a Token,
                // so one is made from the node to look the name up again, this time with its
                // arguments.
                Token token;
                token.kind = Tok::Word;
                token.text = name->name;
                token.spelt = name->spelt;
                token.line = e->line;
                e = nameExpression(token, argumentList(), true);
            }
        }
        for (;;) {
            if (acceptOp(".")) {
                std::string member = memberName();
                std::vector<ExprPtr> args;
                if (acceptOp("("))
                    args = argumentList();
                e = make<MemberExpr>(std::move(e), std::move(member), std::move(args));
            } else if (isOp("(") && (dynamic_cast<MemberExpr*>(e.get()) || dynamic_cast<IndexExpr*>(e.get())
                           || dynamic_cast<BuiltinExpr*>(e.get())
                           || (dynamic_cast<NameRef*>(e.get()) && static_cast<NameRef*>(e.get())->hasArgs))) {
                // A further list in parentheses indexes the result, as in a(1)(2) or o.f(1)(2).
                // The first list after a plain name was already taken by primary(). After a
                // parenthesized value that is not a name, the "(" is left for the caller.
                next();
                e = make<IndexExpr>(std::move(e), argumentList());
            } else {
                return e;
            }
        }
    }

    ExprPtr primary()
    {
        Nesting nesting(*this);
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Number:
            next();
            return make<Literal>(t.number);
        case Tok::String:
            next();
            return make<Literal>(Value::string(t.text));
        case Tok::Op:
            if (acceptOp("(")) {
                ExprPtr inner = expression();
                expectOp(")");
                return make<ParenExpr>(std::move(inner));
            }
            fail("Expected expression");
        case Tok::Word: break;
        default: fail("Expected expression");
        }
        const std::string& w = t.text;
        if (w == "true" || w == "false") {
            next();
            return make<Literal>(Value::boolean(w == "true"));
        }
        if (w == "empty") {
            next();
            return make<Literal>(Value());
        }
        if (w == "null") {
            next();
            return make<Literal>(Value::null());
        }
        if (w == "nothing") {
            next();
            return make<Literal>(Value::object(nullptr));
        }
        if (w == "new")
            refuse("New");
        // The literal words and New are in the reserved list as well, so they have to be tested
        // before this line. What remains are words such as Then or Loop where an operand is due.
        if (isReserved(w))
            fail("Expected expression");
        const Token& name = next();
        std::vector<ExprPtr> args;
        bool hasArgs = false;
        if (isOp("(")) {
            next();
            args = argumentList();
            hasArgs = true;
        }
        return nameExpression(name, std::move(args), hasArgs);
    }

    ExprPtr nameExpression(const Token& name, std::vector<ExprPtr> args, bool hasArgs)
    {
        const std::string& n = name.text;
        if (n == "err" && !hasArgs) {
            // A dot after Err asks for a member and needs the object itself, whose address goes
            // into the tree. Without a dot the word reads as the error number, taken anew on each
            // evaluation.
            if (isOp("."))
                return make<Literal>(Value::object(&rt_.err));
            return make<ErrNumber>();
        }
        if (proc_) {
            // Locals are tried before constants, procedures and built-ins, so a parameter or a Dim
            // hides those of the same name. With arguments a local is an array to index, never a
            // call.
            if (auto it = proc_->locals.find(n); it != proc_->locals.end()) {
                const int slot = it->second;
                ExprPtr v;
                if (slot < static_cast<int>(proc_->byRef.size()) && proc_->byRef[static_cast<std::size_t>(slot)])
                    v = make<RefVar>(slot);
                else
                    v = make<LocalVar>(slot);
                return hasArgs ? make<IndexExpr>(std::move(v), std::move(args)) : std::move(v);
            }
            if (auto c = proc_->constants.find(n); c != proc_->constants.end() && !hasArgs)
                return make<Literal>(c->second);
            // Without arguments a function's own name is its result variable; with them it goes on
            // to the lookups below as a call.
            if (proc_->isFunction && n == proc_->name && !hasArgs)
                return make<LocalVar>(proc_->returnSlot());
        }
        if (!hasArgs) {
            if (const Value* c = rt_.constant(n))
                return make<Literal>(*c);
            if (const Value* c = builtinConstant(n))
                return make<Literal>(*c);
        }
        if (isRefusedFunction(n))
            refuse(name.spelt);
        // The script's own variable or procedure of that name hides a built-in function.
        const bool ownName = rt_.global(n) || rt_.procedure(n) || (proc_ && proc_->redimmed.count(n));
        if (const Builtin* b = ownName ? nullptr : findBuiltin(n)) {
            const int count = static_cast<int>(args.size());
            // A negative maxArgs sets no upper limit. A wrong count does not stop the compile:
            // with minArgs 1 and maxArgs 2, three arguments give a node that fails when it runs.
            if (count < b->minArgs || (b->maxArgs >= 0 && count > b->maxArgs))
                return make<WrongArgumentCount>(name.spelt, std::move(args));
            return make<BuiltinExpr>(b->fn, std::move(args));
        }
        // At script level a global that exists by now is bound straight to its storage. Inside a
        // procedure the name stays a NameRef, as does one not known yet, because what it stands
        // for can still be declared further down.
        if (!proc_ && !hasArgs) {
            if (Value* g = rt_.global(n))
                return make<GlobalVar>(g);
        }
        // One slot per name is set aside, in case the name turns out to be no variable or
        // procedure of the script and becomes a local.
        if (proc_ && !proc_->implicitLocals.count(n))
            proc_->implicitLocals[n] = proc_->addSlot();
        return make<NameRef>(n, name.spelt, proc_, std::move(args), hasArgs);
    }

    struct LoopDepth {
        int forDepth = 0;
        int doDepth = 0;
    };

    // The tree keeps addresses of its global variables and its Err object, so the Runtime has to
    // outlive what is compiled here.
    Runtime& rt_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    Chunk* chunk_ = nullptr;
    // Null at script level, and set from a procedure's header until its End has been read.
    Procedure* proc_ = nullptr;
    LoopDepth loops_;
    std::vector<std::pair<std::string, Procedure*>> defined_;
};

}  // namespace

std::unique_ptr<Chunk> compileCode(Runtime& rt, std::string_view code, int firstLine)
{
    // Numbering starts at firstLine, so code taken from a larger text can carry that text's line
    // numbers in its nodes and errors.
    Parser parser(rt, code, firstLine);
    return parser.program();
}

ExprPtr compileExpression(Runtime& rt, std::string_view text)
{
    // Lines count from 1 here, by the constructor's default.
    Parser parser(rt, text);
    return parser.standaloneExpression();
}

}  // namespace tabrin::vbscript
