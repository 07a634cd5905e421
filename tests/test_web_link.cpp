// The page's address read as a request: a tape image in the fragment, a file named in
// the query, and each refusal with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "web_link.h"

namespace {

// Takes two digits per byte, so "a550" gives 0xA5 and 0x50. A single digit left at the end is
// ignored, and std::stoi throws if a pair does not begin with a hex digit.
std::vector<uint8_t> from_hex(std::string_view hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// A recording without its leader: sync byte, "P", start 0x6000, length 5, "HELLO", sum,
// two zeros.
const std::vector<uint8_t> kRecording = from_hex("a550000060050048454c4c4f740000");

// Puts kLeaderBytes zeros before the recording, the form in which link_parse() must hand over a
// tape. The sum in kRecording is the low byte of the sum of the text: "HELLO" adds up to 0x174,
// which leaves 0x74.
std::vector<uint8_t> with_leader(const std::vector<uint8_t>& recording) {
    std::vector<uint8_t> tape(kLeaderBytes + recording.size(), 0);
    std::copy(recording.begin(), recording.end(), tape.begin() + kLeaderBytes);
    return tape;
}

// An address split as a browser splits it, and the request it must give. The message stays empty
// unless the request is refused.
struct Case {
    const char* fragment;
    const char* query;
    LinkAction action;
    std::string_view message;  // for a refusal
    const char* why;
};

TEST(WebLink, AddressesAndTheirRequests) {
    // The five characters of "#ztp=" come on top of kLinkMostChars, which takes the fragment past
    // the limit. The string has to outlive the table, which keeps only a pointer to its text.
    const std::string too_long = "#ztp=" + std::string(kLinkMostChars, 'A');
    // The letters A to Z, a to z and 0 to 9 are joined by '-' and '_' in these links, and the
    // padding may be left out. Five characters cannot be right, though: the fifth brings 6 bits,
    // less than a byte. The case with the wrong check sum differs from the good compressed one in
    // its last character only.
    const Case cases[] = {
        {"", "", LinkAction::Nothing, {}, "a plain address"},
        {"#top", "?lang=hu", LinkAction::Nothing, {}, "other parts of the address"},
        {"#ztp=pVAAAGAFAEhFTExPdAAA", "", LinkAction::Open, {}, "base64 without the leader"},
        {"ztp=pVAAAGAFAEhFTExPdAAA", "", LinkAction::Open, {}, "without the '#'"},
        {"#ztp=pVAAAGAF%0AAEhFTExPdAAA", "", LinkAction::Open, {}, "broken over two lines"},
        {"#ztp=z.eNpbGsDAkMDK4OHq4-NfwsAAABxrA0M", "", LinkAction::Open, {}, "compressed"},
        {"#ztp=z.eAEBDwDw_6VQAABgBQBIRUxMT3QAABxrA0M", "", LinkAction::Open, {}, "stored"},
        {"#ztp=pVAAAGAFAEhFTExPdAAA", "?tape=x.ztp", LinkAction::Open, {}, "the fragment first"},
        {"#ztp=", "", LinkAction::Refuse, link_text::kBad, "nothing after ztp="},
        {"#ztp=%%%", "", LinkAction::Refuse, link_text::kBad, "a broken escape"},
        {"#ztp=pVAA*AGAF", "", LinkAction::Refuse, link_text::kBad, "not base64"},
        {"#ztp=pVAAA", "", LinkAction::Refuse, link_text::kBad, "a cut base64 group"},
        {"#ztp=pV=AAA", "", LinkAction::Refuse, link_text::kBad, "padding inside"},
        {"#ztp=z.pVAAAGAFAEhFTExPdAAA", "", LinkAction::Refuse, link_text::kBad,
         "marked compressed but not"},
        {"#ztp=z.eNpbGsDAkMDK4OHq", "", LinkAction::Refuse, link_text::kBad,
         "a cut compressed stream"},
        {"#ztp=z.eNpbGsDAkMDK4OHq4-NfwsAAABxrA0I", "", LinkAction::Refuse, link_text::kBad,
         "a wrong check sum: damaged on its way"},
        {"#ztp=SGVsbG8sIHdvcmxkIQ", "", LinkAction::Refuse, link_text::kNotTape,
         "text, not a tape image"},
        {"#ztp=AAAAAAAA", "", LinkAction::Refuse, link_text::kNotTape, "a leader and no recording"},
        {too_long.c_str(), "", LinkAction::Refuse, link_text::kTooLong,
         "longer than browsers open"},
        {"", "?tape=tapes/x.ztp", LinkAction::Fetch, {}, "a file on the site"},
        {"", "?lang=hu&tape=x.ztp", LinkAction::Fetch, {}, "after another parameter"},
        {"", "?tape=", LinkAction::Refuse, link_text::kEmptyTape, "an empty tape="},
        {"", "?tape", LinkAction::Refuse, link_text::kEmptyTape, "tape without a value"},
        {"", "?tape=+%20", LinkAction::Refuse, link_text::kEmptyTape, "only spaces"},
        {"", "?tape=%zz", LinkAction::Refuse, link_text::kBad, "a broken escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const LinkRequest r = link_parse(c.fragment, c.query);
        EXPECT_EQ(r.action, c.action);
        // Compared for every case, so a request that is not refused must also come without a
        // message.
        EXPECT_EQ(r.message, c.message);
        if (r.action == LinkAction::Open) {
            // All the addresses that open carry the same recording, whether plain, stored or
            // compressed, so one expected tape serves them all.
            EXPECT_EQ(r.bytes, with_leader(kRecording)) << "the leader put back";
            EXPECT_EQ(r.name, "link.ztp");
        }
    }
}

TEST(WebLink, ATapeImageWithItsLeaderIsTakenAsItIs) {
    // base64 -w0 of a whole tape image: 256 zeros, then the recording.
    std::string text;
    // This image already has its leader. A second one put before it would make the result longer
    // than the tape and fail the comparison at the end.
    const std::vector<uint8_t> tape = with_leader(kRecording);
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < tape.size(); i += 3) {
        // Three bytes are joined into 24 bits, then cut into four groups of 6. The last zero of
        // the leader and the first two bytes of the recording, 00 A5 50, give "AKVQ".
        uint32_t v = tape[i] << 16;
        if (i + 1 < tape.size()) v |= tape[i + 1] << 8;
        if (i + 2 < tape.size()) v |= tape[i + 2];
        text += kAlphabet[v >> 18 & 63];
        text += kAlphabet[v >> 12 & 63];
        // The tape has 256 + 15 = 271 bytes, one more than 90 groups of three, so the text ends in
        // two '=' signs. This also tests that padding is accepted at the end.
        text += i + 1 < tape.size() ? kAlphabet[v >> 6 & 63] : '=';
        text += i + 2 < tape.size() ? kAlphabet[v & 63] : '=';
    }
    const LinkRequest r = link_parse("#ztp=" + text, "");
    ASSERT_EQ(r.action, LinkAction::Open) << r.message;
    EXPECT_EQ(r.bytes, tape);
}

TEST(WebLink, FetchedNamesAreShownAsGiven) {
    struct Name {
        const char* query;
        const char* address;
        const char* name;
        const char* open_as;
    };
    // The address keeps everything after "tape=" with its escapes decoded, even a second '?'. The
    // name is the part after the last '/', cut at '?' or '#', and "link.ztp" if nothing is left.
    // The name to open as gains ".ztp" when the ending is not a known one, as with "prog.bin";
    // capitals in an ending do not matter.
    const Name names[] = {
        {"?tape=tapes/x.ztp", "tapes/x.ztp", "x.ztp", "x.ztp"},
        {"?tape=GAME.ZTP", "GAME.ZTP", "GAME.ZTP", "GAME.ZTP"},
        {"?tape=a/b.wav?v=2", "a/b.wav?v=2", "b.wav", "b.wav"},
        {"?tape=snap.zvs#x", "snap.zvs#x", "snap.zvs", "snap.zvs"},
        {"?tape=prog.bin", "prog.bin", "prog.bin", "prog.bin.ztp"},
        {"?tape=j%C3%A1t%C3%A9k.ztp", "játék.ztp", "játék.ztp", "játék.ztp"},
        {"?tape=tapes/", "tapes/", "link.ztp", "link.ztp"},
        {"?tape=a/%2F", "a//", "link.ztp", "link.ztp"},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.query);
        const LinkRequest r = link_parse("", n.query);
        ASSERT_EQ(r.action, LinkAction::Fetch);
        EXPECT_EQ(r.address, n.address);
        EXPECT_EQ(r.name, n.name);
        std::string open_as;
        // Asked directly, the function must agree with the name in the request; the name to open
        // as comes back through the pointer.
        EXPECT_EQ(link_file_name(r.address, &open_as), n.name);
        EXPECT_EQ(open_as, n.open_as);
    }
}

TEST(WebLink, ARecordingIsALeaderHeardWholeAndTheSyncByte) {
    struct Tape {
        std::vector<uint8_t> bytes;
        bool holds;
        const char* why;
    };
    // One zero fewer than can be heard, followed by a proper sync byte, so only the length of the
    // leader can decide the answer.
    std::vector<uint8_t> short_leader(kLeaderHeard - 1, 0);
    short_leader.push_back(kSyncByte);
    std::vector<uint8_t> after_garbage = {1, 2, 3};
    const std::vector<uint8_t> recording = with_leader(kRecording);
    // The noise stands before a full leader, so the search must go on past bytes that do not fit
    // instead of judging the tape by its start.
    after_garbage.insert(after_garbage.end(), recording.begin(), recording.end());
    const Tape tapes[] = {
        {recording, true, "a recording"},
        {after_garbage, true, "a recording after some noise"},
        {short_leader, false, "a leader too short to be heard"},
        {std::vector<uint8_t>(1000, 0), false, "only zeros"},
        {kRecording, false, "no leader"},
        {{}, false, "nothing"},
    };
    // The empty case passes a length of 0 with a pointer that may be null, so nothing may be read
    // through it.
    for (const Tape& t : tapes)
        EXPECT_EQ(link_holds_recording(t.bytes.data(), t.bytes.size()), t.holds) << t.why;
}

}  // namespace
