// The interpreter's state shared by the compiled tree: globals, procedures, frames, Err and the time-out.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tabrin/vbscript/host_object.h"
#include "tabrin/vbscript/script_error.h"
#include "tabrin/vbscript/value.h"

namespace tabrin::vbscript {

class Runtime;

enum class Flow { Normal, ExitFor, ExitDo, ExitProc };

// The indices of an element, all evaluated before the array is looked into: their code may replace
// or resize it. More indices than an array can have are evaluated too and fail when looked up.
struct Indices {
    std::array<std::int32_t, MaxArrayDimensions> at{};
    std::size_t count = 0;
};

// An element of the array a variable holds, its indices evaluated once: a(i) has one list, a(i)(j)
// two. A ByRef argument finds it again after the call to write its value back.
struct ElementPlace {
    Value* holder = nullptr;  // nullptr: the array is no variable's, a temporary
    std::vector<Indices> path;

    // The element as it is now, its arrays made the variable's own to be written; nullptr when the
    // variable no longer holds an array with that element.
    Value* find(Runtime& rt) const;
};

// A node of the compiled tree.
class Node {
public:
    virtual ~Node() = default;

private:
    friend struct NodeDeleter;
    Node* nextToFree_ = nullptr;  // while it waits to be freed
};

// Frees a tree one node after another instead of by recursion, so that a tree as deep as the
// parser allows is freed on any stack. Takes over from the default deleter of a node's own type.
struct NodeDeleter {
    NodeDeleter() = default;
    template <typename T>
    NodeDeleter(std::default_delete<T>) noexcept
    {
    }
    void operator()(Node* node) const noexcept;
};

class Expr : public Node {
public:
    virtual Value eval(Runtime& rt) const = 0;
    // The variable itself, for ByRef arguments and loop counters; nullptr when it is no variable.
    virtual Value* address(Runtime&) const { return nullptr; }
    // The storage an assignment writes (a variable or an array element).
    virtual Value* target(Runtime& rt) const;
    // The value; for an element of an array a variable holds, also where it lies (place.holder stays
    // nullptr otherwise), with its indices evaluated once.
    virtual Value evalElement(Runtime& rt, ElementPlace&) const { return eval(rt); }
    virtual bool isLiteral() const { return false; }
    int line = 0;
    // Levels of the tree from this node down: how deep evaluating it recurses.
    int depth = 1;
};

class Stmt : public Node {
public:
    virtual Flow exec(Runtime& rt) const = 0;
    int line = 0;
};

using ExprPtr = std::unique_ptr<Expr, NodeDeleter>;
using StmtPtr = std::unique_ptr<Stmt, NodeDeleter>;

class Block {
public:
    Flow exec(Runtime& rt) const;
    std::vector<StmtPtr> statements;
};

struct Procedure {
    std::string name;
    bool isFunction = false;
    std::vector<bool> byRef;  // one per parameter
    int slotCount = 0;        // parameters, the return value, then locals
    std::unordered_map<std::string, int> locals;          // declared: parameters, Dim, Const-free
    std::unordered_map<std::string, int> implicitLocals;  // used undeclared: a local unless a global exists
    // Implicit locals that a ReDim names: the script's variable when one exists, else a local that
    // Option Explicit allows, as ReDim declares it.
    std::unordered_set<std::string> redimmed;
    std::unordered_map<std::string, Value> constants;
    Block body;
    int line = 0;

    int returnSlot() const { return static_cast<int>(byRef.size()); }
    int addSlot() { return slotCount++; }
};

struct ProcHolder {
    Procedure* proc = nullptr;  // the latest definition of the name
};

struct Frame {
    Value* locals = nullptr;
    Value** refs = nullptr;
    const Procedure* proc = nullptr;
    bool resumeNext = false;
};

// The Err object.
class ErrObject : public HostObject {
public:
    int findMember(std::string_view lowerName) const override;
    Value invoke(int member, std::span<const Value> args) override;
    void set(const RuntimeError& error);
    void clear();

    int number = 0;
    std::string description;
    std::string source;
    std::string helpFile;
    std::int32_t helpContext = 0;
};

// Frame storage that never moves once handed out: chunks that grow as calls nest deeper, so an
// engine that makes few calls holds little.
template <typename T>
class FrameStack {
public:
    static constexpr std::size_t Capacity = 1 << 16;

