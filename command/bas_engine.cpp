// The engine record, its settings and the prototype tables of host routines,
// constants and user types.
#include <new>

#include "bas_int.h"

// Returns null rather than throwing when allocation fails. When error is given, it receives 0 on
// success or BAS_ERR_MEMORY on failure.
BasEngine *BAS_CreateEngine(int *error)
{
    auto *engine = new (std::nothrow) BasEngine;
    if (error)
        *error = engine ? 0 : BAS_ERR_MEMORY;
    return engine;
}

void BAS_DestroyEngine(BasEngine *engine)
{
    delete engine;
}

void BAS_SetHooks(BasEngine *engine, const BasHooks *hooks)
{
    if (engine)
        engine->hooks = hooks ? *hooks : BasHooks{};
}

void BAS_SetUserValue(BasEngine *engine, void *user)
{
    if (engine)
        engine->user = user;
}

void *BAS_GetUserValue(const BasEngine *engine)
{
    return engine ? engine->user : nullptr;
}

int BAS_SetStringSpace(BasEngine *engine, long bytes)
{
    // Zero or negative sizes are rejected with 0, and the previous setting is kept.
    if (!engine || bytes <= 0)
        return 0;
    engine->stringSpace = bytes;
    return 1;
}

void BAS_SetWindow(BasEngine *engine, void *window)
{
    if (engine)
        engine->window = window;
}

void *BAS_GetWindow(const BasEngine *engine)
{
    return engine ? engine->window : nullptr;
}

// ---- prototype tables ---------------------------------------------------------

BasProtoTable *BAS_NewProtoTable()
{
    return new (std::nothrow) BasProtoTable;
}

void BAS_FreeProtoTable(BasProtoTable *table)
{
    delete table;
}

static int add_proto(BasProtoTable *table, const char *name, int id, bool isFunction,
                     int resultType, int least, int most, const int *types)
{
    // A table is frozen once BAS_FinishProtoTable has run. An empty name, a negative least or a
    // most below least is refused.
    if (!table || table->finished || !name || !name[0] || least < 0 || most < least)
        return 0;
    try {
        auto p = std::make_unique<BasProto>();
        p->name = name;
        p->id = id;
        p->isFunction = isFunction;
        p->resultType = resultType;
        p->least = least;
        p->most = most;
        // Exactly most entries are read from types, so the caller's array must hold at least that
        // many. For example, least 1 and most 3 copies three types. A null types pointer leaves
        // the list empty.
        if (types)
            p->types.assign(types, types + most);
        table->protos.push_back(std::move(p));
        return 1;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// The unnamed int parameter is ignored.
int BAS_AddFunction(BasProtoTable *table, int, const char *name, int id, int resultType,
                    int least, int most, const int *types)
{
    return add_proto(table, name, id, true, resultType, least, most, types);
}

int BAS_AddSub(BasProtoTable *table, int, const char *name, int id, int least, int most,
               const int *types)
{
    return add_proto(table, name, id, false, BAS_EMPTY, least, most, types);
}

int BAS_AddConstant(BasProtoTable *table, const char *name, int32_t value)
{
    if (!table || table->finished || !name || !name[0])
        return 0;
    // Duplicate names are accepted here. At registration, a later constant with the same
    // lowercased name overwrites the earlier one.
    table->constants.emplace_back(name, value);
    return 1;
}

int BAS_AddUserType(BasProtoTable *table, const char *name)
{
    if (!table || table->finished || !name || !name[0])
        return 0;
    auto t = std::make_unique<BasUserType>();
    t->name = name;
    table->userTypes.push_back(std::move(t));
    return 1;
}

int BAS_AddUserField(BasProtoTable *table, const char *name, int type)
{
    // Fields attach to the most recently added user type, so BAS_AddUserType must be called first.
    // A field may be neither a user type nor an array.
    if (!table || table->finished || table->userTypes.empty() || !name || !name[0] ||
        type == BAS_USER || (type & BAS_ARRAY))
        return 0;
    BasUserType &t = *table->userTypes.back();
    t.fieldNames.push_back(bas_lower(name));
    t.fieldTypes.push_back(type);
    return 1;
}

int BAS_FinishProtoTable(BasProtoTable *table)
{
    if (!table || table->finished)
        return 0;
    table->finished = true;
    return 1;
}

int BAS_RegisterProtoTable(BasEngine *engine, const char *name, BasProtoTable *table,
                           BasDispatcher dispatcher)
{
    // The table belongs to this call from the start. On any early return it is deleted, so the
    // caller must never touch or free it afterwards.
    std::unique_ptr<BasProtoTable> owned(table);
    // Here 1 means failure and 0 means success, the reverse of the other functions in this file.
    if (!engine || !table || !table->finished || !dispatcher)
        return 1;
    try {
        table->name = name ? name : "";
        for (auto &p : table->protos) {
            p->dispatcher = dispatcher;
            // Several prototypes may share one lowercased name, and each is appended to that key's
            // list.
            engine->protoByKey[bas_lower(p->name)].push_back(p.get());
        }
        for (auto &c : table->constants) {
            BasValue v;
            // Values within the 16-bit range become BAS_INTEGER, others BAS_LONG. For example,
            // -32768 is BAS_INTEGER and 40000 is BAS_LONG.
            v.type = c.second >= -32768 && c.second <= 32767 ? BAS_INTEGER : BAS_LONG;
            v.num = c.second;
            engine->constants[bas_lower(c.first)] = v;
        }
        for (auto &t : table->userTypes)
            engine->userTypes[bas_lower(t->name)] = t.get();
        // The engine keeps the table, which holds the prototypes and user types that the maps
        // point into.
        engine->tables.push_back(std::move(owned));
        return 0;
    } catch (const std::bad_alloc &) {
        return 1;
    }
}
