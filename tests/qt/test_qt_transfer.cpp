// Text pasted with Shift+Insert and files dropped on the window, through the real
// window on the offscreen platform.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>

#include "commands.h"
#include "firmware.h"
#include "history.h"
#include "keyboard.h"
#include "keymap.h"
#include "machine.h"
#include "memory.h"
#include "menu.h"
#include "qt_fixture.h"
#include "snapshot.h"
#include "tape.h"
#include "typing.h"

namespace {

constexpr uint32_t kLeftShiftX = 50;  // X key codes
constexpr uint32_t kInsertX = 118;
constexpr const char* kLoadFailed = "A megadott file betöltése sikertelen.";
constexpr const char* kUnknownType = "Ismeretlen file típus.";

bool on_screen(const std::string& wanted) {
    return typing_screen_text().find(wanted) != std::string::npos;
}

bool shift_down() {
    return (keyboard_read(0xE802) & 0x04) == 0;
}

std::vector<uint8_t> bytes_from(uint8_t first, int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
    return v;
}

}  // namespace

class TransferTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        run_frames(100);  // to BASIC's prompt
        ASSERT_TRUE(on_screen("BASIC")) << typing_screen_text();
    }

    // Frames until `wanted` shows on the screen, at most `limit`.
    static bool run_until(const std::string& wanted, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (on_screen(wanted)) return true;
            run_frames(1);
        }
        return on_screen(wanted);
    }
    static void run_until_typed(int limit = 5000) {
        for (int i = 0; i < limit && typing_busy(); ++i) run_frames(1);
        ASSERT_FALSE(typing_busy());
        // Then what the last line set off (a listing that scrolls) runs to BASIC's prompt.
        for (int i = 0; i < limit && !typing_at_prompt(); ++i) run_frames(1);
        run_frames(2);
    }

    static void drop(const std::vector<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(QList<QUrl>(urls.begin(), urls.end()));
        // A drop goes to the widget that took the drag when it entered.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window_widget(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent e(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_widget(), &e);
        settle();
    }
    void drop(const std::vector<std::string>& names) const {
        std::vector<QUrl> urls;
        for (const std::string& n : names)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file(n).string())));
        drop(urls);
    }

    // The range dialog of a dropped memory image: these texts, then OK.
    void then_range(const char* start, const char* end) {
        then([start, end](QDialog& d) {
            ASSERT_EQ(qobject_cast<QFileDialog*>(&d), nullptr) << "the file is chosen already";
            d.findChild<QLineEdit*>(kRangeStartName)->setText(start);
            d.findChild<QLineEdit*>(kRangeEndName)->setText(end);
            d.accept();
        });
    }

    static void paste(const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        key(true, Qt::Key_Shift, kLeftShiftX);
        key(true, Qt::Key_Insert, kInsertX, Qt::ShiftModifier);
        key(false, Qt::Key_Insert, kInsertX, Qt::ShiftModifier);
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const SeenDialog& s : seen)
            if (!s.file && s.range_start.empty()) out.push_back(s.title + ": " + s.text);
        return out;
    }
};

TEST_F(TransferTest, ADroppedTapeImageIsAttachedLoadedAndRun) {
    // A tape made by the machine: a program typed, saved, then the machine started cold.
    ASSERT_TRUE(typing_begin("10 PRINT \"SOR\";3*7\nSAVE \"ELSO\"\n", nullptr));
    then_choose(file("PROG.ZTP"));  // the name the save asks for
    run_until_typed();
    ASSERT_GT(std::filesystem::file_size(file("PROG.ZTP")), 256u);
    trigger(cmd::ColdRestart);
    run_frames(100);
    ASSERT_FALSE(on_screen("SOR 21"));

    drop({"PROG.ZTP"});  // the extension in capitals is still a tape image
    EXPECT_TRUE(typing_busy());
    ASSERT_TRUE(run_until("SOR 21", 3000)) << typing_screen_text();
    EXPECT_NE(typing_screen_text().find("LOAD\n"), std::string::npos) << typing_screen_text();
    EXPECT_NE(typing_screen_text().find("RUN\n"), std::string::npos) << typing_screen_text();
    EXPECT_TRUE(messages().empty());
}