    T* push(std::size_t n)
    {
        if (used_ + n > Capacity)
            raise(ErrOutOfStack);
        marks_.push_back({chunk_, top_});
        if (chunks_.empty() || top_ + n > chunks_[chunk_].size) {
            const std::size_t next = chunks_.empty() ? 0 : chunk_ + 1;
            if (next == chunks_.size() || chunks_[next].size < n) {
                const std::size_t size = std::max<std::size_t>(n, chunks_.empty() ? 256 : chunks_.back().size * 2);
                Chunk c{std::make_unique<T[]>(size), size};
                if (next == chunks_.size())
                    chunks_.push_back(std::move(c));
                else
                    chunks_[next] = std::move(c);
            }
            chunk_ = next;
            top_ = 0;
        }
        T* base = chunks_[chunk_].data.get() + top_;
        top_ += n;
        used_ += n;
        return base;
    }

    void pop(std::size_t n)
    {
        if constexpr (std::is_same_v<T, Value>) {
            T* base = chunks_[chunk_].data.get() + top_ - n;
            for (std::size_t i = 0; i < n; ++i)
                base[i].clear();
        }
        used_ -= n;
        chunk_ = marks_.back().chunk;
        top_ = marks_.back().top;
        marks_.pop_back();
    }

private:
    struct Chunk {
        std::unique_ptr<T[]> data;
        std::size_t size;
    };
    struct Mark {
        std::size_t chunk, top;
    };
    std::vector<Chunk> chunks_;
    std::vector<Mark> marks_;
    std::size_t chunk_ = 0, top_ = 0, used_ = 0;
};

class Runtime {
public:
    // Bytes of a string, or elements of an array times four, that count as one unit of work.
    static constexpr std::size_t BytesPerUnit = 64;

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Value* global(const std::string& lowerName);  // nullptr when not declared
    Value* declareGlobal(const std::string& lowerName);
    ProcHolder* procedure(const std::string& lowerName);  // nullptr when none
    ProcHolder* defineProcedure(const std::string& lowerName, Procedure* proc);
    int hostMember(const std::string& lowerName, HostObject** object) const;
    const Value* constant(const std::string& lowerName) const;

    // One unit of work: a statement, a loop pass, a call. The clock is looked at once per
    // UnitsPerClockCheck units, so a run cannot go on long between looks whatever it does.
    void tick()
    {
        if (--budget_ <= 0)
            checkDeadline();
    }
    void work(std::size_t units)
    {
        budget_ -= static_cast<std::int64_t>(std::min<std::size_t>(units, 1u << 30));
        if (budget_ <= 0)
            checkDeadline();
    }
    // The work of reading or making a value: its text or its elements.
    void workOn(const Value& v)
    {
        if (v.isString())
            work(v.str().size() / BytesPerUnit);
        else if (v.isArray())
            work(v.arr()->items.size() * sizeof(Value) / BytesPerUnit);
    }
    void checkDeadline();
    // The outermost run of this engine begins.
    void startRun(int timeoutMs);
    int remainingMs() const;

    // Frame values live on one stack so that a call allocates nothing.
    Value* pushSlots(int count) { return slots_.push(static_cast<std::size_t>(count)); }
    Value** pushRefs(int count) { return refs_.push(static_cast<std::size_t>(count)); }
    void popSlots(int count) { slots_.pop(static_cast<std::size_t>(count)); }
    void popRefs(int count) { refs_.pop(static_cast<std::size_t>(count)); }
    // Whether the runs on this thread have used the stack down to the room kept below them.
    bool stackShort() const { return static_cast<const char*>(__builtin_frame_address(0)) < stackLimit_; }
    // Out of stack space when they have. Whatever recurses checks on each level: calls, nested runs,
    // blocks, expression operands and the parser's nesting.
    void checkStack() const
    {
        if (stackShort())
            raise(ErrOutOfStack);
    }
    void enterCall();
    void leaveCall() { --depth_; }

    Frame* frame = nullptr;
    Frame globalFrame;
    int line = 0;
    bool optionExplicit = false;
    ErrObject err;
    std::unordered_map<std::string, Value> constants;
    std::vector<HostObject*> memberObjects;  // objects added with their members visible by name
    std::function<void(const std::string&)> messageHandler;
    std::uint32_t rndState = 0x50000;  // Rnd's 24-bit generator state
    std::array<Value, 256> characters;  // Chr's one-character strings, made once

private:
    std::deque<Value> globals_;
    std::unordered_map<std::string, Value*> globalByName_;
    std::unordered_map<std::string, std::unique_ptr<ProcHolder>> procs_;

public:
    // What this engine's strings and arrays hold, with its cap.
    MemoryAccount* memory() const { return memory_; }

private:
    MemoryAccount* memory_;
    const char* stackLimit_ = nullptr;  // nullptr until the first run
    FrameStack<Value> slots_;
    FrameStack<Value*> refs_;
    int depth_ = 0;
    std::int64_t budget_ = 0;
    bool timed_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace tabrin::vbscript
