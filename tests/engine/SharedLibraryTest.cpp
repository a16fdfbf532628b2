/*
 * Checks that OpenSharedLibrary loads a library, stores the address of each named function through
 * its slot and returns an empty string, or else returns the reason and leaves the slots null. The
 * tests need a system where libm.so.6 can be loaded.
 */
#include "engine/core/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {
using Cos = double (*)(double);
}

TEST(SharedLibrary, BindsEveryFunctionOfALibraryOnTheSystem) {
    Cos cosine = nullptr;
    EXPECT_EQ(OpenSharedLibrary("libm.so.6", "libc6", {{"cos", reinterpret_cast<void**>(&cosine)}}), "");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamedAndBindsNothing) {
    struct Case {
        const char* soname;
        const char* function;
        const char* says;  // part of the message
    } cases[] = {
        {"libtrinket-absent.so.9", "cos", "cannot load libtrinket-absent.so.9 (Debian package pkg-x)"},
        {"libm.so.6", "trinket_no_such_function", "has no trinket_no_such_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        Cos first = nullptr, second = nullptr;
        // In the second case cos does exist in the library, so first staying null shows that a
        // function already found is not handed out when a later one is missing.
        const std::string why = OpenSharedLibrary(
            c.soname, "pkg-x", {{"cos", reinterpret_cast<void**>(&first)}, {c.function, reinterpret_cast<void**>(&second)}});
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // Half a table would call through a null pointer later: all or nothing.
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
    }
}