TEST_F(TransferTest, ADroppedTapeWithoutAProgramTypesNoRunAndSaysWhy) {
    write_file("junk.ztp", std::vector<uint8_t>(300, 0x5A));
    drop({"junk.ztp"});
    for (int i = 0; i < 3000 && typing_busy(); ++i) run_frames(1);
    run_frames(20);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Hiba!: A betöltés nem sikerült: Vége a kazettának"});
    EXPECT_EQ(typing_screen_text().find("RUN"), std::string::npos) << typing_screen_text();
}

// Dragged from another program, which keeps the focus: the machine runs for the load
// and stops again once it is typed. Drops made meanwhile do not pile up: the latest
// waits for the load under way, the others are left.
TEST_F(TransferTest, DropsLoadAtOnceInTheBackgroundAndOnlyTheLatestWaits) {
    struct Tape {
        const char* name;
        const char* program;
        const char* output;
    };
    const std::array<Tape, 3> tapes = {{
        {"egy.ztp", "10 PRINT \"EGY\";1\n", "EGY 1"},
        {"ket.ztp", "10 PRINT \"KET\";2\n", "KET 2"},
        {"har.ztp", "10 PRINT \"HAR\";3\n", "HAR 3"},
    }};
    for (const Tape& t : tapes) {
        ASSERT_TRUE(typing_begin(std::string("NEW\n") + t.program + "SAVE \"P\"\n", nullptr));
        then_choose(file(t.name));
        run_until_typed();
        ASSERT_GT(std::filesystem::file_size(file(t.name)), 256u) << t.name;
    }
    trigger(cmd::ColdRestart);
    run_frames(100);

    app_activated(false);
    ASSERT_EQ(g_bActive, 0);
    drop({tapes[0].name});
    EXPECT_EQ(g_bActive, 1) << "the machine runs for the drop";
    drop({tapes[1].name});
    drop({tapes[2].name});
    g_Timer = 0;
    for (int i = 0; i < 20'000 && g_bActive; ++i) desktop_pass();
    g_Timer = 1;
    EXPECT_EQ(g_bActive, 0) << "back to waiting in the background";
    EXPECT_TRUE(on_screen(tapes[0].output)) << typing_screen_text();
    EXPECT_FALSE(on_screen(tapes[1].output)) << typing_screen_text();
    EXPECT_TRUE(on_screen(tapes[2].output)) << typing_screen_text();
    EXPECT_TRUE(typing_at_prompt()) << typing_screen_text();
    EXPECT_FALSE(typing_busy());
    EXPECT_TRUE(messages().empty());

    app_activated(true);
    EXPECT_EQ(g_bActive, 1);
}

TEST_F(TransferTest, ADropWhilePausedWaitsForThePause) {
    trigger(cmd::Pause);
    app_activated(false);
    write_file("m.zvs", {});
    drop({"m.zvs"});  // refused: too short, with its box
    EXPECT_EQ(g_bActive, 0) << "a pause holds also for a drop";
    trigger(cmd::Pause);
    EXPECT_EQ(g_bActive, 1);
    run_frames(1);
    EXPECT_EQ(g_bActive, 0) << "nothing to type: one frame, then the background again";
}

TEST_F(TransferTest, ADroppedWavTapeIsAttachedAndPlays) {
    // A header, then low samples, which give the cassette input bit 1.
    // 8-bit mono at 44 100 Hz; the data size 0 of a recording never closed.
    std::vector<uint8_t> wav = {'R', 'I', 'F',  'F',  0,   0,   0,    0,    'W', 'A', 'V',
                                'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                1,   0,   0x44, 0xAC, 0,   0,   0x44, 0xAC, 0,   0,   1,
                                0,   8,   0,    'd',  'a', 't', 'a',  0,    0,   0,   0};
    wav.insert(wav.end(), 20000, 50);
    write_file("tape.Wav", wav);
    const auto rom_is_plain = [] {
        return std::equal(ZV4eprom.begin(), ZV4eprom.end(), machine.memory.begin());
    };
    ASSERT_FALSE(rom_is_plain()) << "the traps are in the ROM copy";

    drop({"tape.Wav"});
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(rom_is_plain()) << "the traps make way for the WAV tape";
    EXPECT_NE(machine.z80_state.wav_next_sample, 0u);
    EXPECT_EQ(machine.loading, 0) << "the transport stays as it was";
    trigger(cmd::PlayRecord);
    run_frames(2);
    EXPECT_EQ(machine.tape_read_in, 1);
}

TEST_F(TransferTest, ADroppedSnapshotLoadsRegistersAndRam) {
    machine.z80_state.hl = 0x1234;
    machine.z80_state.pc = 0x4567;
    machine.z80_state.ix = 0x89AB;
    machine.memory[0x5000] = 0x5A;
    machine.memory[0x1FFFF] = 0xA5;
    ASSERT_EQ(snapshot_save(file("s.zvs").string(), machine), 1);
    machine.z80_state.hl = machine.z80_state.pc = machine.z80_state.ix = 0;
    machine.memory[0x5000] = machine.memory[0x1FFFF] = 0;

    drop({"s.zvs"});
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(machine.z80_state.hl, 0x1234);
    EXPECT_EQ(machine.z80_state.pc, 0x4567);
    EXPECT_EQ(machine.z80_state.ix, 0x89AB);
    EXPECT_EQ(machine.memory[0x5000], 0x5A);
    EXPECT_EQ(machine.memory[0x1FFFF], 0xA5);

    // One byte short: refused with the failure box, nothing changed.
    std::vector<uint8_t> short_one(kSnapshotSize - 1, 0x77);
    write_file("short.zvs", short_one);
    drop({"short.zvs"});
    EXPECT_EQ(messages(), std::vector<std::string>{std::string("Hiba!: ") + kLoadFailed});
    EXPECT_EQ(machine.z80_state.pc, 0x4567);
    EXPECT_EQ(machine.memory[0x5000], 0x5A);
}

// The past is never replayed across a drop: a going back to a moment after it finds
// the machine with what the dropped file brought.
TEST_F(TransferTest, GoingBackToAfterADropKeepsWhatItChanged) {
    machine.memory[0x5000] = 0x5A;
    ASSERT_EQ(snapshot_save(file("s.zvs").string(), machine), 1);
    machine.memory[0x5000] = 0;
    run_frames(60);
    drop({"s.zvs"});
    ASSERT_EQ(machine.memory[0x5000], 0x5A);
    run_frames(75);
    ASSERT_EQ(history_back_seconds(1), HistoryOutcome::Done);
    EXPECT_EQ(machine.memory[0x5000], 0x5A);
}

TEST_F(TransferTest, ADroppedMemoryImageLoadsAtTheRangeAsked) {
    struct Case {
        const char* name;
        const char* start;  // null: the dialog is cancelled
        const char* end;
        uint16_t loaded_at;
        int loaded;  // bytes of the 100-byte file stored
        bool reset;
        bool failure_box;
    };
    const Case cases[] = {
        {"ten.bin", "4000", "4009", 0x4000, 10, false, false},
        {"whole.ROM", "5000", "5000", 0x5000, 100, false, false},  // end not above start
        {"low.bin", "3FF0", "3FFF", 0x3FF0, 16, true, false},      // into the ROM area
        {"defaults.bin", "0000", "FFFF", 0x0000, 100, true, false},
        {"nohex.bin", "x", "FFFF", 0x0000, 0, false, true},
        {"cancel.bin", nullptr, nullptr, 0x0000, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before(machine.memory.begin(), machine.memory.begin() + 0x10000);
        write_file(c.name, bytes_from(0x80, 100));
        machine.z80_state.pc = 0x7777;
        seen.clear();
        if (c.start)
            then_range(c.start, c.end);
        else
            then_cancel();
        drop({c.name});

        ASSERT_GE(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "ROM/BIN betöltése...");
        EXPECT_EQ(seen[0].range_start, "0000");
        EXPECT_EQ(seen[0].range_end, "FFFF");
        for (uint32_t a = 0; a < 0x10000; ++a) {
            const bool inside = a >= c.loaded_at && a < uint32_t{c.loaded_at} + c.loaded;
            const uint8_t want = inside ? static_cast<uint8_t>(0x80 + a - c.loaded_at) : before[a];
            ASSERT_EQ(machine.memory[a], want) << std::hex << a;
        }
        EXPECT_EQ(machine.z80_state.pc == 0, c.reset);
        EXPECT_EQ(messages(), c.failure_box
                                  ? std::vector<std::string>{std::string("Hiba!: ") + kLoadFailed}
                                  : std::vector<std::string>{});
        std::copy(before.begin(), before.end(), machine.memory.begin());
    }
}

TEST_F(TransferTest, AnUnknownOrUnreadableDropChangesNothing) {
    write_file("notes.txt", bytes_from('A', 10));
    write_file("empty.ztp", {});
    std::filesystem::create_directories(file("folder.zvs"));
    struct Case {
        QUrl url;
        const char* message;
    };
    const auto local = [&](const char* name) {
        return QUrl::fromLocalFile(QString::fromStdString(file(name).string()));
    };
    const Case cases[] = {
        {local("notes.txt"), kUnknownType},
        {local("missing.bin"), kLoadFailed},  // asks for no range and resets nothing
        {local("missing.ztp"), kLoadFailed},
        {local("empty.ztp"), kLoadFailed},  // no program: the load would never end
        {local("folder.zvs"), kLoadFailed},
        {QUrl("http://example.com/game.ztp"), kLoadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        const std::vector<uint8_t> before(machine.memory.begin(), machine.memory.end());
        machine.z80_state.pc = 0x7777;
        seen.clear();
        drop(std::vector<QUrl>{c.url});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Hiba!");
        EXPECT_EQ(seen[0].text, c.message);
        EXPECT_FALSE(typing_busy());
        EXPECT_EQ(machine.z80_state.pc, 0x7777);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), machine.memory.begin()));
    }
}

