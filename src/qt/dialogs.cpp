/*
 * Builds the modal dialogs out of Qt widgets and hands the user's choices back as plain strings
 * and bools. Each dialog runs through run_modal, the one place where an installed answerer can
 * take the user's part. The two address fields are laid out by range_row and read back by
 * field_text through their object names, so the file dialog and the small range dialog share them.
 * The file chooser also opens in the folder kept in the settings for its file kind, and stores the
 * folder there again once a file is accepted.
 */
#include "dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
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
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "key_picture.h"
#include "keymap.h"
#include "settings.h"
#include "ui.h"
#include "window.h"

namespace {

// Empty while the user answers. It is shared by all dialogs, so it stays in force for later ones
// until dialogs_set_answerer replaces it.
std::function<void(QDialog&)> answerer;

QString qs(std::string_view s) {
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Save kinds that ask before replacing a file.
bool confirms_overwrite(FileKind kind) {
    // For a kind not listed here, choose_file turns Qt's question off, and the name of an existing
    // file is accepted at once.
    return kind == FileKind::SnapshotSave || kind == FileKind::TapeSave ||
           kind == FileKind::VideoSave || kind == FileKind::SoundSave ||
           kind == FileKind::ReplaySave || kind == FileKind::PictureSave;
}

// The row comes back without a parent: the caller has to add it to a dialog's layout, which then
// owns it and deletes it with the dialog.
QWidget* range_row(const RangeFields& range) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto field = [&](const char* label, const char* name, const std::string& text) {
        auto* l = new QLabel(QString::fromUtf8(label));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(QString::fromStdString(text));
        edit->setObjectName(QString::fromLatin1(name));
        // A longer starting text is cut to five characters here as well, the same limit that
        // field_text applies on the way back.
        edit->setMaxLength(5);
        l->setBuddy(edit);
        layout->addWidget(l);
        layout->addWidget(edit);
    };
    field("Memóriacím eleje: $", kRangeStartName, range.start);
    field("vége: $", kRangeEndName, range.end);
    return row;
}

// The search goes through all levels of children, so it finds the field wherever the row was
// placed; a dialog without such a field gives an empty string.
std::string field_text(const QDialog& d, const char* name) {
    const auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(name));
    return edit ? edit->text().left(5).toStdString() : std::string{};
}

// Dialog units to pixels: a quarter of the font's average width across, an eighth of
// its height down, as dialog templates measure.
struct Units {
    // The average character width and the height of the dialog's font, in pixels.
    int bx, by;
    // Multiplying first keeps the fraction until the end: with bx 7, 50 units give 350 / 4 = 87
    // pixels, where dividing first would give 50.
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
    // Closing only hides the dialog, so callers can still read its fields after run_modal and then
    // delete it themselves.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    return d;
}

int run_modal(QDialog& dialog) {
    if (answerer) {
        // The zero timer fires only inside the event loop that exec starts below, when the dialog
        // is already up. With the dialog as its context, the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog] {
            // Checked again, since the answerer may have been taken away or the dialog closed
            // before the timer fired.
            if (answerer && dialog.isVisible()) answerer(dialog);
        });
    }
    return dialog.exec();
}

void set_hint(QLineEdit* field, std::string_view hint) {
    const QString text = qs(hint);
    field->setPlaceholderText(text);
    // As the field measures itself: its text, the margins Qt keeps around it (2 pixels a
    // side) and the frame the style draws.
    QStyleOptionFrame frame;
    frame.initFrom(field);
    // initFrom copies the widget's general state but not the frame width, which the style needs to
    // add the right border.
    frame.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field);
    const QMargins m = field->textMargins();
    const QFontMetrics fm = field->fontMetrics();
    // A hint 100 pixels wide in a field without text margins asks for 100 + 4 + 1 = 105 pixels,
    // before the style adds its frame.
    const QSize inner(fm.horizontalAdvance(text) + 2 * 2 + m.left() + m.right() + 1,
                      fm.height() + m.top() + m.bottom());
    // Only a minimum: a layout may still make the field wider.
    field->setMinimumWidth(
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, inner, field).width());
}

void dialogs_set_answerer(std::function<void(QDialog&)> a) {
    answerer = std::move(a);
}

void show_message(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::NoIcon, qs(caption), qs(text), QMessageBox::Ok, window_widget());
    run_modal(box);
}

bool ask_yes_no(std::string_view question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zilvart"), qs(question),
                    QMessageBox::Yes | QMessageBox::No, window_widget());
    // The texts are set here, so they are Hungarian even when Qt's own catalogue could not be
    // loaded.
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8("&Igen"));
    box.button(QMessageBox::No)->setText(QString::fromUtf8("&Nem"));
    // Enter pressed straight away answers No, so a confirmation takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    run_modal(box);
    // Closing the box counts as No, its only rejecting button, so the result is true only when Yes
    // itself was pressed.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void show_error(std::string_view text) {
    show_message(text, "Hiba!");
}

