#include "dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "keymap.h"
#include "settings.h"
#include "window.h"

namespace {

std::function<void(QDialog&)> answerer;

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Save kinds that ask before replacing a file.
bool confirms_overwrite(FileKind kind) {
    return kind == FileKind::SnapshotSave || kind == FileKind::TapeSave;
}

QWidget* range_row(const RangeFields& range) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto field = [&](const char* label, const char* name, const std::string& text) {
        auto* l = new QLabel(QString::fromUtf8(label));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(QString::fromStdString(text));
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(5);
        l->setBuddy(edit);
        layout->addWidget(l);
        layout->addWidget(edit);
    };
    field("Memóriacím eleje: $", kRangeStartName, range.start);
    field("vége: $", kRangeEndName, range.end);
    return row;
}

std::string field_text(const QDialog& d, const char* name) {
    const auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(name));
    return edit ? edit->text().left(5).toStdString() : std::string{};
}

// One key of the layout picture: identifier, label (shifted meaning above the plain
// one), position in dialog units.
struct Key {
    int id;
    const char* label;
    int x, y;
};
constexpr std::array<Key, 58> kKeys = {{
    {1002, "!\n1", 20, 7},       {1014, "\"\n2", 47, 7},       {1015, "#\n3", 74, 7},
    {1016, "$\n4", 101, 7},      {1017, "%\n5", 128, 7},       {1018, "&&\n6", 155, 7},
    {1019, "'\n7", 183, 7},      {1020, "(\n8", 211, 7},       {1021, ")\n9", 238, 7},
    {1022, " \n0", 265, 7},      {1023, "*\n:", 293, 7},       {1024, "ALT\n", 321, 7},
    {1025, "BELL\nfel", 349, 7}, {1026, "TAB\nle", 376, 7},    {1012, "F1", 7, 29},
    {1027, "Q", 34, 29},         {1028, "W", 60, 29},          {1029, "E", 87, 29},
    {1030, "R", 115, 29},        {1031, "T", 142, 29},         {1032, "Y", 169, 29},
    {1033, "U", 197, 29},        {1034, "I", 225, 29},         {1035, "O", 253, 29},
    {1036, "P", 280, 29},        {1037, "Ö", 307, 29},         {1038, "Ó", 335, 29},
    {1039, "INS\nbal", 363, 29}, {1040, "DEL\njobb", 389, 29}, {1013, "F2", 7, 51},
    {1041, "A", 35, 51},         {1042, "S", 61, 51},          {1043, "D", 89, 51},
    {1044, "F", 117, 51},        {1045, "G", 143, 51},         {1046, "H", 171, 51},
    {1047, "J", 199, 51},        {1048, "K", 227, 51},         {1049, "L", 255, 51},
    {1050, "Ü", 281, 51},        {1051, "^", 309, 51},         {1052, "-\n=", 335, 51},
    {1053, "+\n;", 362, 51},     {1054, "CR", 390, 51},        {1055, "SH", 17, 73},
    {1056, "Z", 45, 73},         {1057, "X", 71, 73},          {1058, "C", 99, 73},
    {1059, "V", 127, 73},        {1060, "B", 153, 73},         {1061, "N", 181, 73},
    {1062, "M", 209, 73},        {1063, "Á", 237, 73},         {1064, "É", 265, 73},
    {1065, "<\n,", 291, 73},     {1066, ">\n.", 319, 73},      {1067, "/\n?", 345, 73},
    {1068, "SH", 371, 73},
}};

// Dialog units to pixels: a quarter of the font's average width across, an eighth of
// its height down, as dialog templates measure.
struct Units {
    int bx, by;
    int x(int du) const { return du * bx / 4; }
    int y(int du) const { return du * by / 8; }
};

}  // namespace

QDialog* modal_dialog(const char* title) {
    // A modal frame with a caption and a close box: nothing to minimise or maximise.
    auto* d =
        new QDialog(window_widget(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    d->setWindowTitle(QString::fromUtf8(title));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    return d;
}

int run_modal(QDialog& dialog) {
    if (answerer) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (answerer && dialog.isVisible()) answerer(dialog);
        });
    }
    return dialog.exec();
}

void dialogs_set_answerer(std::function<void(QDialog&)> a) {
    answerer = std::move(a);
}

void show_message(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::NoIcon, qs(caption), qs(text), QMessageBox::Ok, window_widget());
    run_modal(box);
}

void show_error(std::string_view text) {
    show_message(text, "Hiba!");
}