TEST_F(TransferTest, SeveralDroppedFilesAreOpenedInOrder) {
    write_file("first.bin", std::vector<uint8_t>(4, 0x11));
    write_file("second.bin", std::vector<uint8_t>(4, 0x22));
    write_file("notes.txt", {});
    then_range("6000", "6003");
    then([](QDialog& d) { d.accept(); });  // the box about notes.txt
    then_range("6000", "6001");
    drop({"first.bin", "notes.txt", "second.bin"});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].range_start, "0000");
    EXPECT_EQ(seen[1].text, kUnknownType);
    EXPECT_EQ(seen[2].range_start, "0000");
    EXPECT_EQ(
        (std::vector<uint8_t>(machine.memory.begin() + 0x6000, machine.memory.begin() + 0x6004)),
        (std::vector<uint8_t>{0x22, 0x22, 0x11, 0x11}));
}

TEST_F(TransferTest, TheWindowTakesDragsOfFilesOnly) {
    QMimeData files, text;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(file("a.ztp").string()))});
    text.setText(QStringLiteral("PRINT 1"));
    for (QMimeData* mime : {&files, &text}) {
        QDragEnterEvent e(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        QApplication::sendEvent(window_widget(), &e);
        EXPECT_EQ(e.isAccepted(), mime == &files);
    }
}

