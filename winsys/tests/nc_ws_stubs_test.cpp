// Front stubs of the window-system table: empty slots, forwarding, and the
// stubs with rules of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "nc.h"
#include "nc_ws.h"
#include "ws_recorder.h"

namespace {

// Calls a stub with zero/null arguments and answers its result as a word.
template <typename R, typename... A> intptr_t zero_call(R (*stub)(A...))
{
    // A{}... value-initialises every parameter (pointers null, numbers zero, structs zeroed), so
    // one template can call any stub; a void stub is called only for its effect and answers 0 so
    // it fits the same word-sized row.
    if constexpr (std::is_void_v<R>) {
        stub(A{}...);
        return 0;
    } else if constexpr (std::is_pointer_v<R>) {
        // A pointer result is turned into a word so that a null answer compares equal to 0 like
        // the other kinds.
        return reinterpret_cast<intptr_t>(stub(A{}...));
    } else {
        return static_cast<intptr_t>(stub(A{}...));
    }
}

// One row per stub: the slot number is what the recorder files the call under and what its answer
// queue is keyed by.
struct StubCase {
    int                       slot;
    const char               *name;
    bool                      answers;   // the stub has a result
    std::function<intptr_t()> call;
};

// Decided from the function pointer's return type alone, so the macro rows can tell void stubs
// from answering ones without calling them.
template <typename R, typename... A> constexpr bool has_result(R (*)(A...))
{
    return !std::is_void_v<R>;
}

// Only slot kinds S and C become rows; kinds F, N, D and R expand to nothing, so those slots are
// not driven by the table tests.
#define CASE_S(slot, Name) {slot, "NC_Ws" #Name, has_result(&NC_Ws##Name), [] { return zero_call(&NC_Ws##Name); }},
#define CASE_C CASE_S
#define CASE_F(slot, Name)
#define CASE_N(slot, Name)
#define CASE_D(slot, Name)
#define CASE_R(slot, Name)

const std::vector<StubCase> &stub_cases()
{
    // Built once on first use: the X-macro walks NC_WS_SLOTS through the CASE_ macros, then two
    // rows with hand-written arguments are appended.
    static const std::vector<StubCase> cases = {
#define X(slot, field, Name, kind, Ret, Params, Args) CASE_##kind(slot, Name)
        NC_WS_SLOTS(X)
#undef X
        {120, "NC_WsPromptScalar", true,
         [] { return intptr_t(NC_WsPromptScalar(nullptr, nullptr, 0, 0, nullptr, nullptr, 0)); }},
        {140, "NC_WsSetMagnifierScale", true,
         [] { return intptr_t(NC_WsSetMagnifierScale(nullptr, 0)); }},
    };
    return cases;
}

class NcWsStubs : public ::testing::Test {
protected:
    // Defaults are set before the global table is saved and replaced by a value-initialised one,
    // so every slot is null during the case; TearDown puts the saved table back before freeing
    // core state.
    void SetUp() override
    {
        NC_SetDefaultPreferences();
        saved_ = NC_WsTable;
        NC_WsTable = NcWsTable{};
    }
    void TearDown() override
    {
        NC_WsTable = saved_;
        NC_FreeCoreState();
    }
    NcWsTable saved_;
};

TEST_F(NcWsStubs, EmptySlotsAnswerZero)
{
    for (const StubCase &c : stub_cases()) {
        SCOPED_TRACE(c.name);
        // Every other stub answers 0 from an empty slot.
        intptr_t want = c.slot == 136 ? 1 : 0;   // sending command text always succeeds
        EXPECT_EQ(c.call(), want);
    }
    float zoom = 5.0f;
    // Besides answering null, the zoom stub writes 0 through its out pointer; the 5.0 start value
    // shows that the write happened.
    EXPECT_EQ(NC_WsGetZoomFactor(nullptr, &zoom), nullptr);
    EXPECT_EQ(zoom, 0.0f);
}

TEST_F(NcWsStubs, FilledSlotsGetTheCallAndItsAnswer)
{
    WsRecorder rec;
    for (const StubCase &c : stub_cases()) {
        SCOPED_TRACE(c.name);
        // Earlier calls are cleared and 7 is queued for this slot, so exactly one record naming
        // this slot and stub must appear; void stubs are checked for the call only.
        rec.calls.clear();
        rec.Answer(c.slot, 7);
        intptr_t got = c.call();
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].slot, c.slot);
        EXPECT_EQ(rec.calls[0].name, c.name);
        if (c.slot == 136) {
            EXPECT_EQ(got, 1);
        } else if (c.answers) {
            EXPECT_EQ(got, 7);
        }
    }
}