std::vector<NameFilter> name_filters(std::string_view filters) {
    std::vector<NameFilter> out;
    for (const QString& pair : qs(filters).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype bar = pair.indexOf(QLatin1Char('|'));
        NameFilter f;
        f.label = bar < 0 ? pair : pair.left(bar);
        f.patterns =
            (bar < 0 ? QString() : pair.mid(bar + 1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" means every file, as it does on the system these filters come from.
        for (QString& p : f.patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        out.push_back(f);
    }
    return out;
}

std::string choose_file(FileKind kind, bool save, std::string_view title, std::string_view filters,
                        RangeFields* range) {
    QFileDialog dialog(window_widget(), qs(title));
    // Qt's own dialog everywhere: it speaks the program's language, carries the range
    // fields, and shows the filter labels as written.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirms_overwrite(kind));
    // Each kind opens where a file of it was chosen last; a folder gone since is left.
    if (const QString folder = qs(settings_folder(kind));
        !folder.isEmpty() && QDir(folder).exists())
        dialog.setDirectory(folder);
    // Qt would read the patterns from the labels' parentheses; the model is given the
    // filters' own patterns instead, whenever a label is chosen.
    const std::vector<NameFilter> chosen_filters = name_filters(filters);
    QStringList labels;
    for (const NameFilter& f : chosen_filters) labels << f.label;
    dialog.setNameFilters(labels);
    auto* model = dialog.findChild<QFileSystemModel*>();
    const auto use_filter = [&chosen_filters, model](const QString& label) {
        for (const NameFilter& f : chosen_filters)
            if (f.label == label && model) model->setNameFilters(f.patterns);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, use_filter);
    if (!labels.isEmpty()) use_filter(labels.front());
    if (range) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(range_row(*range), grid->rowCount(), 0, 1, grid->columnCount());
    }
    const bool accepted = run_modal(dialog) == QDialog::Accepted;
    if (range) {
        range->start = field_text(dialog, kRangeStartName);
        range->end = field_text(dialog, kRangeEndName);
    }
    if (!accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().front();
    settings_set_folder(kind, QFileInfo(chosen).absolutePath().toStdString());
    return chosen.toStdString();
}

bool ask_range_fields(std::string_view title, RangeFields& range) {
    QDialog* d = modal_dialog("");
    d->setWindowTitle(qs(title));
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(range_row(range));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(buttons);
    const bool accepted = run_modal(*d) == QDialog::Accepted;
    if (accepted) {
        range.start = field_text(*d, kRangeStartName);
        range.end = field_text(*d, kRangeEndName);
    }
    delete d;
    return accepted;
}

void about_dialog() {
    QDialog* d = modal_dialog("A Zilvart programról");
    auto* layout = new QVBoxLayout(d);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* text =
        new QLabel(QString::fromUtf8("<b>Zilvart 4 emulátor</b><br>"
                                     "Változat: " ZILVART_VERSION "<br>"
                                     "A Zilvart 4 otthoni számítógép emulátora.<br><br>"
                                     "Írta: a Zilvart emulátor fejlesztői<br>"
                                     "Köszönet mindenkinek, aki a gépet életben tartja."));
    text->setObjectName(QStringLiteral("about_text"));
    layout->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("button_1"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    run_modal(*d);
    delete d;
}

void keyboard_dialog() {
    QDialog* d = modal_dialog("Zilvart 4 tasztatúra-kiosztás");
    const QFontMetrics fm(d->font());
    const Units u{fm.averageCharWidth(), fm.height()};
    d->setFixedSize(u.x(424), u.y(127));
    const QRect pages(0, 0, u.x(424), u.y(103));
    auto* keys = new QWidget(d);
    keys->setObjectName(QStringLiteral("keys_page"));
    keys->setGeometry(pages);
    for (const Key& k : kKeys) {
        auto* b = new QPushButton(QString::fromUtf8(k.label), keys);
        b->setObjectName(QStringLiteral("key_%1").arg(k.id));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(u.x(k.x), u.y(k.y), u.x(27), u.y(22));
    }
    // The second page: which host key gives which machine key, where the labels differ.
    QString lines;
    for (const std::string& line : keymap_describe(keymap_table()))
        lines += QString::fromStdString(line) + QLatin1Char('\n');
    auto* list = new QLabel(QStringLiteral("A PC billentyűi, amelyek a gép más nevű "
                                           "billentyűit adják (a többi a felirata szerint):\n\n") +
                            lines);
    list->setObjectName(QStringLiteral("host_keys"));
    list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    list->setMargin(u.x(7));
    auto* host = new QScrollArea(d);
    host->setObjectName(QStringLiteral("host_page"));
    host->setWidget(list);
    host->setGeometry(pages);
    host->hide();

    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("button_1"));
    ok->setDefault(true);
    ok->setGeometry(u.x(184), u.y(106), u.x(50), u.y(14));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    auto* flip = new QPushButton(QStringLiteral("PC billentyűk"), d);
    flip->setObjectName(QStringLiteral("button_pc"));
    flip->setAutoDefault(false);
    flip->setGeometry(u.x(340), u.y(106), u.x(77), u.y(14));
    QObject::connect(flip, &QPushButton::clicked, d, [keys, host, flip] {
        const bool to_host = keys->isVisible();
        keys->setVisible(!to_host);
        host->setVisible(to_host);
        flip->setText(to_host ? QStringLiteral("A gép billentyűi")
                              : QStringLiteral("PC billentyűk"));
    });
    run_modal(*d);
    delete d;
}
