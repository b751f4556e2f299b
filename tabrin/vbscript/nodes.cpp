// The compiled tree's evaluation.
#include "tabrin/vbscript/nodes.h"

#include <array>
#include <optional>

namespace tabrin::vbscript {

namespace {

constexpr std::size_t InlineArgs = 8;

// Evaluated arguments, without a heap allocation for the usual few.
class ArgValues {
public:
    ArgValues(Runtime& rt, const std::vector<ExprPtr>& args) : count_(args.size())
    {
        rt.checkStack();
        if (count_ > InlineArgs)
            heap_.resize(count_);
        Value* out = data();
        for (std::size_t i = 0; i < count_; ++i)
            out[i] = args[i]->eval(rt);
    }
    std::span<const Value> span() const { return {count_ > InlineArgs ? heap_.data() : inline_, count_}; }

private:
    Value* data() { return count_ > InlineArgs ? heap_.data() : inline_; }
    std::size_t count_;
    Value inline_[InlineArgs];
    std::vector<Value> heap_;
};

Indices evalIndices(Runtime& rt, const std::vector<ExprPtr>& args)
{
    rt.checkStack();
    Indices r;
    r.count = args.size();
    for (std::size_t d = 0; d < args.size(); ++d) {
        const std::int32_t i = args[d]->eval(rt).toLong();
        if (d < r.at.size())
            r.at[d] = i;
    }
    return r;
}

// Where the element lies in the array's storage; none when the array has no such element. An array
// without dimensions ("Dim a()") has none, whatever the indices.
std::optional<std::size_t> findOffset(const ArrRep& array, const Indices& indices)
{
    if (indices.count == 0 || indices.count != array.upper.size())
        return std::nullopt;
    std::size_t offset = 0, stride = 1;
    for (std::size_t d = 0; d < indices.count; ++d) {
        const std::int32_t i = indices.at[d];
        if (i < 0 || i > array.upper[d])
            return std::nullopt;
        offset += static_cast<std::size_t>(i) * stride;
        stride *= static_cast<std::size_t>(array.upper[d]) + 1;
    }
    if (offset >= array.items.size())
        return std::nullopt;
    return offset;
}

std::size_t elementOffset(const ArrRep& array, const Indices& indices)
{
    const std::optional<std::size_t> offset = findOffset(array, indices);
    if (!offset)
        raise(ErrSubscript);
    return *offset;
}

const Value& elementAt(const Value& holder, const Indices& indices)
{
    if (!holder.isArray())
        raise(ErrTypeMismatch);
    return holder.arr()->items[elementOffset(*holder.arr(), indices)];
}

// The element at a known offset, to write: the array becomes the variable's own first (copy on write).
Value& writableItem(Value& holder, Runtime& rt, std::size_t offset)
{
    if (holder.arr()->refs > 1)
        rt.workOn(holder);  // the copy on write
    return holder.uniqueArray()->items[offset];
}

// The element to write.
Value& element(Value& holder, Runtime& rt, const Indices& indices)
{
    if (!holder.isArray())
        raise(ErrTypeMismatch);
    return writableItem(holder, rt, elementOffset(*holder.arr(), indices));
}

struct CallGuard {
    Runtime& rt;
    Frame* saved;
    int slots = -1;  // -1 until pushed
    int refs = -1;
    ~CallGuard()
    {
        rt.frame = saved;
        if (refs >= 0)
            rt.popRefs(refs);
        if (slots >= 0)
            rt.popSlots(slots);
        rt.leaveCall();
    }
};

}  // namespace

Value* ElementPlace::find(Runtime& rt) const
{
    Value* v = holder;
    for (const Indices& at : path) {
        if (!v || !v->isArray())
            return nullptr;
        const std::optional<std::size_t> offset = findOffset(*v->arr(), at);
        if (!offset)
            return nullptr;
        v = &writableItem(*v, rt, *offset);
    }
    return v;
}

Value callProcedure(Runtime& rt, const Procedure& proc, const std::vector<ExprPtr>& args)
{
    const int count = static_cast<int>(proc.byRef.size());
    if (static_cast<int>(args.size()) != count)
        raise(ErrWrongArguments);
    rt.enterCall();
    CallGuard guard{rt, rt.frame};
    Value* locals = rt.pushSlots(proc.slotCount);
    guard.slots = proc.slotCount;
    Value** refs = rt.pushRefs(count);
    guard.refs = count;
    // Array elements passed ByRef: copied in, and written back after the call to the element their
    // indices named when the call was made.
    std::vector<std::pair<int, ElementPlace>> elements;
    for (int i = 0; i < count; ++i) {
        const Expr& arg = *args[static_cast<std::size_t>(i)];
        if (proc.byRef[static_cast<std::size_t>(i)]) {
            if (Value* variable = arg.address(rt)) {
                refs[i] = variable;
                continue;
            }
            ElementPlace place;
            locals[i] = arg.evalElement(rt, place);
            if (place.holder)
                elements.emplace_back(i, std::move(place));
        } else {
            locals[i] = arg.eval(rt);
        }
        refs[i] = &locals[i];
    }
    Frame frame{locals, refs, &proc, false};
    // An error the calling statement raises after the call is on the caller's line; one that ends
    // the call keeps the line inside the procedure.
    const int callerLine = rt.line;
    rt.frame = &frame;
    proc.body.exec(rt);
    rt.frame = guard.saved;
    rt.line = callerLine;
    Value result = std::move(locals[proc.returnSlot()]);
    for (auto& [i, place] : elements) {
        if (Value* v = place.find(rt))
            *v = std::move(locals[i]);
    }
    return result;
}

Value callHost(Runtime& rt, HostObject* object, int member, const std::vector<ExprPtr>& args)
{
    ArgValues values(rt, args);
    for (const Value& v : values.span())
        rt.workOn(v);
    return object->invoke(member, values.span());
}

void NameRef::resolve(Runtime& rt) const
{
    Binding b;
    if (owner) {
        if (auto it = owner->locals.find(name); it != owner->locals.end()) {
            b.kind = Binding::Local;
            b.slot = it->second;
        } else if (auto c = owner->constants.find(name); c != owner->constants.end()) {
            b.kind = Binding::Const;
            b.constant = c->second;
        }
    }
    if (b.kind == Binding::None) {
        if (Value* g = rt.global(name)) {
            b.kind = Binding::Global;
            b.global = g;
        } else if (ProcHolder* p = rt.procedure(name)) {
            b.kind = Binding::Proc;
            b.proc = p;
        } else if ((b.slot = rt.hostMember(name, &b.object)) >= 0) {
            b.kind = Binding::Host;
        } else if (const Value* c = rt.constant(name)) {
            b.kind = Binding::Const;
            b.constant = *c;
        } else if (rt.optionExplicit && !(owner && owner->redimmed.count(name))) {
            raise(ErrUndefinedVariable, standardDescription(ErrUndefinedVariable) + ": '" + spelt + "'");
        } else if (owner) {
            b.kind = Binding::Local;
            b.slot = owner->implicitLocals.at(name);
        } else {
            b.kind = Binding::Global;
            b.global = rt.declareGlobal(name);
        }
    }
    binding_ = std::move(b);
}

Value NameRef::eval(Runtime& rt) const
{
    const Binding& b = bind(rt);
    switch (b.kind) {
    case Binding::Local:
    case Binding::Global: {
        if (!hasArgs)
            return *storage(rt);
        const Indices indices = evalIndices(rt, args);
        return elementAt(*storage(rt), indices);
    }
    case Binding::Proc: return callProcedure(rt, *b.proc->proc, args);
    case Binding::Host: return callHost(rt, b.object, b.slot, args);
    case Binding::Const:
        if (hasArgs)
            raise(ErrTypeMismatch, "Type mismatch: '" + spelt + "'");
        return b.constant;
    case Binding::None: break;
    }
    raise(ErrTypeMismatch);
}

Value NameRef::evalElement(Runtime& rt, ElementPlace& place) const
{
    Value* holder = hasArgs ? storage(rt) : nullptr;
    if (!holder)
        return eval(rt);
    Indices indices = evalIndices(rt, args);
    Value v = elementAt(*holder, indices);
    place.holder = holder;
    place.path.assign(1, indices);
    return v;
}

Value* NameRef::storage(Runtime& rt) const
{
    const Binding& b = bind(rt);
    if (b.kind == Binding::Local)
        return &rt.frame->locals[b.slot];
    if (b.kind == Binding::Global)
        return b.global;
    return nullptr;
}

Value* NameRef::address(Runtime& rt) const
{
    return hasArgs ? nullptr : storage(rt);
}

Value* NameRef::variable(Runtime& rt) const
{
    Value* holder = storage(rt);
    if (!holder)
        raise(ErrIllegalAssignment, standardDescription(ErrIllegalAssignment) + ": '" + spelt + "'");
    return holder;
}

Value* NameRef::target(Runtime& rt) const
{
    Value* holder = variable(rt);
    if (!hasArgs)
        return holder;
    const Indices indices = evalIndices(rt, args);
    return &element(*holder, rt, indices);
}

Value IndexExpr::eval(Runtime& rt) const
{
    rt.checkStack();
    const Value array = base->eval(rt);
    const Indices indices = evalIndices(rt, args);
    return elementAt(array, indices);
}

namespace {

// The arrays of a(i)(j) from the outermost in: the innermost expression that is no element (the
// variable or whatever makes the array) and the element steps after it.
struct IndexChain {
    std::vector<const IndexExpr*> steps;  // innermost first
    const Expr* root;
    const NameRef* name;  // the root when it is a name, whose own arguments are the first indices