TEST_F(NcWsStubs, ArgumentsReachTheSlotUnchanged)
{
    WsRecorder rec;
    // The recorder stores arguments as text: a null handle as "null", a colour as its three
    // components joined by commas.
    NcRgb grey = {128, 129, 130};
    NC_WsSetBackgroundColor(nullptr, grey);
    NC_WsShowStatusText(nullptr, "3 objects selected");
    NC_WsResizeWindow(nullptr, 640, 480, 1);
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].args, (std::vector<std::string>{"null", "128,129,130"}));
    EXPECT_EQ(rec.calls[1].args, (std::vector<std::string>{"null", "3 objects selected"}));
    EXPECT_EQ(rec.calls[2].args, (std::vector<std::string>{"null", "640", "480", "1"}));
}

TEST_F(NcWsStubs, RecorderAnswersFromOneQueuePerSlot)
{
    WsRecorder rec;
    // Each slot pops its own queue in order even though calls interleave: 126 gives 3 then 6, 150
    // gives 1, and the fourth question finds 126 empty and answers 0.
    rec.Answer(126, 3);   // yes
    rec.Answer(150, 1);
    rec.Answer(126, 6);   // then cancel
    EXPECT_EQ(NC_WsQuestionBox(nullptr, "Save?", "Exit", 1), 3);
    EXPECT_EQ(NC_WsMessageBox(nullptr, "Saved", "Exit", 0), 1);
    EXPECT_EQ(NC_WsQuestionBox(nullptr, "Save again?", "Exit", 1), 6);
    EXPECT_EQ(NC_WsQuestionBox(nullptr, "And again?", "Exit", 1), 0);   // queue empty
    ASSERT_EQ(rec.calls.size(), 4u);
    const int order[] = {126, 150, 126, 126};
    for (size_t i = 0; i < rec.calls.size(); ++i)
        EXPECT_EQ(rec.calls[i].slot, order[i]);
    EXPECT_EQ(rec.calls[2].args[1], "Save again?");
}

TEST_F(NcWsStubs, BatchModeAnswersBoxesWithoutShowingThem)
{
    WsRecorder rec;
    // In batch mode message and question boxes answer 1 without reaching their slots, so the 2s
    // queued here stay unused.
    NC_SetBatchMode(1);
    rec.Answer(150, 2);
    rec.Answer(100, 2);
    rec.Answer(126, 2);
    EXPECT_EQ(NC_WsMessageBox(nullptr, "Value out of range", "Scalar Error", 0), 1);
    EXPECT_EQ(NC_WsMessageBoxEx(0, nullptr, "text", "title", 0, 0), 1);
    EXPECT_EQ(NC_WsQuestionBox(nullptr, "Save?", "Exit", 1), 1);
    EXPECT_TRUE(rec.calls.empty());

    // Prompts still reach their slots in batch mode.
    float value = 1.0f;
    // Prompts are not intercepted by batch mode and still pop their slot's queue.
    rec.Answer(120, 1);
    EXPECT_EQ(NC_WsPromptScalar(nullptr, &value, 0.0f, 1.0f, "Scale", "Title", 0), 1);
    EXPECT_EQ(rec.Count(120), 1);

    NC_SetBatchMode(0);
    // The 2 queued for 126 before batch mode is still there, showing the batch-mode question never
    // consumed it.
    EXPECT_EQ(NC_WsQuestionBox(nullptr, "Save?", "Exit", 1), 2);
    EXPECT_EQ(rec.Count(126), 1);
}

