// Hostile key files, kept from fuzzing the loader and from its hand-made seeds:
// each one is loaded as keys.ini the way the game loads it at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> regressionFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(VX_TEST_DATA "/keys-fuzz"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Loads one file as keys.ini in a scratch directory; keybind is put back after.
class KeyFileRegression : public ::testing::Test {
protected:
    void SetUp() override { memcpy(saved_, keybind, sizeof(saved_)); }
    void TearDown() override { memcpy(keybind, saved_, sizeof(saved_)); }

    void load(const fs::path& source) {
        dir_.reset();  // back to the old directory before taking a new one
        dir_ = std::make_unique<TempDir>();
        fs::copy_file(source, dir_->file("keys.ini"));
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        conf_keys_load("keys.ini");
    }
    std::string loadedFile() const { return readAll(dir_->file("keys.ini")); }

private:
    int saved_[kKeyCount];
    std::unique_ptr<TempDir> dir_;
};

TEST_F(KeyFileRegression, EveryFileLoadsToKnownCodesAndIsLeftAlone) {
    const auto files = regressionFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        load(file);
        for (int i = 0; i < kKeyCount; ++i) {
            EXPECT_GE(keybind[i], 0);
            EXPECT_LT(keybind[i], kKeyNameCount);
        }
        // A file that exists is the player's: it is never rewritten.
        EXPECT_EQ(loadedFile(), readAll(file.string()));
    }
}

TEST_F(KeyFileRegression, WhatSomeFilesBind) {
    // file -> the bindings that differ from the built-in ones
    const std::map<std::string, std::map<int, int>> expected = {
        {"long-line.ini", {}},                    // rejected whole: built-in keys
        {"empty.ini", {}},                        // no entries: built-in keys
        {"no-newline-at-end.ini", {{5, SDLK_RCTRL}}},
        {"duplicate-entries.ini", {{1, SDLK_z}}}, // the last value given wins
        {"unterminated-quote.ini", {}},           // an unclosed quote runs to the line end
    };
    for (const auto& [name, changes] : expected) {
        SCOPED_TRACE(name);
        load(fs::path(VX_TEST_DATA "/keys-fuzz") / name);
        for (int i = 0; i < kKeyCount; ++i) {
            const auto it = changes.find(i);
            EXPECT_EQ(keybind[i], it == changes.end() ? keybindDefaults[i] : it->second) << "binding " << i;
        }
    }
}

}  // namespace