TEST_F(TransferTest, ShiftInsertTypesTheClipboardWithItsOwnShifts) {
    // The user's Shift stays held all along; the digits come out as digits all the same,
    // and the quotes, which need the machine's SH, come out as quotes.
    paste("PRINT \"A\";6*7\r\n");
    EXPECT_FALSE(shift_down()) << "the host Shift let go at the paste";
    EXPECT_TRUE(typing_busy());
    run_until_typed();
    key(false, Qt::Key_Shift, kLeftShiftX);
    EXPECT_NE(typing_screen_text().find("] PRINT \"A\";6*7\nA 42\n]"), std::string::npos)
        << typing_screen_text();
    // One line end for CR LF: no empty prompt line after the answer.
    EXPECT_EQ(typing_screen_text().find("]\n]"), std::string::npos) << typing_screen_text();
    EXPECT_TRUE(messages().empty());
}

TEST_F(TransferTest, ALongPastedProgramListsBackExactly) {
    // Lines of BASIC's longest, 60 characters, with CR LF line ends as other programs
    // copy them; BASIC is busy after each Enter, longer than a key is held.
    constexpr int kLines = 120;
    const std::string chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0123456789:;,=.?!#$%&'()*+<->/@^[]{}_|~";
    std::vector<std::string> lines;
    std::string clipboard;
    for (int n = 1; n <= kLines; ++n) {
        std::string line = std::to_string(n * 10) + " PRINT \"";
        for (size_t i = 0; line.size() < 59; ++i) line += chars[(n * 5 + i) % chars.size()];
        lines.push_back(line + "\"");
        clipboard += lines.back() + "\r\n";
    }
    paste(clipboard);
    key(false, Qt::Key_Shift, kLeftShiftX);
    run_until_typed(kLines * 60 * 4);
    for (int from = 1; from <= kLines; from += 20) {
        const std::string command =
            "LIST " + std::to_string(from * 10) + "-" + std::to_string((from + 19) * 10);
        paste(command + "\n");
        key(false, Qt::Key_Shift, kLeftShiftX);
        run_until_typed();
        std::string listing = command + "\n";
        for (int n = from; n < from + 20; ++n) listing += lines[n - 1] + "\n";
        EXPECT_NE(typing_screen_text().find(listing + "]"), std::string::npos)
            << listing << "\n"
            << typing_screen_text();
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(TransferTest, APasteTheMachineDoesNotTakeStopsWithABox) {
    ASSERT_TRUE(typing_begin("10 GOTO 10\nRUN\n", nullptr));
    run_until_typed();
    paste("PRINT 1\n");
    key(false, Qt::Key_Shift, kLeftShiftX);
    run_frames(kTypingPatienceFrames + 5);
    EXPECT_FALSE(typing_busy());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Hiba!: A gép 10 másodpercig nem vette át a "
                                       "szöveg 1. karakterét ('P'); a gépelés leállt."});
    EXPECT_FALSE(host_key_is_down('P'));
}

