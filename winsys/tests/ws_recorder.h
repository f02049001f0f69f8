// A recording fill of the window-system table, for tests only. While a
// WsRecorder lives, every slot that has an operation logs each call (slot,
// name, arguments as text) and answers the next value queued for its slot
// (message boxes, questions, prompts), else 0. The previous table comes back
// when the recorder ends. Text arguments are logged as their text, other
// pointers as "null" or "ptr", numbers as numbers.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "nc_ws.h"

struct WsCall {
    int                      slot;
    std::string              name;
    std::vector<std::string> args;
};

class WsRecorder {
public:
    WsRecorder();
    ~WsRecorder() { NC_WsTable = saved_; current_ = nullptr; }
    WsRecorder(const WsRecorder &) = delete;
    WsRecorder &operator=(const WsRecorder &) = delete;

    void Answer(int slot, intptr_t value) { answers_[slot].push_back(value); }
    int Count(int slot) const
    {
        int n = 0;
        for (const WsCall &c : calls)
            n += c.slot == slot;
        return n;
    }

    std::vector<WsCall> calls;

    static WsRecorder *current_;

    intptr_t Next(int slot)
    {
        auto it = answers_.find(slot);
        if (it == answers_.end() || it->second.empty())
            return 0;
        intptr_t v = it->second.front();
        it->second.pop_front();
        return v;
    }

private:
    NcWsTable                              saved_;
    std::map<int, std::deque<intptr_t>>    answers_;
};

inline WsRecorder *WsRecorder::current_ = nullptr;

template <typename T> std::string ws_arg_text(T v)
{
    if constexpr (std::is_same_v<T, const char *>)
        return v ? std::string(v) : std::string("null");
    else if constexpr (std::is_pointer_v<T>)
        return v ? "ptr" : "null";
    else if constexpr (std::is_same_v<T, NcRgb>)
        return std::to_string(v.red) + "," + std::to_string(v.green) + "," + std::to_string(v.blue);
    else
        return std::to_string(v);
}

template <int Slot, typename F> struct WsTrampoline;

template <int Slot, typename R, typename... A> struct WsTrampoline<Slot, R (*)(A...)> {
    static R Call(A... a)
    {
        WsRecorder *rec = WsRecorder::current_;
        rec->calls.push_back({Slot, NC_WsSlotName(Slot) ? NC_WsSlotName(Slot) : "",
                              {ws_arg_text(a)...}});
        intptr_t v = rec->Next(Slot);
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_pointer_v<R>)
            return reinterpret_cast<R>(v);
        else
            return static_cast<R>(v);
    }
};

#define WS_FILL_S(slot, field) NC_WsTable.field = &WsTrampoline<slot, decltype(NC_WsTable.field)>::Call;
#define WS_FILL_C WS_FILL_S
#define WS_FILL_F WS_FILL_S
#define WS_FILL_N WS_FILL_S
#define WS_FILL_D WS_FILL_S
#define WS_FILL_R(slot, field)

inline WsRecorder::WsRecorder() : saved_(NC_WsTable)
{
    current_ = this;
    NC_WsTable = NcWsTable{};
#define X(slot, field, Name, kind, Ret, Params, Args) WS_FILL_##kind(slot, field)
    NC_WS_SLOTS(X)
#undef X
}