    explicit IndexChain(const IndexExpr* outer) : steps{outer}
    {
        while (const auto* inner = dynamic_cast<const IndexExpr*>(steps.back()->base.get()))
            steps.push_back(inner);
        root = steps.back()->base.get();
        name = dynamic_cast<const NameRef*>(root);
    }

    // Every index, in the order written, before any array is looked into, so no script code runs
    // between finding an element and using it.
    std::vector<Indices> indices(Runtime& rt) const
    {
        std::vector<Indices> r;
        r.reserve(steps.size() + 1);
        if (name && name->hasArgs)
            r.push_back(evalIndices(rt, name->args));
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            r.push_back(evalIndices(rt, (*it)->args));
        return r;
    }
};

}  // namespace

Value* IndexExpr::target(Runtime& rt) const
{
    const IndexChain chain(this);
    Value* holder = chain.name ? chain.name->variable(rt) : chain.root->target(rt);
    for (const Indices& at : chain.indices(rt))
        holder = &element(*holder, rt, at);
    return holder;
}

Value IndexExpr::evalElement(Runtime& rt, ElementPlace& place) const
{
    const IndexChain chain(this);
    Value* holder = chain.name ? chain.name->storage(rt) : chain.root->address(rt);
    // An element of what a function or a host member gave is a temporary: nothing to write back.
    if (!holder)
        return eval(rt);
    std::vector<Indices> indices = chain.indices(rt);
    const Value* v = holder;
    for (const Indices& at : indices)
        v = &elementAt(*v, at);
    Value result = *v;
    place.holder = holder;
    place.path = std::move(indices);
    return result;
}

Value CallExpr::eval(Runtime& rt) const
{
    return callProcedure(rt, *proc->proc, args);
}

Value MemberExpr::eval(Runtime& rt) const
{
    rt.checkStack();
    const Value o = object->eval(rt);
    if (!o.isObject() || !o.obj())
        raise(ErrObjectRequired);
    if (o.obj() != cachedObject_) {
        const int id = o.obj()->findMember(member);
        if (id < 0)
            raise(ErrNoSuchMember, standardDescription(ErrNoSuchMember) + ": '" + member + "'");
        cachedObject_ = o.obj();
        cachedMember_ = id;
    }
    return callHost(rt, cachedObject_, cachedMember_, args);
}

Value BuiltinExpr::eval(Runtime& rt) const
{
    ArgValues values(rt, args);
    // Work in proportion to the text and arrays a function reads and makes.
    for (const Value& v : values.span())
        rt.workOn(v);
    Value result = fn(rt, values.span());
    rt.workOn(result);
    return result;
}

Value WrongArgumentCount::eval(Runtime&) const
{
    raise(ErrWrongArguments, standardDescription(ErrWrongArguments) + ": '" + name + "'");
}

namespace {

Value binaryOp(BinOp op, const Value& a, const Value& b)
{
    switch (op) {
    case BinOp::Add: return add(a, b);
    case BinOp::Sub: return subtract(a, b);
    case BinOp::Mul: return multiply(a, b);
    case BinOp::Div: return divide(a, b);
    case BinOp::IntDiv: return integerDivide(a, b);
    case BinOp::Mod: return modulo(a, b);
    case BinOp::Pow: return power(a, b);
    case BinOp::Concat: return concat(a, b);
    case BinOp::And: return logical(Logic::And, a, b);
    case BinOp::Or: return logical(Logic::Or, a, b);
    case BinOp::Xor: return logical(Logic::Xor, a, b);
    case BinOp::Eqv: return logical(Logic::Eqv, a, b);
    case BinOp::Imp: return logical(Logic::Imp, a, b);
    }
    return {};
}

// Whole-number operands take a path of their own; everything else the general rules.
template <BinOp Op>
Value applyOp(const Value& a, const Value& b)
{
    if (a.isWholeNumber() && b.isWholeNumber()) {
        const bool integer = a.isIntegerLike() && b.isIntegerLike();
        const std::int64_t x = a.rawInt(), y = b.rawInt();
        if constexpr (Op == BinOp::Add)
            return wholeNumberResult(a, b, x + y);
        if constexpr (Op == BinOp::Sub)
            return wholeNumberResult(a, b, x - y);
        if constexpr (Op == BinOp::Mul)
            return wholeNumberResult(a, b, x * y);
        if constexpr (Op == BinOp::Mod) {
            if (y > 0 && !(a.type() == Type::Byte && b.type() == Type::Byte)) {
                const auto r = static_cast<std::int32_t>(x % y);
                return integer ? Value::integer(r) : Value::longValue(r);
            }
        }
    }
    return binaryOp(Op, a, b);
}

template <BinOp Op>
class OpExpr : public BinaryExpr {
public:
    using BinaryExpr::BinaryExpr;
    Value eval(Runtime& rt) const override
    {
        rt.checkStack();
        const Value a = left->eval(rt);
        const Value b = right->eval(rt);
        return applyOp<Op>(a, b);
    }
};

template <BinOp Op>
class OpConstExpr : public BinaryExpr {
public:
    OpConstExpr(BinOp o, ExprPtr l, ExprPtr r)
        : BinaryExpr(o, std::move(l), std::move(r)), constant_(static_cast<const Literal&>(*right).value)
    {
    }
    Value eval(Runtime& rt) const override
    {
        rt.checkStack();
        const Value a = left->eval(rt);
        return applyOp<Op>(a, constant_);
    }

private:
    Value constant_;
};

template <BinOp Op>
ExprPtr make(std::unique_ptr<BinaryExpr> e)
{
    ExprPtr r;
    if (dynamic_cast<const Literal*>(e->right.get()))
        r = std::make_unique<OpConstExpr<Op>>(Op, std::move(e->left), std::move(e->right));
    else
        r = std::make_unique<OpExpr<Op>>(Op, std::move(e->left), std::move(e->right));
    r->line = e->line;
    r->depth = e->depth;
    return r;
}

}  // namespace

ExprPtr specializeBinary(std::unique_ptr<BinaryExpr> e)
{
    switch (e->op) {
    case BinOp::Add: return make<BinOp::Add>(std::move(e));
    case BinOp::Sub: return make<BinOp::Sub>(std::move(e));
    case BinOp::Mul: return make<BinOp::Mul>(std::move(e));
    case BinOp::Mod: return make<BinOp::Mod>(std::move(e));
    default: return e;
    }
}

Value BinaryExpr::eval(Runtime& rt) const
{
    rt.checkStack();
    const Value a = left->eval(rt);
    const Value b = right->eval(rt);
    Value r = binaryOp(op, a, b);
    if (op == BinOp::Concat)
        rt.workOn(r);
    return r;
}

Value CompareExpr::eval(Runtime& rt) const
{
    rt.checkStack();
    const Value a = left->eval(rt);
    const Value b = right->eval(rt);
    if (a.isWholeNumber() && b.isWholeNumber()) {
        const std::int32_t x = a.rawInt(), y = b.rawInt();
        switch (op) {
        case Compare::Eq: return Value::boolean(x == y);
        case Compare::Ne: return Value::boolean(x != y);
        case Compare::Lt: return Value::boolean(x < y);
        case Compare::Le: return Value::boolean(x <= y);
        case Compare::Gt: return Value::boolean(x > y);
        case Compare::Ge: return Value::boolean(x >= y);
        }
    }
    if (a.isString() && b.isString())
        rt.work(std::min(a.str().size(), b.str().size()) / Runtime::BytesPerUnit);
    return compare(op, a, b, leftLiteral, rightLiteral);
}

Value UnaryExpr::eval(Runtime& rt) const
{
    rt.checkStack();
    const Value v = operand->eval(rt);
    return notOp ? logicalNot(v) : negate(v);
}

Flow ExprStmt::exec(Runtime& rt) const
{
    expr->eval(rt);
    return Flow::Normal;
}

Flow AssignStmt::exec(Runtime& rt) const
{
    Value v = value->eval(rt);
    if (set || v.isObject()) {
        if (set && !v.isObject())
            raise(ErrObjectRequired);
        if (!set && v.obj())
            raise(ErrWrongArguments);
    }
    *target->target(rt) = std::move(v);
    return Flow::Normal;
}

namespace {

// A failed append leaves the text as it was, and gives back the room it grew by, which was never
// charged.
void dropGrowth(std::string& text, std::size_t size)
{
    text.resize(size);
    text.shrink_to_fit();
}

void appendTo(Value* t, std::span<const Value> values)
{
    std::string* text = t->uniqueString();
    if (!text) {
        Value joined = *t;
        for (const Value& v : values)
            joined = concat(joined, v);
        *t = std::move(joined);
        return;
    }
    const std::size_t before = text->size();
    for (const Value& v : values) {
        if (v.isString())
            text->append(v.str());
        else if (!v.isNull())
            text->append(v.toString());
        if (text->size() > MaxStringLength) {
            dropGrowth(*text, before);
            raise(ErrOutOfMemory);
        }
    }
    try {
        t->chargeGrowth();
    } catch (...) {
        dropGrowth(*text, before);
        throw;
    }
}

}  // namespace

Flow AppendStmt::exec(Runtime& rt) const
{
    // Every part is read before the variable changes: a part may be the variable itself.
    if (parts.size() == 1) {
        const Value v = parts[0]->eval(rt);
        rt.workOn(v);
        appendTo(target->target(rt), {&v, 1});
    } else {
        const ArgValues values(rt, parts);
        for (const Value& v : values.span())
            rt.workOn(v);
        appendTo(target->target(rt), values.span());
    }
    return Flow::Normal;
}

Flow IfStmt::exec(Runtime& rt) const
{
    for (const Branch& b : branches) {
        // An ElseIf's condition is tested with the current line still on the If.
        rt.line = b.line;
        if (b.condition->eval(rt).toBool())
            return b.body.exec(rt);
    }
    return otherwise.exec(rt);
}

Flow SelectStmt::exec(Runtime& rt) const
{
    const Value v = test->eval(rt);
    const bool literal = test->isLiteral();
    for (const auto& c : cases) {
        // A Case's values are tested with the current line still on the Select Case.
        rt.line = c.line;
        for (const auto& e : c.values) {
            if (compare(Compare::Eq, v, e->eval(rt), literal, e->isLiteral()).toBool())
                return c.body.exec(rt);
        }
    }
    return otherwise.exec(rt);
}

Flow ForStmt::exec(Runtime& rt) const
{
    const Value start = from->eval(rt).toNumeric();
    const Value end = to->eval(rt).toNumeric();
    const Value increment = step ? step->eval(rt).toNumeric() : Value::integer(1);
    if (start.isNull() || end.isNull() || increment.isNull())
        raise(ErrInvalidNull);
    // The counter is a plain variable, whose storage stays put while the loop runs.
    Value* c = counter->target(rt);
    *c = start;
    const bool up = increment.toDouble() >= 0;
    for (;;) {
        if (c->isWholeNumber() && end.isWholeNumber()) {
            if (up ? c->rawInt() > end.rawInt() : c->rawInt() < end.rawInt())
                break;
        } else {
            const double x = c->toNumeric().toDouble(), e = end.toDouble();
            if (up ? x > e : x < e)
                break;
        }
        const Flow flow = body.exec(rt);
        if (flow == Flow::ExitFor)
            break;
        if (flow != Flow::Normal)
            return flow;
        rt.tick();
        // The body left the current line on its own last statement; stepping the counter the body
        // may have changed belongs to the For line.
        rt.line = line;
        if (c->isWholeNumber() && increment.isWholeNumber())
            *c = Value::fromInt64(std::int64_t(c->rawInt()) + increment.rawInt(),
                c->isIntegerLike() && increment.isIntegerLike());
        else
            *c = add(*c, increment);
    }
    return Flow::Normal;
}

Flow ForEachStmt::exec(Runtime& rt) const
{
    const Value items = group->eval(rt);
    if (!items.isArray())
        raise(ErrTypeMismatch, "Object not a collection");
    for (const Value& item : items.arr()->items) {
        *element->target(rt) = item;
        const Flow flow = body.exec(rt);
        if (flow == Flow::ExitFor)
            break;
        if (flow != Flow::Normal)
            return flow;
        rt.tick();
    }
    return Flow::Normal;
}

Flow DoStmt::exec(Runtime& rt) const
{
    for (;;) {
        // Each pass after the first comes back from the body's last line: a test reports the line
        // that holds it.
        rt.line = line;
        if (test == PreWhile && !condition->eval(rt).toBool())
            break;
        if (test == PreUntil && condition->eval(rt).toBool())
            break;
        const Flow flow = body.exec(rt);
        if (flow == Flow::ExitDo)
            break;
        if (flow != Flow::Normal)
            return flow;
        rt.tick();
        rt.line = loopLine;
        if (test == PostWhile && !condition->eval(rt).toBool())
            break;
        if (test == PostUntil && condition->eval(rt).toBool())
            break;
    }
    return Flow::Normal;
}

Flow OnErrorStmt::exec(Runtime& rt) const
{
    rt.frame->resumeNext = resumeNext;
    rt.err.clear();
    return Flow::Normal;
}

Flow DimArrayStmt::exec(Runtime& rt) const
{
    for (const auto& [variable, upper] : arrays) {
        Value* v = variable->target(rt);
        if (!v->isArray()) {
            *v = upper.empty() ? Value::emptyArray() : Value::array(upper, true);
            rt.workOn(*v);
        }
    }
    return Flow::Normal;
}

Flow ReDimStmt::exec(Runtime& rt) const
{
    std::vector<std::int32_t> upper;
    upper.reserve(bounds.size());
    for (const auto& b : bounds)
        upper.push_back(b->eval(rt).toLong());
    Value* v = variable->target(rt);
    if (v->isArray() && v->arr()->fixed)
        raise(ErrFixedArray);
    const bool keep = preserve && v->isArray() && !v->arr()->upper.empty();
    if (keep) {
        // Only the last dimension may change; it is the slowest, so the elements kept lead both.
        const ArrRep& old = *v->arr();
        if (old.upper.size() != upper.size()
            || !std::equal(upper.begin(), upper.end() - 1, old.upper.begin()))
            raise(ErrSubscript);
    }
    if (v->resizeOwnArray(upper, keep)) {
        rt.workOn(*v);
        return Flow::Normal;
    }
    if (!v->isArray()) {
        // What the variable held goes before the array takes room; when there is none, it is left
        // Empty.
        arrayElementCount(upper);
        v->clear();
        *v = Value::array(std::move(upper), false);
        rt.workOn(*v);
        return Flow::Normal;
    }
    // A shared array frees nothing when this variable lets go of it; the other holders keep it as it
    // is, and the variable keeps it too when the new one has no room.
    Value fresh = Value::array(upper, false);
    rt.workOn(fresh);
    if (keep) {
        const ArrRep& old = *v->arr();
        ArrRep& target = *fresh.arr();
        const std::size_t kept = std::min(old.items.size(), target.items.size());
        std::copy(old.items.begin(), old.items.begin() + static_cast<std::ptrdiff_t>(kept), target.items.begin());
    }
    *v = std::move(fresh);
    return Flow::Normal;
}

Flow MidStmt::exec(Runtime& rt) const
{
    const Value replacement = value->eval(rt);
    const Value first = start->eval(rt);
    const Value count = length ? length->eval(rt) : Value();
    Value* t = target->target(rt);
    if (t->isNull() || replacement.isNull() || first.isNull() || count.isNull())
        raise(ErrInvalidNull);
    const std::string converted = t->isString() ? std::string() : t->toString();
    const std::string& text = t->isString() ? t->str() : converted;
    rt.work(text.size() / Runtime::BytesPerUnit);
    const std::int32_t from = first.toLong();
    if (from < 1 || static_cast<std::size_t>(from) > text.size())
        raise(ErrInvalidCall);
    const std::string with = replacement.toString();
    std::size_t n = std::min(with.size(), text.size() - static_cast<std::size_t>(from - 1));
    if (length) {
        const std::int32_t limit = count.toLong();
        if (limit < 0)
            raise(ErrInvalidCall);
        n = std::min(n, static_cast<std::size_t>(limit));
    }
    // The length stays, so text the variable holds alone changes in place and needs no room.
    if (std::string* own = t->uniqueString())
        own->replace(static_cast<std::size_t>(from - 1), n, with, 0, n);
    else
        *t = Value::string(std::string(text).replace(static_cast<std::size_t>(from - 1), n, with, 0, n));
    return Flow::Normal;
}

Flow EraseStmt::exec(Runtime& rt) const
{
    Value* v = variable->target(rt);
    if (!v->isArray())
        raise(ErrTypeMismatch);
    if (v->arr()->fixed) {
        if (v->arr()->refs > 1)
            *v = Value::array(v->arr()->upper, true);
        else
            std::fill(v->arr()->items.begin(), v->arr()->items.end(), Value());
    } else if (!v->resizeOwnArray({}, false)) {
        // A dynamic array stays an array, without elements until ReDim gives it some. One that is
        // shared frees nothing here, so it is kept until its empty successor exists.
        *v = Value::emptyArray();
    }
    return Flow::Normal;
}

}  // namespace tabrin::vbscript