TEST_F(TransferTest, AnUntypablePasteShowsWhyAndTypesNothing) {
    paste("PRINT 5€");
    key(false, Qt::Key_Shift, kLeftShiftX);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Hiba!");
    EXPECT_NE(seen[0].text.find("'€'"), std::string::npos) << seen[0].text;
    EXPECT_FALSE(typing_busy());
    run_frames(50);
    EXPECT_FALSE(on_screen("PRINT")) << typing_screen_text();
}

TEST_F(TransferTest, PasteWaitsForTheMachineToRun) {
    trigger(cmd::FastLoad);  // a frame per pass, so each key can be watched
    trigger(cmd::Pause);
    paste("PRINT 1\n");
    key(false, Qt::Key_Shift, kLeftShiftX);
    EXPECT_FALSE(typing_busy()) << "no paste while paused";

    // Typing stops with the frames: a pause in the middle holds it, and the key typed
    // when the pause came stays down until the machine runs again.
    trigger(cmd::Pause);
    ASSERT_TRUE(typing_begin("PRINT 1\n", nullptr));
    run_frames(2);
    trigger(cmd::Pause);
    ASSERT_TRUE(host_key_is_down('P'));
    for (int i = 0; i < 50; ++i) {
        QTimer::singleShot(0, qApp, [] {});  // something for the idle pass to wake up to
        desktop_pass();
    }
    EXPECT_TRUE(host_key_is_down('P'));
    trigger(cmd::Pause);
    run_frames(3);
    EXPECT_FALSE(host_key_is_down('P')) << "the typing goes on";
    run_until_typed();
    EXPECT_NE(typing_screen_text().find("] PRINT 1\n 1\n"), std::string::npos)
        << typing_screen_text();
    trigger(cmd::FastLoad);
}
