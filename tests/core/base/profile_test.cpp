#include "core/base/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/base/msg.h"
#include "file_size_limit.h"
#include "temp_dir.h"

namespace orvel {
namespace {

TEST(Profile, NamesIgnoreCaseAndEverythingUnknownSurvives) {
    const std::string text =
        "; written by hand\n"
        "[Settings]\n"
        "NoviceWarnings = 1\n"
        "# keep me\n"
        "not an entry line\n"
        "\n"
        "[Libraries]\n"
        "Grid=2.1\n";
    Profile p = Profile::Parse(text);
    EXPECT_EQ(p.Get("settings", "novicewarnings"), "1");
    EXPECT_EQ(p.Get("LIBRARIES", "grid"), "2.1");
    EXPECT_FALSE(p.Get("Settings", "Missing"));
    EXPECT_FALSE(p.Get("Nowhere", "Grid"));

    // Changing one key rewrites only that line's value; a new key goes after the last entry,
    // ahead of the blank line that separates the sections.
    EXPECT_TRUE(p.Set("SETTINGS", "noviceWarnings", "0"));
    EXPECT_TRUE(p.Set("Settings", "TechSuppMode", "1"));
    EXPECT_EQ(p.Serialize(),
              "; written by hand\n"
              "[Settings]\n"
              "NoviceWarnings=0\n"
              "# keep me\n"
              "not an entry line\n"
              "TechSuppMode=1\n"
              "\n"
              "[Libraries]\n"
              "Grid=2.1\n");
}

TEST(Profile, AwkwardValuesRoundTripExactly) {
    const std::string values[] = {"",           "plain",          " leading",      "trailing\t",
                                  "\"quoted\"", "a=b=c",          "line\nbreak\r", "back\\slash",
                                  "\x01\x7f",   "; not a comment"};
    // Keys k0 … k9 (built by appending: gcc 12 warns falsely about "k" + to_string in Release).
    auto key = [](size_t i) { return std::string(1, 'k').append(std::to_string(i)); };
    Profile p;
    for (size_t i = 0; i < std::size(values); ++i) ASSERT_TRUE(p.Set("S", key(i), values[i]));
    Profile q = Profile::Parse(p.Serialize());
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(q.Get("S", key(i)), values[i]) << i;
    EXPECT_EQ(q.Serialize(), p.Serialize());
}

TEST(Profile, RefusesKeysThatCannotBeStored) {
    Profile p;
    for (const char* key : {"", "a=b", "[x", ";c", "#c", "a\nb"})
        EXPECT_FALSE(p.Set("S", key, "v")) << key;
    EXPECT_TRUE(p.Sections().empty());
}

TEST(Profile, RepeatedSectionsMergeAndCrLfIsRead) {
    Profile p = Profile::Parse("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\nx=9\r\n");
    EXPECT_EQ(p.Sections(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(p.Get("A", "z"), "3");
    EXPECT_EQ(p.Get("A", "x"), "1");  // the first of a repeated key wins
    EXPECT_EQ(p.Keys("a"), (std::vector<std::string>{"x", "z"}));
    EXPECT_TRUE(p.Remove("A", "X"));
    EXPECT_FALSE(p.Get("A", "x"));
    p.RemoveSection("b");
    EXPECT_FALSE(p.HasSection("B"));
}

TEST(Profile, SaveReplacesTheFileAndAFailedSaveKeepsTheOld) {
    test::TempDir dir;
    const std::string path = dir / "sub/ORVEL.INI";
    Profile p;
    p.Set("S", "k", "1");
    ASSERT_TRUE(p.Save(path).ok());  // creates the folder
    Profile q;
    ASSERT_TRUE(q.Load(path).ok());
    EXPECT_EQ(q.Get("S", "k"), "1");

    // A write that fails half-way must leave the old file as it was.
    p.Set("S", "k", std::string(1000, '2'));
    Status s;
    {
        test::FileSizeLimit limit(100);
        s = p.Save(path);
    }
    EXPECT_EQ(s.id(), msg::ImageError);
    ASSERT_TRUE(q.Load(path).ok());
    EXPECT_EQ(q.Get("S", "k"), "1");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path / "sub"),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
    // A missing file is an empty profile, not an error.
    EXPECT_TRUE(q.Load(dir / "none.ini").ok());
    EXPECT_TRUE(q.Sections().empty());
}

// Every section with every key and its value, in order: what a reader sees.
std::vector<std::string> Contents(const Profile& p) {
    std::vector<std::string> out;
    for (const std::string& section : p.Sections()) {
        out.push_back("[" + section + "]");
        for (const std::string& key : p.Keys(section))
            out.push_back(key + "=" + p.Get(section, key).value_or("<missing>"));
    }
    return out;
}

void ExpectRoundTrip(const std::string& text, const std::string& what) {
    const Profile once = Profile::Parse(text);
    const Profile twice = Profile::Parse(once.Serialize());
    EXPECT_EQ(Contents(once), Contents(twice)) << what;
}

TEST(Profile, WhatIsWrittenReadsBackAsTheSameSectionsKeysAndValues) {
    // A key that starts with "[" would come back as a header and reset the settings after it.
    const Profile p = Profile::Parse("[Settings]\n[=\"x ]\"\nNoviceWarnings=1\n");
    EXPECT_EQ(p.Keys("Settings"), std::vector<std::string>{"NoviceWarnings"});
    const Profile back = Profile::Parse(p.Serialize());
    EXPECT_EQ(back.Sections(), std::vector<std::string>{"Settings"});
    EXPECT_EQ(back.Get("Settings", "NoviceWarnings"), "1");
    EXPECT_NE(p.Serialize().find("[=\"x ]\"\n"), std::string::npos);  // kept as it stood

    const char* hostile[] = {"[S]\n[a=b]\nk=1\n",
                             "[S]\n  [k = \"v ]\"  \nk=2\n",
                             "[S]\nk= \"a\\\"b\" \n",
                             "[S]\nk=\"unclosed\n",
                             "[S]\nk=\"\\x4\"\n",
                             "k=before header\n[ S ]\nk=v\n",
                             "[]\nk=1\n[]\nk=2\n",
                             "[S]\na\rb=c\n",
                             "[S]\nk=v\r\r\n[T]\r\nq=\t\n",
                             "[S]\n=no key\n;k=c\n#k=d\n",
                             "[A]\nx=1\n[a]\ny=2\n[A]\nx=3\n",
                             "[S]]\nk=]\n"};
    for (const char* text : hostile) ExpectRoundTrip(text, text);
}

TEST(Profile, EveryFuzzCorpusFileRoundTrips) {
    const std::filesystem::path corpus =
        std::filesystem::path(ORVEL_SOURCE_DIR) / "fuzz/corpus/profile";
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        ExpectRoundTrip(text, e.path().filename().string());
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace orvel
