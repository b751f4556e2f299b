// The VBScript engine.
#include "tabrin/vbscript/engine.h"

#include <cctype>
#include <new>

#include "tabrin/vbscript/parser.h"
#include "tabrin/vbscript/runtime.h"

namespace tabrin::vbscript {

Engine::Engine() : rt_(std::make_unique<Runtime>()) {}

Engine::~Engine()
{
    // The code and the variables go first; then the heap can give back what they held.
    MemoryAccount* account = rt_->memory();
    ++account->refs;
    chunks_.clear();
    rt_.reset();
    giveBackWhatWasFreed(*account);
    releaseAccount(account);
}

int Engine::remainingMs() const
{
    return running_ > 0 ? rt_->remainingMs() : (timeoutMs_ > 0 ? timeoutMs_ : 1 << 30);
}

void Engine::setMemoryLimit(std::size_t bytes)
{
    rt_->memory()->limit = bytes;
}

void Engine::addObject(const std::string& name, HostObject* object, bool addMembers)
{
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    *rt_->declareGlobal(lower) = Value::object(object);
    if (addMembers)
        rt_->memberObjects.push_back(object);
}

void Engine::setMessageHandler(std::function<void(const std::string&)> handler)
{
    rt_->messageHandler = std::move(handler);
}

template <typename Body>
bool Engine::run(Body&& body)
{
    error_ = {};
    const bool outermost = running_ == 0;
    if (outermost) {
        rt_->startRun(timeoutMs_);
        rt_->globalFrame.resumeNext = false;
        rt_->frame = &rt_->globalFrame;
    }
    ++running_;
    // A run nested in another (through a host call) leaves the outer one on its own line.
    struct Leave {
        Engine& engine;
        int line;
        ~Leave()
        {
            engine.rt_->line = line;
            --engine.running_;
        }
    } leave{*this, rt_->line};
    const MemoryScope memory(rt_->memory());
    try {
        // A run that a host call started inside another (one that re-enters the engine) counts.
        rt_->checkStack();
        body();
    } catch (const ScriptError& e) {
        error_ = e;
    } catch (const RuntimeError& e) {
        error_ = ScriptError{e.number, e.description, rt_->line, false};
    } catch (const ScriptAbort& abort) {
        error_ = abort.error;
        if (!outermost)
            throw;
    } catch (const std::bad_alloc&) {
        error_ = ScriptError{ErrOutOfMemory, standardDescription(ErrOutOfMemory), rt_->line, false};
    }
    // What the run's procedures and temporary values held is free now.
    if (outermost)
        giveBackWhatWasFreed(*rt_->memory());
    return error_.number == 0;
}

bool Engine::addCode(std::string_view code, int firstLine)
{
    return run([&] {
        auto chunk = compileCode(*rt_, code, firstLine);
        Chunk* c = chunk.get();
        chunks_.push_back(std::move(chunk));
        c->globals.exec(*rt_);
    });
}

bool Engine::eval(std::string_view expression, Value* result)
{
    return run([&] {
        rt_->line = 0;
        const ExprPtr e = compileExpression(*rt_, expression);
        Value v = e->eval(*rt_);
        if (result)
            *result = std::move(v);
    });
}

}  // namespace tabrin::vbscript
