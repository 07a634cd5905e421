// The dialogs: each file kind's dialog, the extension rule, the range fields of the
// memory image commands, snapshots, message boxes, the About box and the keyboard
// layout picture, all through the real dialogs answered as a user would.
#include <sys/stat.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <iostream>

#include "memory.h"
#include "menu.h"
#include "qt_fixture.h"
#include "tape.h"
#include "ui.h"

namespace {

// Byte i holds i + 1, so counting_bytes(100) gives 1 to 100. With n up to 255 no byte is 0, which
// lets a test tell a loaded byte from cleared memory; at 256 the last one would wrap to 0.
std::vector<uint8_t> counting_bytes(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    return v;
}

}  // namespace

// Answers are queued with then() or a then_choose variant before the trigger that opens the
// dialog, and are used in the order queued. `seen` grows with each dialog shown, so a test that
// checks one step by itself clears it first.
class DialogTest : public DesktopTest {
  protected:
    // Chooses `path` without the dialog's own checks, as a name typed for a place
    // that turns out not to work.
    void then_choose_unchecked(const std::filesystem::path& path, const char* start = nullptr,
                               const char* end = nullptr) {
        // The path is copied into the answer, but start and end are kept as bare pointers, so
        // their text must still exist when the dialog opens; string literals do. Null leaves a
        // field at what the dialog put there, while "" empties it.
        then([path, start, end](QDialog& d) {
            if (start) d.findChild<QLineEdit*>(kRangeStartName)->setText(start);
            if (end) d.findChild<QLineEdit*>(kRangeEndName)->setText(end);
            static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(path.string()));
            // Calling done() directly skips QFileDialog's accept(), which would refuse a missing
            // file or folder and keep the dialog open.
            d.done(QDialog::Accepted);
        });
    }
    // File dialogs are left out, so what remains is the boxes, each as "title: text" in the order
    // shown since `seen` was last cleared. An empty result means that no box came up.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const SeenDialog& s : seen)
            if (!s.file) out.push_back(s.title + ": " + s.text);
        return out;
    }
};

TEST_F(DialogTest, EachFileKindShowsItsDialog) {
    struct Case {
        // 0 stands for no menu command; the loop then asks for the file name through
        // get_ui_prompt_for_filename() itself.
        int command;
        const char* title;
        bool save;
        std::vector<std::string> filters;
        bool confirm_overwrite;
        bool range;
    };
    const std::vector<std::string> wav = {"WAV files (*.wav)", "All (*.*)"};
    const std::vector<std::string> zvs = {"Zilvart snapshot files (*.zvs)", "All Files (*.*)"};
    const std::vector<std::string> bin = {"ROM/BIN files (*.rom;*.bin)", "All Files (*.*)"};
    const std::vector<std::string> ztp = {"Zilvart tape files (*.ztp)", "All Files (*.*)"};
    const Case cases[] = {
        {cmd::CreateWav, "Mentés WAV formátumban", true, wav, false, false},
        {cmd::AttachWav, "WAV kazettaállomány csatolása", false, wav, false, false},
        {cmd::SaveSnapshot, "ZVS file mentés", true, zvs, true, false},
        {cmd::LoadSnapshot, "ZVS file beolvasás", false, zvs, false, false},
        {cmd::LoadBin, "ROM/BIN betöltése...", false, bin, false, true},
        {cmd::LoadCharset,
         "Karakterkészlet betöltése...",
         false,
         {"ROM/BIN/CHR files (*.rom;*.bin;*.chr)", "All Files (*.*)"},
         false,
         false},
        {cmd::SaveBin, "ROM/BIN kimentése...", true, bin, false, true},
        {cmd::AttachZtp, "ZTP kazettaállomány csatolása...", false, ztp, false, false},
        {0, "ZTP kazettaállomány mentése...", true, ztp, true, false},  // the tape-save trap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        seen.clear();
        // No answer is queued here, so the dialog is cancelled, and the direct call has to report
        // that as an empty name.
        if (c.command)
            trigger(c.command);
        else
            EXPECT_EQ(get_ui_prompt_for_filename(), "");
        ASSERT_EQ(seen.size(), 1u) << "a cancelled dialog and nothing after it";
        const SeenDialog& s = seen[0];
        EXPECT_TRUE(s.file);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.save, c.save);
        EXPECT_EQ(s.filters, c.filters);
        // The overwrite question has a meaning for saving only, so the value in the table's open
        // rows is not compared.
        if (c.save) {
            EXPECT_EQ(s.confirm_overwrite, c.confirm_overwrite);
        }
        // A dialog without range fields is recorded with empty strings, so this also checks that
        // the fields are absent where they do not belong.
        EXPECT_EQ(s.range_start, c.range ? "0000" : "");
        EXPECT_EQ(s.range_end, c.range ? "FFFF" : "");
    }
}

