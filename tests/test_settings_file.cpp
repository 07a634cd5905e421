// The desktop's settings file: what it reads, what it refuses and why, what it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "settings_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A refusal fails the calling test and shows the parser's reason; the test still goes on with
// whatever s holds.
Settings parsed(std::string_view text) {
    Settings s;
    std::string why;
    EXPECT_TRUE(settings_parse(text, s, why)) << why;
    return s;
}

}  // namespace

// Names come back as section/name, except those under [General], which stand alone. Blank lines
// and both kinds of comment are dropped, the quotes around a value and the carriage return go, and
// a backslash in a name stays as it is.
TEST(SettingsFile, ReadsWhatQtsSettingsWrote) {
    const Settings s = parsed(
        "[General]\nloose=1\n\n[options]\ntimer=true\n; a comment\n# another\n"
        "[recent]\n1\\kind=11\n1\\path=\"/a b/c, d.ztp\"\nsize=1\n"
        "[window]\ngeometry=@Rect(10 20 640 480)\r\n");
    EXPECT_EQ(s, (Settings{{"loose", "1"},
                           {"options/timer", "true"},
                           {"recent/1\\kind", "11"},
                           {"recent/1\\path", "/a b/c, d.ztp"},
                           {"recent/size", "1"},
                           {"window/geometry", "@Rect(10 20 640 480)"}}));
    EXPECT_EQ(settings_rect(s, "window/geometry"), (SettingsRect{10, 20, 640, 480}));
    EXPECT_EQ(settings_bool(s, "options/timer"), true);
    EXPECT_EQ(settings_int(s, "recent/size", 0, 5), 1);
}

// Whatever a value holds comes back as it was.
TEST(SettingsFile, WrittenValuesComeBackExactly) {
    // Each value would be damaged if written bare: outer spaces would be trimmed, a line feed
    // would end the line, and quotes and backslashes have a meaning of their own. "top" checks
    // that a name without a section does not gain one.
    const Settings values = {
        {"a/plain", "/home/user/Képek"},
        {"a/spaces", "  both ends  "},
        {"a/quote", "\"quoted\" and \\back\\slashes\\"},
        {"a/controls", std::string("line\nend\r\ttab\x01\x7F", 15)},
        {"a/empty", ""},
        {"b/x", "=;#[]"},
        {"top", "no section"},
    };
    Settings back;
    std::string why;
    ASSERT_TRUE(settings_parse(settings_text(values), back, why)) << why;
    EXPECT_EQ(back, values);
}

TEST(SettingsFile, TextThatIsNotSettingsIsRefusedWithItsReason) {
    struct Case {
        std::string text;
        const char* why;
    };
    // The explicit 5 keeps the NUL, at which a plain literal would end. 0xC3 needs a continuation
    // byte and 0x28 is none. The long line exceeds its limit by the two bytes of "a=", and the
    // long text is all line feeds, so that only its total size can be at fault.
    const Case cases[] = {
        {std::string("a=1\n\0", 5), "it holds a NUL byte: not text"},
        {"a=\xC3\x28\n", "not UTF-8 text"},
        {"a=\xED\xA0\x80\n", "not UTF-8 text"},  // a surrogate
        {"[ok]\nhello world\n", "line 2: neither a section nor name=value"},
        {"=value\n", "line 1: neither a section nor name=value"},
        {"[open\n", "line 1: not a section name in brackets"},
        {"[a/b]\n", "line 1: not a section name in brackets"},
        {"a=\"no end\n", "line 1: a quoted value without its end or with a bad escape"},
        {"a=\"bad \\q\"\n", "line 1: a quoted value without its end or with a bad escape"},
        {"a=\"\\x4\"\n", "line 1: a quoted value without its end or with a bad escape"},
        {"a=" + std::string(kSettingsMostLine, 'x') + "\n", "line 1: too long"},
        {std::string(kSettingsMostBytes + 1, '\n'), "longer than 262144 bytes"},
    };
    for (const Case& c : cases) {
        // Cut short because two of the texts are as long as the limits they break.
        SCOPED_TRACE(c.text.substr(0, 20));
        Settings s;
        std::string why;
        EXPECT_FALSE(settings_parse(c.text, s, why));
        EXPECT_EQ(why, c.why);
        // Some texts begin with a good line, such as a=1 before the NUL, so this also shows that
        // no part of a refused text is handed over.
        EXPECT_TRUE(s.empty());
    }
    std::string many;
    // The <= makes one value too many, 2049 in all. The names differ, so none replaces another,
    // and the text stays far below the size limit, so only the count can be refused.
    for (size_t i = 0; i <= kSettingsMostValues; ++i) many += "k" + std::to_string(i) + "=1\n";
    Settings s;
    std::string why;
    EXPECT_FALSE(settings_parse(many, s, why));
    EXPECT_EQ(why, "more than 2048 values");
    // A byte-order mark is no mistake.
    EXPECT_EQ(parsed("\xEF\xBB\xBF[o]\na=1\n"), (Settings{{"o/a", "1"}}));
}

