// The compiled tree: expression and statement nodes with their variables resolved to slots.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tabrin/vbscript/runtime.h"

namespace tabrin::vbscript {

using BuiltinFn = Value (*)(Runtime& rt, std::span<const Value> args);

class Literal : public Expr {
public:
    explicit Literal(Value v) : value(std::move(v)) {}
    Value eval(Runtime&) const override { return value; }
    bool isLiteral() const override { return true; }
    Value value;
};

class LocalVar : public Expr {
public:
    explicit LocalVar(int s) : slot(s) {}
    Value eval(Runtime& rt) const override { return rt.frame->locals[slot]; }
    Value* address(Runtime& rt) const override { return &rt.frame->locals[slot]; }
    Value* target(Runtime& rt) const override { return &rt.frame->locals[slot]; }
    int slot;
};

// A ByRef parameter: the caller's variable.
class RefVar : public Expr {
public:
    explicit RefVar(int s) : slot(s) {}
    Value eval(Runtime& rt) const override { return *rt.frame->refs[slot]; }
    Value* address(Runtime& rt) const override { return rt.frame->refs[slot]; }
    Value* target(Runtime& rt) const override { return rt.frame->refs[slot]; }
    int slot;
};

class GlobalVar : public Expr {
public:
    explicit GlobalVar(Value* v) : variable(v) {}
    Value eval(Runtime&) const override { return *variable; }
    Value* address(Runtime&) const override { return variable; }
    Value* target(Runtime&) const override { return variable; }
    Value* variable;
};

// "Err" read as a value: its Number.
class ErrNumber : public Expr {
public:
    Value eval(Runtime& rt) const override { return Value::longValue(rt.err.number); }
};

// What a name stands for, found when it is first used (procedures and globals may come later).
struct Binding {
    enum Kind { None, Local, Global, Proc, Host, Const } kind = None;
    int slot = 0;
    Value* global = nullptr;
    ProcHolder* proc = nullptr;
    HostObject* object = nullptr;
    Value constant;
};

// A name, or a name with arguments: a variable, an array element, a procedure or a host member.
class NameRef : public Expr {
public:
    NameRef(std::string lowerName, std::string spelt, const Procedure* owner, std::vector<ExprPtr> args,
        bool hasArgs)
        : name(std::move(lowerName)), spelt(std::move(spelt)), owner(owner), args(std::move(args)),
          hasArgs(hasArgs)
    {
    }
    Value eval(Runtime& rt) const override;
    Value* address(Runtime& rt) const override;
    Value* target(Runtime& rt) const override;
    // The variable the name binds, without its indices; nullptr when it binds no variable.
    Value* storage(Runtime& rt) const;
    // The same; Illegal assignment when it is none.
    Value* variable(Runtime& rt) const;
    Value evalElement(Runtime& rt, ElementPlace& place) const override;
    const Binding& bind(Runtime& rt) const
    {
        if (binding_.kind == Binding::None)
            resolve(rt);
        return binding_;
    }

