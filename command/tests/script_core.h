// A core with a command table of the test's own and its script context.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "nc.h"
#include "nc_command.h"
#include "nc_script.h"
#include "ngcmd.h"

class ScriptCore : public testing::Test {
protected:
    explicit ScriptCore(const NcCommandEntry *table) : rows(table) {}

    void SetUp() override
    {
        NC_SetDefaultPreferences();
        ASSERT_EQ(NC_InitCommandInterp(rows, 0), 1);
        bsh = NC_GetCommandInterp();
        ctx = _NC_BasicScriptInit(rows);
        ASSERT_NE(ctx, nullptr);
        NC_SetScriptEngine(ctx);
    }
    void TearDown() override
    {
        NC_BasicScriptShutdown(NC_GetScriptContext());
        NC_SetScriptEngine(nullptr);
        BSH_Destroy(NC_GetCommandInterp());
        NC_SetCommandInterp(nullptr);
        NC_FreeCoreState();
    }

    // Runs text through command execution; what the script printed comes back.
    std::string Run(const std::string &text, int *result = nullptr)
    {
        testing::internal::CaptureStderr();
        int r = NC_ExecuteCommand(bsh, text.c_str());
        if (result)
            *result = r;
        return testing::internal::GetCapturedStderr();
    }

    const NcCommandEntry *rows;
    BshInterpreter       *bsh = nullptr;
    NcScriptContext      *ctx = nullptr;
};