// A value that does not fit gives nothing, not a nearby or partial one: "TRUE" is not "true", 12x
// is not 12, and 99 is not cut down to 50. A rectangle needs four numbers and a width above zero,
// but its position may be negative.
TEST(SettingsFile, TypedValuesOutsideTheirTypeAreNone) {
    const Settings s = parsed(
        "b1=yes\nb2=TRUE\nn1=12x\nn2=99\nn3=\nr1=@Rect(1 2 3)\nr2=@Rect(1 2 0 4)\n"
        "r3=@Rect(1 2 3 4) \nr4=@Rect(99999999 0 1 1)\nr5=@Rect(-5 -6 7 8)\n");
    EXPECT_EQ(settings_bool(s, "b1"), std::nullopt);
    EXPECT_EQ(settings_bool(s, "b2"), std::nullopt);
    EXPECT_EQ(settings_bool(s, "missing"), std::nullopt);
    EXPECT_EQ(settings_int(s, "n1", 0, 100), std::nullopt);
    EXPECT_EQ(settings_int(s, "n2", 0, 50), std::nullopt);
    EXPECT_EQ(settings_int(s, "n3", 0, 50), std::nullopt);
    EXPECT_EQ(settings_rect(s, "r1"), std::nullopt);
    EXPECT_EQ(settings_rect(s, "r2"), std::nullopt);
    EXPECT_EQ(settings_rect(s, "r3"), (SettingsRect{1, 2, 3, 4}));  // the line was trimmed
    EXPECT_EQ(settings_rect(s, "r4"), std::nullopt);
    EXPECT_EQ(settings_rect(s, "r5"), (SettingsRect{-5, -6, 7, 8}));
}

class SettingsFileTest : public MachineFileTest {};

// What is not a regular file is refused without being read or waited on, and a write
// never replaces it.
TEST_F(SettingsFileTest, OnlyARegularFileIsReadOrReplaced) {
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that did not look first would hang the test.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    {
        // The inner block closes the stream, so the whole text is in the file before it is read.
        std::ofstream big(path("big"));
        big << std::string(kSettingsMostBytes + 1, '\n');
    }
    struct Case {
        std::string path;
        SettingsRead read;
        const char* why;
    };
    // Missing is kept apart from Refused and carries no reason. "big/below" lies under a regular
    // file, so it cannot exist and counts as missing too.
    const Case cases[] = {
        {path("fifo"), SettingsRead::Refused, "not a regular file"},
        {path("folder"), SettingsRead::Refused, "not a regular file"},
        {"/dev/null", SettingsRead::Refused, "not a regular file"},
        {path("big"), SettingsRead::Refused, "longer than 262144 bytes"},
        {path("missing"), SettingsRead::Missing, ""},
        {path("big/below"), SettingsRead::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts with an entry, so the check for empty shows that old settings are cleared on each
        // of these outcomes.
        Settings s{{"left", "over"}};
        std::string why;
        EXPECT_EQ(settings_read(c.path, s, why), c.read);
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(s.empty());
    }
    for (const std::string& target : {path("fifo"), path("folder"), std::string("/dev/null")}) {
        SaveFailure f;
        EXPECT_FALSE(settings_write(target, {{"a", "1"}}, f));
        EXPECT_EQ(save_failure_line(f), "cannot save " + target + ": it is not a regular file");
    }
    // Renaming a finished file over the target would have turned the FIFO into a regular file, so
    // the kind is checked as well as the returned false.
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(save_failures_take().empty()) << "the settings are no file the user saved";

    SaveFailure f;
    // A name not yet in use is no obstacle: the file is created, and it reads back as it was
    // written.
    ASSERT_TRUE(settings_write(path("good.ini"), {{"w/x", "1"}}, f));
    Settings s;
    std::string why;
    EXPECT_EQ(settings_read(path("good.ini"), s, why), SettingsRead::Read);
    EXPECT_EQ(s, (Settings{{"w/x", "1"}}));
}
