// The interpreter's shared state.
#include "tabrin/vbscript/runtime.h"

#include <algorithm>

#include <pthread.h>

#include "tabrin/vbscript/free_in_turn.h"

namespace tabrin::vbscript {

namespace {

constexpr int MaxCallDepth = 1000;
constexpr int UnitsPerClockCheck = 1024;

// Of a thread's stack, the runs on it leave this share free below them, and never less than
// MinStackReserve: room for what runs below a check without checks of its own (a host member, a
// built-in, the unwinding of an error).
constexpr std::size_t StackReserveShare = 2;
constexpr std::size_t MinStackReserve = 64 << 10;
// A stack without a bound (ulimit -s unlimited) counts as this large.
constexpr std::size_t MaxStackCounted = 256u << 20;
// Used from where the first run on a thread began when the thread's stack cannot be read.
constexpr std::size_t FallbackStackBudget = 1 << 20;

// The lowest frame address the runs on this thread may reach, whichever engine runs them: the end
// of the stack the thread really has, raised by the room kept below. Read once per thread.
const char* threadStackLimit()
{
    thread_local const char* const limit = []() -> const char* {
        const char* here = static_cast<const char*>(__builtin_frame_address(0));
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return here - FallbackStackBudget;
        void* low = nullptr;
        std::size_t size = 0;
        const int read = pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
        if (read != 0 || size == 0)
            return here - FallbackStackBudget;
        const char* high = static_cast<const char*>(low) + size;
        size = std::min(size, MaxStackCounted);
        const std::size_t reserve = std::min(size, std::max(size / StackReserveShare, MinStackReserve));
        return high - (size - reserve);
    }();
    return limit;
}

enum ErrMember { Number, Description, Source, HelpFile, HelpContext, Clear, Raise };

// Err.Source of the interpreter's own errors.
constexpr const char* RuntimeSource = "VBScript runtime error";

}  // namespace

Value* Expr::target(Runtime& rt) const
{
    if (Value* v = address(rt))
        return v;
    raise(ErrIllegalAssignment);
}

Flow Block::exec(Runtime& rt) const
{
    rt.checkStack();
    for (const auto& statement : statements) {
        rt.line = statement->line;
        rt.tick();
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
            rt.err.set(e);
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
    if (name == "helpfile")
        return HelpFile;
    if (name == "helpcontext")
        return HelpContext;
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
    case HelpFile: return Value::string(helpFile);
    case HelpContext: return Value::longValue(helpContext);
    case Clear: clear(); return {};
    case Raise: {
        // Number, then source, description, help file and help context, each optional.
        if (args.empty() || args.size() > 5)
            raise(ErrWrongArguments);
        const std::int32_t n = args[0].toLong();
        if (n == 0)
            raise(ErrInvalidCall);
        const auto given = [&](std::size_t i) { return args.size() > i && !args[i].isEmpty(); };
        RuntimeError e{n, given(2) ? args[2].toString() : standardDescription(n)};
        if (given(1))
            e.source = args[1].toString();
        if (given(3))
            e.helpFile = args[3].toString();
        if (given(4))
            e.helpContext = args[4].toLong();
        throw e;
    }
    }
    raise(ErrNoSuchMember);
}

void ErrObject::set(const RuntimeError& e)
{
    number = e.number;
    description = e.description;
    source = e.source.empty() ? RuntimeSource : e.source;
    helpFile = e.helpFile;
    helpContext = e.helpContext;
}

void ErrObject::clear()
{
    number = 0;
    description.clear();
    source.clear();
    helpFile.clear();
    helpContext = 0;
}

Runtime::Runtime() : memory_(new MemoryAccount)
{
    frame = &globalFrame;
}

Runtime::~Runtime()
{
    releaseAccount(memory_);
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

void NodeDeleter::operator()(Node* node) const noexcept
{
    freeInTurn<&Node::nextToFree_>(node, [](Node* n) { delete n; });
}

void Runtime::startRun(int timeoutMs)
{
    stackLimit_ = threadStackLimit();
    timed_ = timeoutMs > 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    budget_ = UnitsPerClockCheck;
}

void Runtime::checkDeadline()
{
    budget_ = UnitsPerClockCheck;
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
    if (depth_ >= MaxCallDepth)
        raise(ErrOutOfStack);
    checkStack();
    ++depth_;
    tick();
}

}  // namespace tabrin::vbscript