// The labels are shown as written; what passes is the filter's own patterns, with
// "*.*" for every file, also one without a dot.
TEST_F(DialogTest, FiltersLetThroughTheirOwnPatterns) {
    // One name for each edge: no dot at all, an upper-case extension, a foreign extension, and
    // "dchr", which ends in chr without a dot before it.
    const std::vector<std::string> names = {"noext", "a.rom", "b.BIN", "c.txt", "dchr"};
    const auto passing = [&](QFileDialog& fd, const QString& label) {
        auto* combo = fd.findChild<QComboBox*>("fileTypeCombo");
        EXPECT_NE(combo, nullptr);
        // ASSERT_NE cannot be used in a lambda that returns a value, so the null case is reported
        // above and left by hand here.
        if (!combo) return std::vector<std::string>{};
        const int i = combo->findText(label);
        EXPECT_GE(i, 0) << label.toStdString();
        combo->setCurrentIndex(i);
        // Setting the index from code does not send the signals of a user's choice, and the dialog
        // changes its filter on those, so they are sent by hand.
        emit combo->activated(i);
        emit combo->textActivated(label);
        const QStringList patterns = fd.findChild<QFileSystemModel*>()->nameFilters();
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (QDir::match(patterns, QString::fromStdString(n))) out.push_back(n);
        return out;
    };
    then([&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        // Read before passing() picks another filter, as that replaces the model's patterns.
        const auto shown = fd.findChild<QFileSystemModel*>()->nameFilters();
        EXPECT_EQ(shown, QStringList({"*.rom", "*.bin"})) << "the first filter from the start";
        EXPECT_EQ(passing(fd, "All Files (*.*)"), names);
        EXPECT_EQ(passing(fd, "ROM/BIN files (*.rom;*.bin)"),
                  (std::vector<std::string>{"a.rom", "b.BIN"}));
    });
    trigger(cmd::LoadBin);
    then([&](QDialog& d) {
        // "dchr" is expected although the label says "*.chr": the pattern in use for this kind
        // asks for no dot.
        EXPECT_EQ(passing(static_cast<QFileDialog&>(d), "ROM/BIN/CHR files (*.rom;*.bin;*.chr)"),
                  (std::vector<std::string>{"a.rom", "b.BIN", "dchr"}));
    });
    trigger(cmd::LoadCharset);
    EXPECT_EQ(seen.size(), 2u);
}

// Qt's own texts of a file dialog are Hungarian, as the rest of the program.
TEST_F(DialogTest, FileDialogSpeaksHungarian) {
    std::vector<std::string> texts;
    then([&](QDialog& d) {
        // The three labels go in first and the buttons after them, the same order as in `english`
        // below, since the two lists are compared by index.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            if (auto* l = d.findChild<QLabel*>(name)) texts.push_back(l->text().toStdString());
        for (QPushButton* b :
             d.findChild<QDialogButtonBox*>("buttonBox")->findChildren<QPushButton*>())
            texts.push_back(b->text().toStdString());
    });
    trigger(cmd::AttachZtp);
    // Stops here on a wrong count, because the loop and texts[4] below index without a check.
    ASSERT_EQ(texts.size(), 5u);
    const std::vector<std::string> english = {"Look in:", "File name:", "Files of type:", "&Open",
                                              "Cancel"};
    for (size_t i = 0; i < texts.size(); ++i) {
        std::cout << "[ texts    ] " << english[i] << " -> " << texts[i] << "\n";
        EXPECT_NE(texts[i], english[i]);
    }
    EXPECT_EQ(texts[4], "Mégse");
}

