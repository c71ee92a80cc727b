/*
 * Gives each test its own temporary directory, named by process id and test name so that test
 * processes running side by side do not share a store. SetUp points the paths and preferences
 * there before it resets the app state.
 */
#pragma once
// A fresh preference store and app state per test, and the app's real scene files.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/Runtime.h"
#include "app/frame/AppState.h"
#include "app/frame/DateTimeText.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"

namespace bvtest {

class FrameFixture : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("bv_frame_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override {
        std::filesystem::remove_all(dir);
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir(dir.string());
        bv::Prefs::open((dir / "prefs.sqlite").string());
        bv::Platform::reset();
        brimvale::resetAppState();
        brimvale::setNowOverride(std::nullopt);
        // Types and dino content are loaded once per process, by the first test that runs.
        static bool registered = false;
        if (!registered) {
            brimvale::registerAllTypes();
            brimvale::loadDinoContent();
            registered = true;
        }
    }
    void TearDown() override {
        // The store is closed before its directory is deleted, so no database file is open then.
        bv::Prefs::close();
        std::filesystem::remove_all(dir);
    }
};

} // namespace bvtest