    std::string name, spelt;
    const Procedure* owner;
    std::vector<ExprPtr> args;
    bool hasArgs;

private:
    void resolve(Runtime& rt) const;
    mutable Binding binding_;
};

// An element of an array held by any expression: a(1)(2), or a known variable's element.
class IndexExpr : public Expr {
public:
    IndexExpr(ExprPtr base, std::vector<ExprPtr> args) : base(std::move(base)), args(std::move(args)) {}
    Value eval(Runtime& rt) const override;
    Value* target(Runtime& rt) const override;
    Value evalElement(Runtime& rt, ElementPlace& place) const override;
    ExprPtr base;
    std::vector<ExprPtr> args;
};

// A procedure known when the call was compiled.
class CallExpr : public Expr {
public:
    CallExpr(ProcHolder* p, std::vector<ExprPtr> a) : proc(p), args(std::move(a)) {}
    Value eval(Runtime& rt) const override;
    ProcHolder* proc;
    std::vector<ExprPtr> args;
};

class MemberExpr : public Expr {
public:
    MemberExpr(ExprPtr object, std::string member, std::vector<ExprPtr> args)
        : object(std::move(object)), member(std::move(member)), args(std::move(args))
    {
    }
    Value eval(Runtime& rt) const override;
    ExprPtr object;
    std::string member;
    std::vector<ExprPtr> args;

private:
    mutable HostObject* cachedObject_ = nullptr;
    mutable int cachedMember_ = -1;
};

class BuiltinExpr : public Expr {
public:
    BuiltinExpr(BuiltinFn f, std::vector<ExprPtr> a) : fn(f), args(std::move(a)) {}
    Value eval(Runtime& rt) const override;
    BuiltinFn fn;
    std::vector<ExprPtr> args;
};

// A built-in function called with a number of arguments it does not take: a run-time error, which
// On Error Resume Next can pass over, as any other.
class WrongArgumentCount : public Expr {
public:
    WrongArgumentCount(std::string n, std::vector<ExprPtr> a) : name(std::move(n)), args(std::move(a)) {}
    Value eval(Runtime& rt) const override;
    std::string name;
    std::vector<ExprPtr> args;
};

// An argument left out of a list ("f(1, , 3)"): it passes Empty, which optional parameters read as
// not given.
class MissingArgument : public Expr {
public:
    Value eval(Runtime&) const override { return {}; }
};

enum class BinOp { Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, And, Or, Xor, Eqv, Imp };

class BinaryExpr : public Expr {
public:
    BinaryExpr(BinOp o, ExprPtr l, ExprPtr r) : op(o), left(std::move(l)), right(std::move(r)) {}
    Value eval(Runtime& rt) const override;
    BinOp op;
    ExprPtr left, right;
};

// The same operator in a node of its own kind, which keeps a literal right operand's value at hand.
ExprPtr specializeBinary(std::unique_ptr<BinaryExpr> e);

class CompareExpr : public Expr {
public:
    CompareExpr(Compare o, ExprPtr l, ExprPtr r)
        : op(o), leftLiteral(l->isLiteral()), rightLiteral(r->isLiteral()), left(std::move(l)), right(std::move(r))
    {
    }
    Value eval(Runtime& rt) const override;
    Compare op;
    bool leftLiteral, rightLiteral;
    ExprPtr left, right;
};

class UnaryExpr : public Expr {
public:
    UnaryExpr(bool isNot, ExprPtr e) : notOp(isNot), operand(std::move(e)) {}
    Value eval(Runtime& rt) const override;
    bool notOp;
    ExprPtr operand;
};

// "(x)": a value, never a variable, so a ByRef parameter gets a copy.
class ParenExpr : public Expr {
public:
    explicit ParenExpr(ExprPtr e) : inner(std::move(e)) {}
    Value eval(Runtime& rt) const override
    {
        rt.checkStack();
        return inner->eval(rt);
    }
    bool isLiteral() const override { return inner->isLiteral(); }
    ExprPtr inner;
};

// Calls a procedure with the given argument expressions, binding ByRef parameters to variables.
Value callProcedure(Runtime& rt, const Procedure& proc, const std::vector<ExprPtr>& args);
Value callHost(Runtime& rt, HostObject* object, int member, const std::vector<ExprPtr>& args);

// Statements.

class ExprStmt : public Stmt {
public:
    explicit ExprStmt(ExprPtr e) : expr(std::move(e)) {}
    Flow exec(Runtime& rt) const override;
    ExprPtr expr;
};

class AssignStmt : public Stmt {
public:
    AssignStmt(ExprPtr t, ExprPtr v, bool isSet) : target(std::move(t)), value(std::move(v)), set(isSet) {}
    Flow exec(Runtime& rt) const override;
    ExprPtr target, value;
    bool set;
};

// s = s & a & b where a and b touch no procedure: appends in place instead of copying s.
class AppendStmt : public Stmt {
public:
    AppendStmt(ExprPtr t, std::vector<ExprPtr> p) : target(std::move(t)), parts(std::move(p)) {}
    Flow exec(Runtime& rt) const override;
    ExprPtr target;
    std::vector<ExprPtr> parts;
};

class IfStmt : public Stmt {
public:
    struct Branch {
        ExprPtr condition;
        Block body;
        int line = 0;  // the If's or ElseIf's, which holds the condition
    };
    Flow exec(Runtime& rt) const override;
    std::vector<Branch> branches;
    Block otherwise;
};

class SelectStmt : public Stmt {
public:
    struct Case {
        std::vector<ExprPtr> values;
        Block body;
        int line = 0;  // the Case's, which holds the values
    };
    Flow exec(Runtime& rt) const override;
    ExprPtr test;
    std::vector<Case> cases;
    Block otherwise;
};

class ForStmt : public Stmt {
public:
    Flow exec(Runtime& rt) const override;
    ExprPtr counter, from, to, step;
    Block body;
};

class ForEachStmt : public Stmt {
public:
    Flow exec(Runtime& rt) const override;
    ExprPtr element, group;
    Block body;
};

class DoStmt : public Stmt {
public:
    enum Test { None, PreWhile, PreUntil, PostWhile, PostUntil };
    Flow exec(Runtime& rt) const override;
    Test test = None;
    ExprPtr condition;
    int loopLine = 0;  // the Loop statement's, which holds a test made after the body
    Block body;
};

class ExitStmt : public Stmt {
public:
    explicit ExitStmt(Flow f) : flow(f) {}
    Flow exec(Runtime&) const override { return flow; }
    Flow flow;
};

class OnErrorStmt : public Stmt {
public:
    explicit OnErrorStmt(bool r) : resumeNext(r) {}
    Flow exec(Runtime& rt) const override;
    bool resumeNext;
};

// Dim of fixed-size arrays: made when the statement runs, once.
class DimArrayStmt : public Stmt {
public:
    Flow exec(Runtime& rt) const override;
    std::vector<std::pair<ExprPtr, std::vector<std::int32_t>>> arrays;
};

class ReDimStmt : public Stmt {
public:
    Flow exec(Runtime& rt) const override;
    ExprPtr variable;
    std::vector<ExprPtr> bounds;
    bool preserve = false;
};

class MidStmt : public Stmt {
public:
    Flow exec(Runtime& rt) const override;
    ExprPtr target, start, length, value;  // length may be null
};

class EraseStmt : public Stmt {
public:
    explicit EraseStmt(ExprPtr v) : variable(std::move(v)) {}
    Flow exec(Runtime& rt) const override;
    ExprPtr variable;
};

}  // namespace tabrin::vbscript