TEST_F(DialogTest, DialogsHaveNoMinimiseOrMaximiseAndTheAboutBoxAFixedSize) {
    for (int command : {cmd::About, cmd::Keyboard}) {
        SCOPED_TRACE(command);
        then([command](QDialog& d) {
            const Qt::WindowFlags f = d.windowFlags();
            EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
            EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
            EXPECT_TRUE(f & Qt::WindowTitleHint);
            // With equal minimum and maximum sizes the window cannot be resized. This is checked
            // for both dialogs, the version text for the About box alone.
            EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "fixed size";
            if (command == cmd::About) {
                EXPECT_TRUE(
                    d.findChild<QLabel*>("about_text")->text().contains(ZILVART_VERSION_TEXT));
            }
        });
        trigger(command);
    }
}

TEST_F(DialogTest, SaveAddsTheExtensionToANameWithoutADot) {
    std::filesystem::create_directories(file("my.dir"));
    struct Case {
        // `typed` is the name given to the dialog, `written` the file that must exist afterwards:
        // "snap" becomes "snap.zvs", while "snap.old" has a dot and stays as it is.
        std::filesystem::path typed, written;
    };
    const Case cases[] = {
        {file("snap"), file("snap.zvs")},
        {file("snap.old"), file("snap.old")},
        // A dot in a folder's name is no extension of the file.
        {file("my.dir") / "snap", file("my.dir") / "snap.zvs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.string());
        then_choose(c.typed);
        trigger(cmd::SaveSnapshot);
        EXPECT_TRUE(std::filesystem::exists(c.written));
        EXPECT_EQ(std::filesystem::file_size(c.written), 115238u);
    }
}

TEST_F(DialogTest, SnapshotRoundTripAndFailedSave) {
    machine.memory[0x6000] = 0x42;
    then_choose(file("s"));
    trigger(cmd::SaveSnapshot);
    // Cleared between save and load, so that 0x42 can come back only from the file.
    machine.memory[0x6000] = 0;
    then_choose(file("s.zvs"));
    trigger(cmd::LoadSnapshot);
    EXPECT_EQ(machine.memory[0x6000], 0x42);

    then_choose_unchecked(file("no such folder") / "s");
    trigger(cmd::SaveSnapshot);
    // `seen` was not cleared since the start, so a single message also shows that the save and the
    // load before it brought up no box.
    EXPECT_EQ(messages(), std::vector<std::string>{"Hiba!: A kimentés sikertelen."});

    // Cancelled: nothing loaded, nothing said.
    seen.clear();
    // Differs from the 0x42 held in the snapshot, so a load in spite of the cancel would show.
    machine.memory[0x6000] = 7;
    trigger(cmd::LoadSnapshot);
    EXPECT_EQ(machine.memory[0x6000], 7);
    EXPECT_TRUE(messages().empty());
}

// Each load command of the menus shows the box a drop of the same file shows, and
// changes nothing.
TEST_F(DialogTest, LoadCommandsShowTheBoxOfADropOfTheSameFile) {
    write_file("short.zvs", {'Z', 'V', '0', '1'});
    // A named pipe exists but is no regular file. Opening one for reading normally blocks until
    // somebody writes to it, so a load that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    // This tape is attached before the failing loads; its one byte, read at the end, shows that
    // none of them replaced it or moved past it.
    write_file("t.ztp", {0x5A});
    then_choose(file("t.ztp"));
    trigger(cmd::AttachZtp);
    struct Case {
        int command;
        const char* name;
    };
    const Case cases[] = {
        {cmd::LoadSnapshot, "short.zvs"},
        {cmd::LoadSnapshot, "fifo"},
        {cmd::AttachZtp, "fifo"},
        {cmd::AttachWav, "fifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // A marker for the snapshot cases: a load that failed halfway and had already written to
        // memory would change it.
        machine.memory[0x6000] = 7;
        then_choose_unchecked(file(c.name));
        trigger(c.command);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"Hiba!: A megadott file betöltése sikertelen."});
        EXPECT_EQ(machine.memory[0x6000], 7);
    }
    EXPECT_EQ(tape_load_byte(), 0x5A) << "the attached tape stays";
}

