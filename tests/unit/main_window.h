// MainWindow as the runtime builds it from the embedded layout, for the
// tests of the window code; shown before each test and destroyed after it.
// Needs a display: the end-to-end tests run window_tests on theirs.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include "layout_ids.h"
#include "shell/carried/blocks.h"
#include "shell/program_window.h"

inline void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class MainWindowTest : public ::testing::Test {
protected:
    inline static WindowTable table;

    static void SetUpTestSuite() {
        OpenCarried();
        ExpandCarried();
        ExpandedBlock layout = CarriedLayout();
        ASSERT_TRUE(ReadLayout(layout.data, layout.size, &table));
    }

    void SetUp() override {
        ASSERT_TRUE(ShowProgramWindow(FindWindowTemplate(&table, MainWindowId)));
        w = FindProgramWindow(MainWindowId);
        ASSERT_NE(nullptr, w);
        Pump();
    }
    void TearDown() override {
        if (w && w->window) DestroyWindow(w->window);
        Pump();
    }

    ProgramWindow* w = nullptr;
};