// For example "Tape|*.tap;*.wav\nAll|*.*" gives two filters: "Tape" with the patterns *.tap and
// *.wav, and "All" with *. Empty parts are skipped, so a trailing newline adds no filter.
std::vector<NameFilter> name_filters(std::string_view filters) {
    std::vector<NameFilter> out;
    for (const QString& pair : qs(filters).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype bar = pair.indexOf(QLatin1Char('|'));
        NameFilter f;
        f.label = bar < 0 ? pair : pair.left(bar);
        // A pair without a bar is all label and has no patterns.
        f.patterns =
            (bar < 0 ? QString() : pair.mid(bar + 1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" means every file, as it does on the system these filters come from.
        for (QString& p : f.patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        out.push_back(f);
    }
    return out;
}

// Returns the chosen path in UTF-8, or an empty string on cancel.
std::string choose_file(FileKind kind, bool save, std::string_view title, std::string_view filters,
                        RangeFields* range) {
    QFileDialog dialog(window_widget(), qs(title));
    // Qt's own dialog everywhere: it speaks the program's language, carries the range
    // fields, and shows the filter labels as written.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's option is the negative one: it is set for the kinds that should not ask.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirms_overwrite(kind));
    // Each kind opens where a file of it was chosen last; a folder gone since is left.
    if (const QString folder = qs(settings_folder(ui_folder_kind(kind)));
        !folder.isEmpty() && QDir(folder).exists())
        dialog.setDirectory(folder);
    // Qt would read the patterns from the labels' parentheses; the model is given the
    // filters' own patterns instead, whenever a label is chosen.
    const std::vector<NameFilter> chosen_filters = name_filters(filters);
    QStringList labels;
    for (const NameFilter& f : chosen_filters) labels << f.label;
    dialog.setNameFilters(labels);
    // Qt's own dialog keeps its file list in this child model, which is why the native dialog has
    // to be switched off before this search.
    auto* model = dialog.findChild<QFileSystemModel*>();
    // Holding the filters by reference works because the signal arrives while run_modal is still
    // running inside this function.
    const auto use_filter = [&chosen_filters, model](const QString& label) {
        for (const NameFilter& f : chosen_filters)
            if (f.label == label && model) model->setNameFilters(f.patterns);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, use_filter);
    // The signal comes only when the user picks a label, so the first filter is applied by hand.
    // This has to follow setNameFilters, which puts Qt's own reading of the labels into the model.
    if (!labels.isEmpty()) use_filter(labels.front());
    if (range) {
        // The row goes below the dialog's last one, across all columns.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(range_row(*range), grid->rowCount(), 0, 1, grid->columnCount());
    }
    const bool accepted = run_modal(dialog) == QDialog::Accepted;
    // Read before the result is looked at, so the edits come back after a cancel too;
    // ask_range_fields differs in this.
    if (range) {
        range->start = field_text(dialog, kRangeStartName);
        range->end = field_text(dialog, kRangeEndName);
    }
    if (!accepted || dialog.selectedFiles().isEmpty()) return {};
    QString chosen = dialog.selectedFiles().front();
    // A name without an extension saved under a chosen kind of one extension gets it;
    // otherwise the file kind's own is added (ui_select_file).
    if (save && !QFileInfo(chosen).fileName().contains(QLatin1Char('.'))) {
        for (const NameFilter& f : chosen_filters)
            if (f.label == dialog.selectedNameFilter() && f.patterns.size() == 1 &&
                f.patterns.front().startsWith(QLatin1String("*.")))
                chosen += f.patterns.front().mid(1);
    }
    // Reached only with an accepted file, so a cancelled dialog leaves the remembered folder
    // alone.
    settings_set_folder(ui_folder_kind(kind), QFileInfo(chosen).absolutePath().toStdString());
    return chosen.toStdString();
}

// Unlike choose_file, this neither reads nor stores a folder in the settings; a start folder that
// doesn't exist leaves Qt's default.
std::string choose_folder(std::string_view title, const std::string& start) {
    QFileDialog dialog(window_widget(), qs(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (QDir(qs(start)).exists()) dialog.setDirectory(qs(start));
    if (run_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // encodeName gives the bytes in the form the system's file calls expect.
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

bool ask_range_fields(std::string_view title, RangeFields& range) {
    QDialog* d = modal_dialog("");
    // Set separately because modal_dialog takes a zero-terminated string, which a view may not be.
    d->setWindowTitle(qs(title));
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(range_row(range));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(buttons);
    const bool accepted = run_modal(*d) == QDialog::Accepted;
    // The fields belong to the dialog, so they must be read before it is deleted.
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
    // The dialog keeps exactly the size its contents ask for and can't be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The pieces are joined at compile time, so ZILVART_VERSION has to be a string literal.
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
    // Sizes follow the dialog's font: with characters 8 wide and 16 high on average, 424 by 127
    // units become 848 by 254 pixels.
    d->setFixedSize(u.x(424), u.y(127));
    // Both pages fill this same rectangle and only one is visible at a time; it ends at unit 103,
    // above the buttons at 106.
    const QRect pages(0, 0, u.x(424), u.y(103));
    auto* keys = new QWidget(d);
    keys->setObjectName(QStringLiteral("keys_page"));
    keys->setGeometry(pages);
    for (const PictureKey& k : kKeyPicture) {
        // A single & would underline the next character.
        const QString label =
            QString::fromUtf8(k.label.data(), static_cast<qsizetype>(k.label.size()));
        auto* b =
            new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), keys);
        b->setObjectName(QStringLiteral("key_%1").arg(k.id));
        // Together with the focus policy below, this keeps the picture's keys from taking Enter or
        // the focus away from the OK button.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(u.x(k.x), u.y(k.y), u.x(kPictureKeyWidth), u.y(kPictureKeyHeight));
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
    // The scroll area takes ownership and sizes the label to its contents at this moment, so text
    // and margin have to be set before.
    host->setWidget(list);
    host->setGeometry(pages);
    // Hidden explicitly, or showing the dialog would show this page over the picture.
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
        // Taken before either page changes, as both calls and the caption depend on it. The
        // caption names the page the next click will bring.
        const bool to_host = keys->isVisible();
        keys->setVisible(!to_host);
        host->setVisible(to_host);
        flip->setText(to_host ? QStringLiteral("A gép billentyűi")
                              : QStringLiteral("PC billentyűk"));
    });
    run_modal(*d);
    delete d;
}