// A save the desktop could not make, or refused, says so in a box, the old file kept.
TEST_F(DialogTest, FailedAndRefusedSavesShowTheirBox) {
    ASSERT_EQ(mkfifo(file("pipe.bin").c_str(), 0600), 0);
    write_file("t.ztp", {0x5A});
    then_choose(file("t.ztp"));
    // Attached first, so that t.ztp is the tape being read when the WAV is to be created over it
    // below.
    trigger(cmd::AttachZtp);
    seen.clear();
    // The range is a valid one, so the refusal can only be about the pipe.
    then_choose_unchecked(file("pipe.bin"), "4000", "4010");
    trigger(cmd::SaveBin);
    then_choose_unchecked(file("t.ztp"));
    trigger(cmd::CreateWav);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Hiba!: Ide nem lehet menteni, nem közönséges file: " + file("pipe.bin").string(),
                  "Hiba!: A most olvasott szalagra nem lehet menteni: " + file("t.ztp").string(),
              }));
    // The attached tape still gives its byte after the refused WAV.
    EXPECT_EQ(tape_load_byte(), 0x5A);
}

TEST_F(DialogTest, LoadingAMemoryRange) {
    write_file("img.bin", counting_bytes(100));
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        // `loaded` is 0 where nothing may be written; `at` is then just a cell that must still be
        // 0.
        int at, loaded;  // where the bytes land and how many
        bool resets;
        std::vector<std::string> messages;
    };
    // The end address is included: 4000 to 4009 is 10 bytes. "04000" is cut to "0400", so the load
    // starts at 0x0400, and the file's 100 bytes end long before FFFF. The two rows that start
    // below 0x4000 expect the reset.
    const Case cases[] = {
        {"a range of 10 bytes", "4000", "4009", 0x4000, 10, false, {}},
        {"end not above start: the whole file", "5000", "5000", 0x5000, 100, false, {}},
        {"five characters, four digits read", "04000", "FFFF", 0x0400, 100, true, {}},
        {"in the ROM area: the processor is reset", "3FF0", "3FFF", 0x3FF0, 16, true, {}},
        {"no hexadecimal digit: nothing at all",
         "zz",
         "FFFF",
         0x4000,
         0,
         false,
         {"Hiba!: A megadott file betöltése sikertelen."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case cleared memory, without which bytes left by the case before could pass
        // for loaded ones.
        memory_reset();
        seen.clear();
        // A marker that a reset turns into 0; a load that leaves the processor alone keeps it.
        machine.z80_state.pc = 0x1234;
        then_choose(file("img.bin"), c.start, c.end);
        trigger(cmd::LoadBin);
        for (int i = 0; i < c.loaded; ++i) ASSERT_EQ(machine.memory[c.at + i], i + 1) << i;
        if (c.loaded == 0) {
            EXPECT_EQ(machine.memory[c.at], 0);
        }
        // The byte just past a shortened load must be untouched, for example 0x400A after 4000 to
        // 4009. Whole-file loads are left out, and so are addresses below 0x4000, the ROM area;
        // 3FF0 with 16 bytes ends exactly at 0x4000 and is checked.
        if (c.loaded < 100 && c.at + c.loaded >= 0x4000) {
            EXPECT_EQ(machine.memory[c.at + c.loaded], 0);
        }
        EXPECT_EQ(machine.z80_state.pc, c.resets ? 0 : 0x1234);
        EXPECT_EQ(messages(), c.messages);
    }
}

TEST_F(DialogTest, SavingAMemoryRange) {
    for (int i = 0; i < 16; ++i) machine.memory[0x4000 + i] = static_cast<uint8_t>(0xA0 + i);
    // The name has no dot, so the file becomes part.bin. 4000 to 400F with the end included is 16
    // bytes, the last of them 0xAF.
    then_choose(file("part"), "4000", "400F");
    trigger(cmd::SaveBin);
    ASSERT_TRUE(std::filesystem::exists(file("part.bin")));
    std::ifstream f(file("part.bin"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[15], 0xAF);

    // Equal start and end save an empty file, whereas in loading the same pair means the whole
    // file.
    then_choose(file("empty.bin"), "4000", "4000");
    trigger(cmd::SaveBin);
    EXPECT_EQ(std::filesystem::file_size(file("empty.bin")), 0u);

    // An empty end field is an error, not a default: a box is shown and no file is created.
    then_choose(file("bad.bin"), "4000", "");
    trigger(cmd::SaveBin);
    EXPECT_FALSE(std::filesystem::exists(file("bad.bin")));
    // No range is given, so the fields keep what the dialog filled in and the missing folder is
    // what makes the save fail.
    then_choose_unchecked(file("no such folder") / "x.bin");
    trigger(cmd::SaveBin);
    // One message for the empty end and one for the missing folder; the two saves before them, the
    // empty one included, must show none.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Hiba!: A kimentés sikertelen.",
                                                    "Hiba!: A kimentés sikertelen."}));
}

