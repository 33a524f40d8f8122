/*
 * Tests the checks that turn the text of an input field into a number or reject it. The plain
 * overloads take text and return an optional, and tables of accepted and rejected texts pin down
 * their syntax. The overloads with a prompter give the same kind of result and also report a
 * rejection under the message id the caller passes. The last test reads the prompter's log to see
 * when a message appears and when none does.
 */
#include "core/base/field_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/base/msg.h"
#include "core/base/prompter.h"

namespace orvel {
namespace {

// The ends of the 32-bit range are legal input themselves, so neither can serve as a mark for a
// rejected field; that is why the checks return an optional.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(CheckIntegerInRange, Cases) {
    // a and b go to the check in the order written here, so a row can pass the larger bound first.
    // Both bounds belong to the range.
    struct Case {
        const char* text;
        int32_t a, b;
        std::optional<int32_t> expected;
    };
    // Cut to 16 bits, 70000 would become 4464, which also lies in 0 to 100000 and would pass
    // unnoticed with the wrong value. The texts one past either 32-bit limit must be rejected, not
    // wrapped or clamped to the limit, which would be in range.
    const Case cases[] = {
        {"5", 1, 10, 5},
        {"5", 10, 1, 5},  // bounds in either order
        {"1", 1, 10, 1},
        {"10", 1, 10, 10},
        {"10", 10, 1, 10},
        {"0", 1, 10, std::nullopt},
        {"11", 10, 1, std::nullopt},
        {"-3", -5, 5, -3},
        {"-6", 5, -5, std::nullopt},
        {" 7\t", 1, 10, 7},  // white space around the number is allowed
        {"+7", 1, 10, 7},
        {"007", 1, 10, 7},
        {"70000", 0, 100000, 70000},  // beyond 16 bits: compared as 32-bit values
        {"2147483647", kMin, kMax, kMax},
        {"-2147483648", kMax, kMin, kMin},
        {"2147483648", kMin, kMax, std::nullopt},  // does not fit 32 bits
        {"-2147483649", kMin, kMax, std::nullopt},
        {"99999999999999999999999", kMin, kMax, std::nullopt},
        {"", 0, 10, std::nullopt},
        {"   ", 0, 10, std::nullopt},
        {"-", 0, 10, std::nullopt},
        {"+", 0, 10, std::nullopt},
        {"7x", 0, 10, std::nullopt},
        {"x7", 0, 10, std::nullopt},
        {"7.0", 0, 10, std::nullopt},
        {"1 0", 0, 100, std::nullopt},
        {"--1", -5, 5, std::nullopt},
        {"0x5", 0, 10, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckIntegerInRange(c.text, c.a, c.b), c.expected)
            << '"' << c.text << "\" in " << c.a << ", " << c.b;
}

TEST(CheckIntegerPresent, AcceptsAnyIntegerOnly) {
    EXPECT_EQ(CheckIntegerPresent("0"), 0);
    // Zero is a valid result, so callers have to test whether the optional has a value and not
    // whether the number is nonzero.
    EXPECT_EQ(CheckIntegerPresent("-0"), 0);
    EXPECT_EQ(CheckIntegerPresent(" -123 "), -123);
    EXPECT_EQ(CheckIntegerPresent("-2147483648"), kMin);
    EXPECT_EQ(CheckIntegerPresent(""), std::nullopt);
    EXPECT_EQ(CheckIntegerPresent("12a"), std::nullopt);
    // 1e3 is a whole number in value, but the integer check takes digits with an optional sign and
    // no exponent.
    EXPECT_EQ(CheckIntegerPresent("1e3"), std::nullopt);
}

// A real field is accepted only when its whole trimmed text is a real number. Texts that the
// older character-set rule let through ("+-", "1.2.3", "dd", "12abc") are rejected.
TEST(CheckRealPresent, Cases) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // An exponent needs digits before and after its letter: 1.5d2 is 1.5 x 100 = 150, while e5, 1e
    // and 1e+ fail. The row for -0.0 does not check the sign, because -0.0 compares equal to 0.0.
    const Case cases[] = {
        {"1.5", 1.5},
        {" -2.5e3 ", -2500.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"+3", 3.0},
        {"0", 0.0},  // zero is a number too
        {"-0.0", 0.0},
        {"1E-2", 0.01},
        {"1.5d2", 150.0},  // "d" marks an exponent as "e" does
        {"2D-1", 0.2},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {".", std::nullopt},
        {"+-", std::nullopt},
        {"-.", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"dd", std::nullopt},
        {"12abc", std::nullopt},
        {"1,5", std::nullopt},
        {"1 5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1e999", std::nullopt},  // too large for a double
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRealPresent(c.text), c.expected) << '"' << c.text << '"';
}

TEST(FieldChecks, RejectedFieldShowsTheCallersWarning) {
    ScriptedPrompter p;
    // All three calls pass the same id, even the one for a real number: the id is the caller's
    // choice and does not depend on the kind of check.
    EXPECT_EQ(CheckIntegerInRange(p, "300", 0, 255, msg::TypeIntegerFrom0To255), std::nullopt);
    EXPECT_EQ(CheckIntegerPresent(p, "x", msg::TypeIntegerFrom0To255), std::nullopt);
    EXPECT_EQ(CheckRealPresent(p, "1..2", msg::TypeIntegerFrom0To255), std::nullopt);
    EXPECT_EQ(p.ids(), (std::vector<int>{msg::TypeIntegerFrom0To255, msg::TypeIntegerFrom0To255,
                                         msg::TypeIntegerFrom0To255}));
    for (const auto& m : p.log()) EXPECT_EQ(m.style & kIconMask, kIconWarning);

    // Emptying the log here lets the final check cover just the calls below, two rejected with id
    // 0 and two accepted.
    p.Clear();
    EXPECT_EQ(CheckIntegerInRange(p, "300", 0, 255, 0), std::nullopt);  // 0: silent
    EXPECT_EQ(CheckRealPresent(p, "", 0), std::nullopt);
    EXPECT_EQ(CheckIntegerInRange(p, "200", 0, 255, msg::TypeIntegerFrom0To255),
              200);  // accepted: silent
    EXPECT_EQ(CheckRealPresent(p, "2.5", msg::TypeIntegerFrom0To255), 2.5);
    EXPECT_TRUE(p.log().empty());
}

}  // namespace
}  // namespace orvel
