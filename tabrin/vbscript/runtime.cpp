// The interpreter's shared state.
#include "tabrin/vbscript/runtime.h"

#include <cstdlib>

namespace tabrin::vbscript {

namespace {

constexpr int MaxCallDepth = 1000;
// Native stack a run may use; each level of the tree is bounded by the parser's nesting limit.
constexpr std::ptrdiff_t StackBudget = 2 << 20;
constexpr int TicksPerClockCheck = 1024;

enum ErrMember { Number, Description, Source, Clear, Raise };

}  // namespace

Value* Expr::target(Runtime& rt) const
{
    if (Value* v = address(rt))
        return v;
    raise(ErrIllegalAssignment);
}

Flow Block::exec(Runtime& rt) const
{
    for (const auto& statement : statements) {
        rt.line = statement->line;
        if (!rt.frame->resumeNext) {
            const Flow flow = statement->exec(rt);
            if (flow != Flow::Normal)
                return flow;
            continue;
        }
        try {
            const Flow flow = statement->exec(rt);
            if (flow != Flow::Normal)
                return flow;
        } catch (const RuntimeError& e) {
            rt.err.set(e.number, e.description);
        }
    }
    return Flow::Normal;
}

int ErrObject::findMember(std::string_view name) const
{
    if (name == "number")
        return Number;
    if (name == "description")
        return Description;
    if (name == "source")
        return Source;
    if (name == "clear")
        return Clear;
    if (name == "raise")
        return Raise;
    return -1;
}

Value ErrObject::invoke(int member, std::span<const Value> args)
{
    switch (member) {
    case Number: return Value::longValue(number);
    case Description: return Value::string(description);
    case Source: return Value::string(source);
    case Clear: clear(); return {};
    case Raise: {
        if (args.empty() || args.size() > 3)
            raise(ErrWrongArguments);
        const int n = args[0].toLong();
        if (n <= 0 || n > 65535)
            raise(ErrInvalidCall);
        std::string text = args.size() > 2 && !args[2].isEmpty() ? args[2].toString() : standardDescription(n);
        raise(n, std::move(text));
    }
    }
    raise(ErrNoSuchMember);
}

void ErrObject::set(int n, std::string text)
{
    number = n;
    description = std::move(text);
    source = "VBScript runtime error";
}

void ErrObject::clear()
{
    number = 0;
    description.clear();
    source.clear();
}

Runtime::Runtime()
{
    frame = &globalFrame;
}

Value* Runtime::global(const std::string& name)
{
    const auto it = globalByName_.find(name);
    return it == globalByName_.end() ? nullptr : it->second;
}

Value* Runtime::declareGlobal(const std::string& name)
{
    if (Value* v = global(name))
        return v;
    Value* v = &globals_.emplace_back();
    globalByName_.emplace(name, v);
    return v;
}

ProcHolder* Runtime::procedure(const std::string& name)
{
    const auto it = procs_.find(name);
    return it == procs_.end() ? nullptr : it->second.get();
}

ProcHolder* Runtime::defineProcedure(const std::string& name, Procedure* proc)
{
    auto& holder = procs_[name];
    if (!holder)
        holder = std::make_unique<ProcHolder>();
    holder->proc = proc;
    return holder.get();
}

int Runtime::hostMember(const std::string& name, HostObject** object) const
{
    for (HostObject* o : memberObjects) {
        const int id = o->findMember(name);
        if (id >= 0) {
            *object = o;
            return id;
        }
    }
    return -1;
}

const Value* Runtime::constant(const std::string& name) const
{
    const auto it = constants.find(name);
    return it == constants.end() ? nullptr : &it->second;
}

void Runtime::startRun(int timeoutMs)
{
    char here;
    stackBase_ = &here;
    timed_ = timeoutMs > 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    budget_ = TicksPerClockCheck;
}

void Runtime::checkDeadline()
{
    budget_ = TicksPerClockCheck;
    if (timed_ && std::chrono::steady_clock::now() >= deadline_)
        throw ScriptAbort{ScriptError{ErrTimeout, standardDescription(ErrTimeout), line, false}};
}

int Runtime::remainingMs() const
{
    if (!timed_)
        return 1 << 30;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void Runtime::enterCall()
{
    char here;
    if (depth_ >= MaxCallDepth || (stackBase_ && std::abs(stackBase_ - &here) > StackBudget))
        raise(ErrOutOfStack);
    ++depth_;
    tick();
}

}  // namespace tabrin::vbscript
