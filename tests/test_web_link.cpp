// The page's address read as a request: a tape image in the fragment, a file named in
// the query, and each refusal with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "web_link.h"

namespace {

std::vector<uint8_t> from_hex(std::string_view hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// A recording without its leader: sync byte, "P", start 0x6000, length 5, "HELLO", sum,
// two zeros.
const std::vector<uint8_t> kRecording = from_hex("a550000060050048454c4c4f740000");

std::vector<uint8_t> with_leader(const std::vector<uint8_t>& recording) {
    std::vector<uint8_t> tape(kLeaderBytes + recording.size(), 0);
    std::copy(recording.begin(), recording.end(), tape.begin() + kLeaderBytes);
    return tape;
}

struct Case {
    const char* fragment;
    const char* query;
    LinkAction action;
    std::string_view message;  // for a refusal
    const char* why;
};

TEST(WebLink, AddressesAndTheirRequests) {
    const std::string too_long = "#ztp=" + std::string(kLinkMostChars, 'A');
    const Case cases[] = {
        {"", "", LinkAction::Nothing, {}, "a plain address"},
        {"#top", "?lang=hu", LinkAction::Nothing, {}, "other parts of the address"},
        {"#ztp=pVAAAGAFAEhFTExPdAAA", "", LinkAction::Open, {}, "base64 without the leader"},
        {"ztp=pVAAAGAFAEhFTExPdAAA", "", LinkAction::Open, {}, "without the '#'"},
        {"#ztp=pVAAAGAF%0AAEhFTExPdAAA", "", LinkAction::Open, {}, "broken over two lines"},
        {"#ztp=z.WxrAwJDAyuDh6uPjX8LAAAA", "", LinkAction::Open, {}, "compressed, fixed codes"},
        {"#ztp=z.AQ8A8P-lUAAAYAUASEVMTE90AAA", "", LinkAction::Open, {}, "compressed, stored"},
        {"#ztp=pVAAAGAFAEhFTExPdAAA", "?tape=x.ztp", LinkAction::Open, {}, "the fragment first"},
        {"#ztp=", "", LinkAction::Refuse, link_text::kBad, "nothing after ztp="},
        {"#ztp=%%%", "", LinkAction::Refuse, link_text::kBad, "a broken escape"},
        {"#ztp=pVAA*AGAF", "", LinkAction::Refuse, link_text::kBad, "not base64"},
        {"#ztp=pVAAA", "", LinkAction::Refuse, link_text::kBad, "a cut base64 group"},
        {"#ztp=pV=AAA", "", LinkAction::Refuse, link_text::kBad, "padding inside"},
        {"#ztp=z.pVAAAGAFAEhFTExPdAAA", "", LinkAction::Refuse, link_text::kBad,
         "marked compressed but not"},
        {"#ztp=z.WxrAwJDAyuDh", "", LinkAction::Refuse, link_text::kBad, "a cut compressed stream"},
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
        EXPECT_EQ(r.message, c.message);
        if (r.action == LinkAction::Open) {
            EXPECT_EQ(r.bytes, with_leader(kRecording)) << "the leader put back";
            EXPECT_EQ(r.name, "link.ztp");
        }
    }
}

TEST(WebLink, ATapeImageWithItsLeaderIsTakenAsItIs) {
    // base64 -w0 of a whole tape image: 256 zeros, then the recording.
    std::string text;
    const std::vector<uint8_t> tape = with_leader(kRecording);
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < tape.size(); i += 3) {
        uint32_t v = tape[i] << 16;
        if (i + 1 < tape.size()) v |= tape[i + 1] << 8;
        if (i + 2 < tape.size()) v |= tape[i + 2];
        text += kAlphabet[v >> 18 & 63];
        text += kAlphabet[v >> 12 & 63];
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
        EXPECT_EQ(link_file_name(r.address, &open_as), n.name);
        EXPECT_EQ(open_as, n.open_as);
    }
}

// 120 lines of BASIC-like text, as zlib compresses it with dynamic codes.
std::string basic_text() {
    std::string text;
    for (int n = 1; n <= 120; ++n)
        text += std::to_string(n) + " PRINT \"SOR " + std::to_string(n) + "\";" +
                std::to_string(n) + "*" + std::to_string(n % 7) + "\r";
    return text;
}
constexpr std::string_view kBasicTextDeflated =
    "5dd6bdb123391003e00894c32b99b2ba49f65f298275eeb6762fff580ea025c891410bdf8c8680fffcfef3eb9fff7e"
    "9e"
    "7ffffdf3e3cfb7bffcb13ecfd6f3bd5eebb13fcff6f3bd5ffb713ecfcef37d5ee7119f67f17cc72b1ef97996cf77be"
    "f2"
    "519f67f57cd7cb1efd79d6cf7723cb7c9ecdf33dc8e226a10da90d71dce598184722178ec3e30ba15c440e926fe472"
    "41"
    "39547e10cdc5e58079209d0bcd61f36440d139785e0c284087d09b01c5e840fa20e012e5827219022e512e289723e0"
    "d2"
    "97c6b7b6f82a45b9a05c1b0197281794eb20e012e5827205022e512e285732a0281794ab1850940bcad50c28ca05e5"
    "1a"
    "04dca2dc506ee3df4d941bcaed08b845b9a1dc0b01b7fe3bf9f7dc08b845b9a1dc0701b72837943b10708b7243b993"
    "01"
    "45b9a1dcc580a2dc50ee6640516e28f720e011e581f218021e511e288f23e011e581f22c043ca23c509e8d80473f43"
    "7e"
    "8707018f280f9427f8cd8af2407992014579a03cc580a23c509e6640511e28cf20608832a00c43c0106540198e8021"
    "ca"
    "80321602862803cad8bc57441950c641c0d0fb86174e20608832a08c6440510694510c28ca80329a01451950c62060"
    "8a"
    "32a14c43c014654299cebb4f9409652e044c512694b91130459950e641c0146542998180a9172b6fd6644051269459"
    "0c"
    "28ca84329b01459950e6f07e16654159868025ca82b2d81825ca82b2581a25ca82b2d81b25ca82b2581d25ca82b2d8"
    "1e"
    "25ca82b26e816883b042d82125ca82b2582325ca82b2d8242dca86b2d9242dca86b2d9242dca86b2d9242dca86b2d9"
    "24"
    "2dca86b2d9242dca86b2d9242dca86b2d9242dca86b2d924ad55c9ae6493b4281bca66938c2807ca61938c2807ca61"
    "93"
    "8c2807ca61938c2807ca61938c2807ca61938c2807ca61938c2807ca61938c2807ca61938c2807ca61938c6e028e02"
    "36"
    "89dbd72cb8bbc0ee5ed065609c06c63e71d371605c07c64a71d37d601c08c65671d38960dc08c66271d395609c09c6"
    "6e"
    "71d3a1605c0a9637b56e05e358b0baa9752e18f782f54dad8bc138198c3de35fd3e86e2367d5f8f73abaf3886de35f"
    "03"
    "e92e2467e1f8d746ba23c9d939fe3593ee4e72d68e7f2da53b953cee3cd36770d792e74dadcfe00e26af9b5a9fc1dd"
    "4c"
    "de37b53e833b9b9c2de43a9c9ccb093f48fd3f";

TEST(WebLink, InflateDynamicCodesAndItsBounds) {
    const std::string text = basic_text();
    const std::vector<uint8_t> packed = from_hex(kBasicTextDeflated);
    std::vector<uint8_t> out;
    ASSERT_TRUE(link_inflate(packed.data(), packed.size(), kLinkTapeMostBytes, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
    // One byte fewer than it makes is refused, as is every stream cut short.
    EXPECT_FALSE(link_inflate(packed.data(), packed.size(), text.size() - 1, out));
    for (size_t cut = 0; cut < packed.size(); cut += 37)
        EXPECT_FALSE(link_inflate(packed.data(), cut, kLinkTapeMostBytes, out)) << cut;
    // Block type 3 does not exist.
    const uint8_t reserved[] = {0x07, 0x00};
    EXPECT_FALSE(link_inflate(reserved, sizeof reserved, kLinkTapeMostBytes, out));
    // A match reaching back before the start.
    const uint8_t before_start[] = {0x03, 0x02, 0x00};  // fixed codes: length 3, distance 1
    EXPECT_FALSE(link_inflate(before_start, sizeof before_start, kLinkTapeMostBytes, out));
}

TEST(WebLink, ARecordingIsALeaderHeardWholeAndTheSyncByte) {
    struct Tape {
        std::vector<uint8_t> bytes;
        bool holds;
        const char* why;
    };
    std::vector<uint8_t> short_leader(kLeaderHeard - 1, 0);
    short_leader.push_back(kSyncByte);
    std::vector<uint8_t> after_garbage = {1, 2, 3};
    const std::vector<uint8_t> recording = with_leader(kRecording);
    after_garbage.insert(after_garbage.end(), recording.begin(), recording.end());
    const Tape tapes[] = {
        {recording, true, "a recording"},
        {after_garbage, true, "a recording after some noise"},
        {short_leader, false, "a leader too short to be heard"},
        {std::vector<uint8_t>(1000, 0), false, "only zeros"},
        {kRecording, false, "no leader"},
        {{}, false, "nothing"},
    };
    for (const Tape& t : tapes)
        EXPECT_EQ(link_holds_recording(t.bytes.data(), t.bytes.size()), t.holds) << t.why;
}

}  // namespace