// What a box would show reaches the report output: the console or connection
// when there is one, else the standard output.
TEST_F(NcWsStubs, BatchModeBoxesWriteTheirTextToTheReportOutput)
{
    WsRecorder rec;
    NC_SetBatchMode(1);
    // Each box writes one "title: text" line to standard output.
    testing::internal::CaptureStdout();
    NC_WsMessageBox(nullptr, "File '/d/a.png' format is not recognized", "Open File", 2);
    NC_WsMessageBoxEx(0, nullptr, "Disk full", "Save", 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Open File: File '/d/a.png' format is not recognized\nSave: Disk full\n");

    // With console mode on, the line goes to slot 136 as a single argument instead of standard
    // output, and the message-box slot 150 is not called.
    NC_SetConsoleMode(1);
    rec.Answer(136, 1);
    testing::internal::CaptureStdout();
    NC_WsMessageBox(nullptr, "Can't open CGM file 'b.cgm'", "Open CGM", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(rec.Count(136), 1);
    EXPECT_EQ(rec.calls.back().args[0], "Open CGM: Can't open CGM file 'b.cgm'");
    EXPECT_EQ(rec.Count(150), 0);
    NC_SetConsoleMode(0);
    NC_SetBatchMode(0);
}

TEST_F(NcWsStubs, HighlightOnlyWhileModificationsAreDisplayed)
{
    WsRecorder rec;
    // The highlight stub forwards to slot 54 only while display modifications are on; otherwise
    // the call is dropped.
    NC_SetDisplayModifications(0);
    NC_WsHighlightObjects(1, 2, 3, 4, 5, 6, 7);
    EXPECT_EQ(rec.Count(54), 0);
    NC_SetDisplayModifications(1);
    NC_WsHighlightObjects(1, 2, 3, 4, 5, 6, 7);
    EXPECT_EQ(rec.Count(54), 1);
}

// The pending-dialog name each prompt shows while its slot runs.
std::string seen_dialog;
// Each replacement slot reads the pending-dialog name while it runs, that is after the stub has
// set it, and answers 1.
int record_dialog_enum(NI_Handle, int *, const char *const *, const char *, const char *, intptr_t)
{
    seen_dialog = NC_GetPendingDialog();
    return 1;
}
int record_dialog_int(NI_Handle, int *, int, int, const char *, const char *, intptr_t)
{
    seen_dialog = NC_GetPendingDialog();
    return 1;
}
int record_dialog_scalar(NI_Handle, float *, double, double, const char *, const char *, intptr_t)
{
    seen_dialog = NC_GetPendingDialog();
    return 1;
}
int record_dialog_string(NI_Handle, char *, intptr_t, const char *, const char *, intptr_t, int)
{
    seen_dialog = NC_GetPendingDialog();
    return 1;
}
int record_dialog_text(NI_Handle, char16_t *, int, intptr_t, const char *, const char *, intptr_t,
                       int)
{
    seen_dialog = NC_GetPendingDialog();
    return 1;
}

TEST_F(NcWsStubs, PromptsNameThePendingDialog)
{
    NC_WsTable.prompt_enum = record_dialog_enum;
    NC_WsTable.prompt_integer = record_dialog_int;
    NC_WsTable.prompt_scalar = record_dialog_scalar;
    NC_WsTable.prompt_string = record_dialog_string;
    NC_WsTable.prompt_text = record_dialog_text;

    // untitled is the fixed name a prompt sets without a title; alwaysFixed marks the text prompt,
    // which sets that name even when a title is given.
    struct Case {
        const char                         *name;
        std::function<int(const char *)>    prompt;   // called with the title
        const char                         *untitled;  // name while an untitled prompt runs
        bool                                alwaysFixed;
    };
    int iv = 0;
    float fv = 0;
    char sv[16] = "";
    char16_t wv[16] = {};
    const Case cases[] = {
        {"enum", [&](const char *t) { return NC_WsPromptEnum(nullptr, &iv, nullptr, "p", t, 0); },
         "Prompt for Enumeration", false},
        {"integer",
         [&](const char *t) { return NC_WsPromptInteger(nullptr, &iv, 0, 9, "p", t, 0); },
         "Prompt for Integer", false},
        {"scalar",
         [&](const char *t) { return NC_WsPromptScalar(nullptr, &fv, 0, 9, "p", t, 0); },
         "Prompt for Scalar", false},
        {"string",
         [&](const char *t) { return NC_WsPromptString(nullptr, sv, 0, "p", t, 0, 16); },
         "Prompt for String", false},
        {"text",
         [&](const char *t) { return NC_WsPromptText(nullptr, wv, 16, 0, "p", t, 0, 1); },
         "Prompt for Text", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting "Earlier Dialog" first shows whether the stub overwrites it: untitled prompts
        // replace it, titled ones keep it unless alwaysFixed, and the name is empty again after
        // every call.
        NC_SetPendingDialog("Earlier Dialog");
        EXPECT_EQ(c.prompt(nullptr), 1);
        EXPECT_EQ(seen_dialog, c.untitled);
        EXPECT_STREQ(NC_GetPendingDialog(), "");

        NC_SetPendingDialog("Earlier Dialog");
        EXPECT_EQ(c.prompt("My Title"), 1);
        EXPECT_EQ(seen_dialog, c.alwaysFixed ? c.untitled : "Earlier Dialog");
        EXPECT_STREQ(NC_GetPendingDialog(), "");
    }
}

double seen_low, seen_high, seen_scale;
int record_scalar_bounds(NI_Handle, float *, double low, double high, const char *, const char *,
                         intptr_t)
{
    seen_low = low;
    seen_high = high;
    return 0;
}
int record_scale(NI_Handle, double scale)
{
    seen_scale = scale;
    return 3;
}

TEST_F(NcWsStubs, SinglePrecisionValuesWidenToDouble)
{
    NC_WsTable.prompt_scalar = record_scalar_bounds;
    NC_WsTable.set_magnifier_scale = record_scale;
    float v = 0;
    EXPECT_EQ(NC_WsPromptScalar(nullptr, &v, 0.1f, 2.5f, "p", "t", 0), 0);
    // 0.1f is not exactly 0.1, so the bound is compared with the widened float; 2.5 is exact in
    // single precision and matches the literal.
    EXPECT_EQ(seen_low, double(0.1f));
    EXPECT_EQ(seen_high, 2.5);
    // The float scale 6.0f reaches the slot as the double 6.0, and the slot's 3 is passed back
    // unchanged.
    EXPECT_EQ(NC_WsSetMagnifierScale(nullptr, 6.0f), 3);
    EXPECT_EQ(seen_scale, 6.0);
}

TEST(NcWsSlots, NamesFollowTheSlotNumbers)
{
    struct Case { int slot; const char *name; };
    const Case cases[] = {
        {0, "NC_WsAbout"},          {3, "NC_WsRedrawArea"},         {33, "NCW_ActivatePalette"},
        {37, "NC_ReturnZero"},      {74, "NC_WsFireEvent"},         {79, "NC_ReturnOne"},
        {89, "NC_WsGetNativeWindowId"}, {119, "NCW_ConfinePointer"}, {150, "NC_WsMessageBox"},
        {168, "NC_WsPollApi"},
        {4, nullptr}, {5, nullptr}, {85, nullptr}, {167, nullptr}, {169, nullptr}, {-1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot);
        if (c.name) {
            EXPECT_STREQ(NC_WsSlotName(c.slot), c.name);
        } else {
            EXPECT_EQ(NC_WsSlotName(c.slot), nullptr);
        }
    }
    // 19 numbers never filled, 10 stored as 0 and the directly read slot 85 have no name.
    int unnamed = 0;
    // Unnamed slots are counted over all NC_WS_SLOT_COUNT numbers: 19 never filled, 10 stored as 0
    // and slot 85, 30 in all; -1 and 169 lie outside and also give null.
    for (int i = 0; i < NC_WS_SLOT_COUNT; ++i)
        unnamed += NC_WsSlotName(i) == nullptr;
    EXPECT_EQ(unnamed, 30);
}

TEST(NcWsShared, OneLineBodies)
{
    int kind = 0;
    // The stub answers 1 and writes its kind value through the pointer whatever name it is given.
    EXPECT_EQ(NC_FileKindNotRecognised("drawing.xyz", &kind), 1);
    EXPECT_EQ(kind, 0x100000);
    EXPECT_EQ(NC_ReturnOne(), 1);
    EXPECT_EQ(NC_ReturnZero(), 0);
}

}  // namespace
