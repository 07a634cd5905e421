#include "menu.h"

#include <array>

namespace {

using K = MenuKind;

constexpr std::array<MenuEntry, 66> kMenu = {{
    {K::Popup, 0, "&File"},
    {K::Item, cmd::LoadBin, "&ROM/BIN betöltése"},
    {K::Item, cmd::SaveBin, "&ROM/BIN kimentése"},
    {K::Separator, 0, ""},
    {K::Popup, 0, "&Karakterkészlet"},
    {K::Item, cmd::LoadCharset, "&Saját betöltése ..."},
    {K::Item, cmd::RestoreCharset, "&Eredeti visszaállítása"},
    {K::End, 0, ""},
    {K::Popup, 0, "&Pillanatfelvétel"},
    {K::Item, cmd::SaveSnapshot, "ZVS mentése"},
    {K::Item, cmd::LoadSnapshot, "ZVS betöltése"},
    {K::End, 0, ""},
    {K::Item, cmd::SavePicture, "&Kép mentése\tF2"},
    {K::Item, cmd::SavePictureAs, "Kép& mentése másként...", false, true},
    {K::Separator, 0, ""},
    {K::Popup, 0, "&Legutóbbi fájlok"},
    {K::Item, cmd::Recent, ""},  // the window names them after the files
    {K::Item, cmd::Recent + 1, ""},
    {K::Item, cmd::Recent + 2, ""},
    {K::Item, cmd::Recent + 3, ""},
    {K::Item, cmd::Recent + 4, ""},
    {K::End, 0, ""},
    {K::Separator, 0, ""},
    {K::Item, cmd::Exit, "E&xit"},
    {K::End, 0, ""},
    {K::Popup, 0, "&Gép"},
    {K::Item, cmd::Pause, "&Szünet"},
    {K::Item, cmd::Reset, "&Reset\tF1"},
    {K::Item, cmd::Restart, "R&estart\tALT+F1"},
    {K::Item, cmd::ColdRestart, "&Hideg Restart"},
    {K::Separator, 0, ""},
    {K::Item, cmd::Monitor, "&Monitor"},
    {K::Separator, 0, ""},
    {K::Popup, 0, "Memória"},
    {K::Item, cmd::Ram16, "&16 kb RAM"},
    {K::Item, cmd::Ram64, "&64 kb RAM", true},
    {K::End, 0, ""},
    {K::End, 0, ""},
    {K::Popup, 0, "&Magnó"},
    {K::Item, cmd::AttachZtp, "&ZTP csatolása\tALT+D"},
    {K::Item, cmd::DetachZtp, "Z&TP lezárása"},
    {K::Separator, 0, ""},
    {K::Item, cmd::AttachWav, "WAV &csatolása\tALT+C"},
    {K::Item, cmd::CreateWav, "&WAV készítés"},
    {K::Item, cmd::CloseWav, "WAV l&ezárása"},
    {K::Item, cmd::PlayRecord, "&Play/Record\tF5"},
    {K::Separator, 0, ""},
    {K::Item, cmd::Rewind, "&Visszacsévélés\tHome"},
    {K::Separator, 0, ""},
    {K::Item, cmd::RecordOntoTape, "&Felvétel a csatolt ZTP-re"},
    {K::End, 0, ""},
    {K::Popup, 0, "&Opciók"},
    {K::Item, cmd::Timer, "&50 Hz timer", true},
    {K::Item, cmd::Sound, "&Hang", true},
    {K::Item, cmd::PlainDisplay, "&DDraw ki"},
    {K::Item, cmd::Columns32, "&32 oszlopos mód"},
    {K::Item, cmd::KeysByPosition, "&Billentyűk helyük szerint"},
    {K::Separator, 0, ""},
    {K::Item, cmd::FullScreen, "&Teljes képernyő\tF11"},
    {K::Item, cmd::IntegerScale, "&Egész számú nagyítás"},
    {K::Item, cmd::StatusLine, "&Állapotsor"},
    {K::End, 0, ""},
    {K::Popup, 0, "&Segítség"},
    {K::Item, cmd::Keyboard, "&Tasztatúra"},
    {K::Item, cmd::About, "&A programról"},
    {K::End, 0, ""},
}};

constexpr std::array<int, 14> kCheckable = {
    cmd::Pause,        cmd::Timer,        cmd::Monitor,    cmd::Sound,         cmd::PlayRecord,
    cmd::PlainDisplay, cmd::Ram16,        cmd::Ram64,      cmd::Columns32,     cmd::KeysByPosition,
    cmd::FullScreen,   cmd::IntegerScale, cmd::StatusLine, cmd::RecordOntoTape};

}  // namespace

std::span<const MenuEntry> menu_table() {
    return kMenu;
}

bool menu_item_checkable(int id) {
    for (int c : kCheckable)
        if (c == id) return true;
    return false;
}
