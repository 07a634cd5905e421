/*
 * Lets the user list, add, delete and switch breakpoints and watchpoints in a modal dialog, and
 * asks for the text of a memory search in another. The debugger owns the entries; the list widget
 * is only a picture of them, in which each row carries its type and its index in the debugger's
 * own list. A new entry goes from the text fields through the parsers to the debugger, and the
 * list is then built again from what the debugger holds. Deleting rebuilds it too, since stored
 * indexes hold only until entries are added or removed.
 */
#include "breakpoints.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <array>
#include <cstdio>

#include "dialogs.h"
#include "symbols.h"

namespace {

// Data roles kept on each row: the first tells which of the debugger's two lists the entry is in,
// the second its position there. Both are needed to find it again.
constexpr int kIsWatch = Qt::UserRole;
constexpr int kIndex = Qt::UserRole + 1;

// The kinds the dialog adds, in the order of its list.
struct Kind {
    // One choice of the dialog's kind box. The same table fills the box, decodes the chosen
    // position and gives a watchpoint its wording in the list.
    const char* text;
    bool watch;
    WatchSpace space;
    bool on_read, on_write;
};
// A position here is the position in the kind box. The space of the first row is read as well,
// although it is no watchpoint: Memory keeps the port limit off a breakpoint's address.
constexpr std::array<Kind, 7> kKinds = {{
    {"Töréspont", false, WatchSpace::Memory, false, false},
    {"Memória írása", true, WatchSpace::Memory, false, true},
    {"Memória olvasása", true, WatchSpace::Memory, true, false},
    {"Memória írása/olvasása", true, WatchSpace::Memory, true, true},
    {"Port írása", true, WatchSpace::Port, false, true},
    {"Port olvasása", true, WatchSpace::Port, true, false},
    {"Port írása/olvasása", true, WatchSpace::Port, true, true},
}};

// The format must take exactly one unsigned value. With "%04Xh", 0x12 gives "0012h"; a result
// beyond 15 characters would be cut.
std::string hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The number alone when the address has no label, otherwise the number with the label in brackets
// after it.
std::string with_name(uint16_t address, const char* format) {
    std::string text = hex(format, address);
    if (const std::string_view name = symbol_for(address); !name.empty())
        text.append(" (").append(name).append(")");
    return text;
}

// Finds the wording by space and by the exact pair of access flags. A combination that isn't in
// the table, such as neither read nor write, gives an empty text.
const char* watch_kind_text(const Watchpoint& w) {
    for (const Kind& k : kKinds)
        if (k.watch && k.space == w.space && k.on_read == w.on_read && k.on_write == w.on_write)
            return k.text;
    return "";
}

// The strings here are UTF-8, accented letters included, and the size is passed along so no
// terminator is looked for.
QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Trimmed, so a field with nothing but spaces counts as empty.
std::string field(const QLineEdit* e) {
    return e->text().trimmed().toStdString();
}

// Rebuilds all rows from the debugger: breakpoints first, then watchpoints, each numbered from 0.
// Any item pointer taken before this call is dead after it.
void fill(QListWidget* list) {
    const QSignalBlocker quiet(list);  // rows being made are no user's change
    list->clear();
    const auto add = [list](const std::string& text, bool enabled, bool watch, int index) {
        // Naming the list as parent both appends the row and gives the list ownership of it.
        auto* item = new QListWidgetItem(qs(text), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
        item->setData(kIsWatch, watch);
        item->setData(kIndex, index);
    };
    const auto breaks = debugger_breakpoints();
    for (size_t i = 0; i < breaks.size(); ++i)
        add(breakpoint_row(breaks[i]), breaks[i].enabled, false, static_cast<int>(i));
    const auto watches = debugger_watchpoints();
    for (size_t i = 0; i < watches.size(); ++i)
        add(watchpoint_row(watches[i]), watches[i].enabled, true, static_cast<int>(i));
}

// Pointers to the dialog's input widgets, which the dialog owns. Copies of this struct are good
// for as long as the dialog exists.
struct Fields {
    QLineEdit* address;
    QComboBox* kind;
    QLineEdit* condition;
    QLineEdit* count;
};

// The condition and hit count fields, as a breakpoint and a watchpoint both take them;
// false (and the box shown, with the reason the runner gives) when one is wrong.
bool read_condition_fields(const Fields& f, ConditionFor use, Condition& condition,
                           uint32_t& hit_count) {
    // An empty field is no error: the condition, like the count below, keeps the value the new
    // entry came with.
    if (const std::string text = field(f.condition); !text.empty()) {
        std::string why;
        if (!condition_parse(text, condition, why, use)) {
            show_error("Hibás feltétel: " + text + "\n" + why);
            return false;
        }
    }
    if (const std::string count = field(f.count);
        !count.empty() && !hit_count_parse(count, hit_count)) {
        show_error("Hibás szám: " + count);
        return false;
    }
    return true;
}

// The fields as a new entry; false (and the box shown) when one of them is wrong.
bool add_entry(const Fields& f) {
    // The box reports -1 when nothing is chosen, which is taken as the first kind.
    const Kind& kind = kKinds[static_cast<size_t>(std::max(0, f.kind->currentIndex()))];
    const std::string address = field(f.address);
    uint16_t first = 0, last = 0;
    const bool ok = kind.watch ? parse_range(address, first, last) : parse_address(address, first);
    // Port numbers end at 0xFF and both ends are checked, so 10-1FF is refused for a port but
    // accepted for memory. For a breakpoint only the first address is filled in.
    if (!ok || (kind.space == WatchSpace::Port && (first > 0xFF || last > 0xFF))) {
        show_error("Hibás cím: " + address);
        return false;
    }
    // The debugger gets the entry after every field has been accepted, so a wrong condition or
    // count leaves nothing half added.
    if (kind.watch) {
        Watchpoint w = watch_range(kind.space, first, last, kind.on_read, kind.on_write);
        if (!read_condition_fields(f, ConditionFor::Watchpoint, w.condition, w.hit_count))
            return false;
        debugger_add_watchpoint(w);
        return true;
    }
    Breakpoint b = breakpoint_at(first);
    if (!read_condition_fields(f, ConditionFor::Breakpoint, b.condition, b.hit_count)) return false;
    debugger_add_breakpoint(b);
    return true;
}

// Made without a parent; the layout it is put into hands it to the dialog. The object name lets
// the widget be looked up from outside.
QLineEdit* line_edit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Takes two grid columns, label then widget, so neighbouring fields start at columns 0 and 2. The
// buddy makes the letter after & in the label jump to the widget.
void add_field(QGridLayout* grid, int row, int column, const char* label, QWidget* w) {
    auto* l = new QLabel(QString::fromUtf8(label));
    l->setBuddy(w);
    grid->addWidget(l, row, column);
    grid->addWidget(w, row, column + 1);
}

}  // namespace

namespace {

// What a breakpoint and a watchpoint both show after their place.
std::string condition_and_hits(const Condition& c, uint32_t hit_count, uint32_t hits) {
    // Each part appears only when it says something: condition A=0, count 3 and 2 hits give ", ha
    // A=0, 3. elérésétől [2 elérés]". Counts of 0 and 1 both show nothing.
    std::string text;
    if (!c.text.empty()) text += ", ha " + c.text;
    if (hit_count > 1) text += ", " + std::to_string(hit_count) + ". elérésétől";
    if (hits > 0) text += " [" + std::to_string(hits) + " elérés]";
    return text;
}

}  // namespace

std::string breakpoint_row(const Breakpoint& b) {
    return "Töréspont " + with_name(b.address, "%04Xh") +
           condition_and_hits(b.condition, b.hit_count, b.hits);
}

std::string watchpoint_row(const Watchpoint& w) {
    // Ports have numbers of their own: no memory label names them.
    const auto shown = [&w](uint16_t at) {
        return w.space == WatchSpace::Port ? hex("%02Xh", at) : with_name(at, "%04Xh");
    };
    // A range shows both ends and a single address just one: 4000 to 40FF without labels reads
    // "Memória írása 4000h - 40FFh".
    std::string text = std::string(watch_kind_text(w)) + " " + shown(w.first);
    if (w.last != w.first) text += " - " + shown(w.last);
    return text + condition_and_hits(w.condition, w.hit_count, w.hits);
}

void breakpoints_dialog() {
    QDialog* d = modal_dialog("Töréspontok");
    auto* layout = new QVBoxLayout(d);
    auto* list = new QListWidget;
    list->setObjectName(QString::fromLatin1(kBreakListName));
    list->setMinimumWidth(420);
    layout->addWidget(list);

    auto* grid = new QGridLayout;
    // The values follow the order of the struct's members: address, kind, condition, count.
    Fields f{line_edit(kBreakAddressName), new QComboBox, line_edit(kBreakConditionName),
             line_edit(kBreakCountName)};
    f.kind->setObjectName(QString::fromLatin1(kBreakKindName));
    for (const Kind& k : kKinds) f.kind->addItem(QString::fromUtf8(k.text));
    set_hint(f.address, "0123, címke vagy 4000-40FF");
    set_hint(f.condition, "pl. A=0, (4002)>10 && !Z, VALUE=0");
    add_field(grid, 0, 0, "&Cím:", f.address);
    add_field(grid, 0, 2, "&Fajta:", f.kind);
    add_field(grid, 1, 0, "F&eltétel:", f.condition);
    add_field(grid, 1, 2, "&Hányadik elérésnél:", f.count);
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox;
    auto* add = buttons->addButton(QString::fromUtf8("&Hozzáadás"), QDialogButtonBox::ActionRole);
    add->setObjectName(QString::fromLatin1(kBreakAddName));
    auto* remove = buttons->addButton(QString::fromUtf8("&Törlés"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QString::fromLatin1(kBreakDeleteName));
    auto* close = buttons->addButton(QString::fromUtf8("&Bezárás"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("button_close"));
    layout->addWidget(buttons);

    fill(list);
    // The fields and the list pointer are captured by value, as the handler runs long after this
    // statement. After an error the typed texts stay for correction; after success they are
    // cleared, while the kind is kept for the next entry.
    QObject::connect(add, &QPushButton::clicked, d, [f, list] {
        if (!add_entry(f)) return;
        f.address->clear();
        f.condition->clear();
        f.count->clear();
        fill(list);
    });
    QObject::connect(remove, &QPushButton::clicked, d, [list] {
        const QListWidgetItem* item = list->currentItem();
        // Nothing is selected, for instance in an empty list.
        if (!item) return;
        const int index = item->data(kIndex).toInt();
        if (item->data(kIsWatch).toBool())
            debugger_remove_watchpoint(index);
        else
            debugger_remove_breakpoint(index);
        // Entries behind the deleted one may have moved up, so the indexes in the remaining rows
        // have to be renewed. The item read above is gone after this.
        fill(list);
    });
    // Ticking a box takes effect in the debugger at once. No entry moves by it, so the rows and
    // their indexes can stay.
    QObject::connect(list, &QListWidget::itemChanged, d, [](QListWidgetItem* item) {
        const bool on = item->checkState() == Qt::Checked;
        const int index = item->data(kIndex).toInt();
        if (item->data(kIsWatch).toBool())
            debugger_enable_watchpoint(index, on);
        else
            debugger_enable_breakpoint(index, on);
    });
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::reject);
    // Returns when the dialog is closed; until then the handlers above do the work. Deleting the
    // dialog afterwards also deletes its widgets and ends the connections.
    run_modal(*d);
    delete d;
}

// The query goes both ways: it is shown as the starting text and replaced, trimmed, when the user
// accepts. On cancel it stays as it was and the result is false.
bool ask_find_text(std::string& query) {
    QDialog* d = modal_dialog("Keresés a memóriában");
    auto* layout = new QVBoxLayout(d);
    auto* text = line_edit(kFindTextName);
    text->setText(qs(query));
    set_hint(text, "bájtok: CD 75 03, vagy szöveg: \"BASIC\"");
    text->setMinimumWidth(320);
    auto* label = new QLabel(QString::fromUtf8("&Mit keres:"));
    label->setBuddy(text);
    layout->addWidget(label);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    const bool ok = run_modal(*d) == QDialog::Accepted;
    // The text has to be read here, before the dialog is deleted together with its field.
    if (ok) query = field(text);
    delete d;
    return ok;
}