TEST_F(DialogTest, CharacterSetFailureIsReported) {
    // Chosen unchecked because the open dialog itself would not accept a file that does not exist.
    then_choose_unchecked(file("missing.chr"));
    trigger(cmd::LoadCharset);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Hiba!: A megadott karakterkészlet betöltése sikertelen."});
}

TEST_F(DialogTest, KeyboardPicture) {
    struct Spot {
        // The button's object name is "key_" followed by this number.
        int id;
        const char* shown;  // the label as it reads on the button
        int row;            // 0 at the top
    };
    const Spot spots[] = {
        {1002, "!\n1", 0},      {1018, "&\n6", 0}, {1026, "TAB\nle", 0}, {1012, "F1", 1},
        {1040, "DEL\njobb", 1}, {1050, "Ü", 2},    {1054, "CR", 2},      {1055, "SH", 3},
        {1063, "Á", 3},         {1067, "/\n?", 3},
    };
    then([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Zilvart 4 tasztatúra-kiosztás");
        const auto buttons = d.findChildren<QPushButton*>();
        std::vector<QPushButton*> keys;
        for (QPushButton* b : buttons)
            if (b->objectName().startsWith("key_")) keys.push_back(b);
        ASSERT_EQ(keys.size(), 58u);
        std::vector<int> row_tops;
        for (QPushButton* b : keys) {
            EXPECT_TRUE(d.rect().contains(b->geometry())) << b->objectName().toStdString();
            // Gathers the distinct top edges; keys of one row share theirs, so after sorting the
            // index is the row number, 0 at the top.
            if (std::find(row_tops.begin(), row_tops.end(), b->y()) == row_tops.end())
                row_tops.push_back(b->y());
        }
        std::sort(row_tops.begin(), row_tops.end());
        // Must hold before row_tops is indexed by a spot's row. A failed ASSERT in this lambda
        // leaves the lambda only, not the test.
        ASSERT_EQ(row_tops.size(), 4u);
        for (const Spot& s : spots) {
            auto* b = d.findChild<QPushButton*>(QStringLiteral("key_%1").arg(s.id));
            ASSERT_NE(b, nullptr) << s.id;
            // Qt takes a single & in a button's text as a shortcut mark and shows "&&" as one &,
            // so the text is turned back into what is read on the key.
            EXPECT_EQ(b->text().replace("&&", "&").toStdString(), s.shown) << s.id;
            EXPECT_EQ(b->y(), row_tops[static_cast<size_t>(s.row)]) << s.id;
        }
        // A key does nothing; OK closes.
        d.findChild<QPushButton*>("key_1041")->click();
        EXPECT_TRUE(d.isVisible());
        auto* ok = d.findChild<QPushButton*>("button_1");
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->text().toStdString(), "OK");
        ok->click();
        EXPECT_FALSE(d.isVisible());
    });
    trigger(cmd::Keyboard);
    // The click on key_1041 opened no further dialog.
    ASSERT_EQ(seen.size(), 1u);
}

TEST_F(DialogTest, AboutBoxClosesByOkAndEscape) {
    then([](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "A Zilvart programról");
        EXPECT_TRUE(d.findChild<QLabel*>("about_text")->text().contains("Zilvart"));
        d.findChild<QPushButton*>("button_1")->click();
    });
    // Queued second, so it answers the second of the two triggers below.
    then([](QDialog& d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent() delivers the key at once and does not take ownership, so the event can live
        // on the stack and the result can be checked on the next line.
        QApplication::sendEvent(&d, &esc);
        EXPECT_FALSE(d.isVisible());
    });
    trigger(cmd::About);
    trigger(cmd::About);
    EXPECT_EQ(seen.size(), 2u);
}
