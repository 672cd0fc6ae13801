// Work started beside the caller hands its result, or what it threw, to take().
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/background.h"

using namespace sky;

TEST(Background, HandsOverTheResultOfWorkDoneOnAnotherThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id worker;
    Background<std::string> job([&](bool aside) {
        worker = std::this_thread::get_id();
        return std::string(aside ? "aside" : "in place");
    });
    // The job writes worker, so it is read only once take() has returned.
    EXPECT_EQ(job.take(), "aside");
    EXPECT_NE(worker, caller);
}

TEST(Background, WhatTheWorkThrewIsThrownByTake) {
    // The return type is spelled out because a body that only throws would deduce void.
    Background<int> job([](bool) -> int { throw std::runtime_error("data folder is missing"); }, true);
    try {
        job.take();
        // Reached only if take() threw nothing; without it the test would then pass.
        FAIL() << "take() returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "data folder is missing");
    }
}
