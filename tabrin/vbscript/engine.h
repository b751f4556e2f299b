// The VBScript engine: code added once, expressions evaluated against the global state it keeps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tabrin/vbscript/host_object.h"
#include "tabrin/vbscript/script_error.h"
#include "tabrin/vbscript/value.h"

namespace tabrin::vbscript {

class Runtime;
struct Chunk;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Longest run of one AddCode or Eval, in milliseconds; 0 or less: no limit.
    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    int timeout() const { return timeoutMs_; }
    // Most bytes the strings and arrays of this engine's scripts may hold together.
    void setMemoryLimit(std::size_t bytes);
    // Milliseconds left before the running script is stopped (a host's Sleep stays within them).
    int remainingMs() const;

    // Makes an object reachable by name; with addMembers its members are names of their own too.
    void addObject(const std::string& name, HostObject* object, bool addMembers);
    // Where MsgBox sends its text.
    void setMessageHandler(std::function<void(const std::string&)> handler);

    // Compiles the code, keeps its procedures and runs its global statements. Lines are numbered
    // from firstLine in errors. False on an error (lastError()).
    bool addCode(std::string_view code, int firstLine = 1);
    // Evaluates one expression in the global scope.
    bool eval(std::string_view expression, Value* result = nullptr);

    const ScriptError& lastError() const { return error_; }

private:
    template <typename Body>
    bool run(Body&& body);

    std::unique_ptr<Runtime> rt_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    ScriptError error_;
    int timeoutMs_ = 10000;
    int running_ = 0;
};

}  // namespace tabrin::vbscript
