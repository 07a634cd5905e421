// The page's address as a request: a tape image carried in the fragment (#ztp=) or a
// file named in the query (?tape=). Plain C++, so that the native tests and the fuzz
// target read addresses exactly as the page does.
//
// A carried tape image is base64 (either alphabet, padding optional) of the image,
// whole or without its leading zeros, or "z." and base64 of that as a zlib stream
// (deflate with its check sum). A leader is put back before a first recording that
// lacks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Browsers refuse to open longer addresses (Chromium's limit, 2 MB).
inline constexpr size_t kLinkMostChars = 2 * 1024 * 1024;
// Bounds on what a link may bring: the unpacked tape image of a #ztp= link, and
// the answer fetched for ?tape= (a WAV tape of some minutes).
inline constexpr size_t kLinkTapeMostBytes = 16 * 1024 * 1024;
inline constexpr size_t kFetchMostBytes = 64 * 1024 * 1024;
// The leader a recording starts with, and what the loader waits for of it.
inline constexpr size_t kLeaderBytes = 256;
inline constexpr size_t kLeaderHeard = 128;
inline constexpr uint8_t kSyncByte = 0xA5;
inline constexpr std::string_view kCompressedMark = "z.";

enum class LinkAction {
    Nothing,  // the address carries no program
    Open,     // `bytes` is the tape image, opened as `name`
    Fetch,    // `address` names the file to fetch (the page checks where it ends up)
    Refuse,   // `message` says why
};

struct LinkRequest {
    LinkAction action = LinkAction::Nothing;
    std::vector<uint8_t> bytes;
    std::string address;
    std::string name;
    std::string message;
};

// `fragment` and `query` as the browser gives them (location.hash, location.search),
// with or without their leading '#' and '?'. A fragment's program comes first.
LinkRequest link_parse(std::string_view fragment, std::string_view query);

// The name a fetched file is shown and opened as: the last part of its path, decoded.
// `open_as` gets the same name, with ".ztp" added where the extension is not one the
// page opens, since any other file is taken for a tape image.
std::string link_file_name(std::string_view address, std::string* open_as);

// A tape image holds a recording where the loader would find one: a leader heard
// whole and the sync byte after it. Anything else would only run the tape out.
bool link_holds_recording(const uint8_t* bytes, size_t size);

// The texts of the refusals.
namespace link_text {
inline constexpr std::string_view kBad = "A címben megadott program hibás.";
inline constexpr std::string_view kTooLong =
    "A címben megadott program túl hosszú: a böngészők legfeljebb 2 MB-os címet nyitnak meg.";
inline constexpr std::string_view kEmptyTape = "A címben a tape= után nincs megadva file.";
inline constexpr std::string_view kNotTape = "A file nem kazettakép: nincs rajta felvétel.";
}  // namespace link_text
