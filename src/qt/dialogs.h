// The program's modal dialogs: message boxes, the file dialogs with their range
// fields, the About box and the keyboard layout picture.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"

class QDialog;
class QLineEdit;
class QWidget;

// A modal frame over the main window with a caption and a close box, nothing to minimise
// or maximise; the caller deletes it.
QDialog* modal_dialog(const char* title);
// Runs a dialog modally over the main window and returns its result.
int run_modal(QDialog& dialog);

// The example shown in an empty field; the field is made wide enough to show it whole.
void set_hint(QLineEdit* field, std::string_view hint);

// Test control: called with every modal dialog once it is up, to answer it as a user
// would (none: the user answers).
void dialogs_set_answerer(std::function<void(QDialog&)> answerer);

void show_message(std::string_view text, std::string_view caption);
// A question with Igen and Nem; true for Igen (closing the box is Nem).
bool ask_yes_no(std::string_view question);
// The "Hiba!" box.
void show_error(std::string_view text);
// What it says of a file that could not be loaded.
inline constexpr const char* kFileLoadFailed = "A megadott file betöltése sikertelen.";

// The open or save dialog of a file kind; with `range`, the two address fields ride in
// it and come back edited (also when the dialog was cancelled).
std::string choose_file(FileKind kind, bool save, std::string_view title, std::string_view filters,
                        RangeFields* range);
// A folder chosen in Qt's own dialog, opening at `start`; empty when cancelled.
std::string choose_folder(std::string_view title, const std::string& start);
// The range fields alone, for a file already chosen: true on OK, with the edited
// texts in `range`; a cancel leaves `range` as it was.
bool ask_range_fields(std::string_view title, RangeFields& range);
// A filter of a file dialog: its label as shown and the patterns it lets through.
struct NameFilter {
    QString label;
    QStringList patterns;
};
// "Description|*.a;*.b" pairs joined by '\n'; "*.*" becomes the pattern of every file.
std::vector<NameFilter> name_filters(std::string_view filters);

void about_dialog();
void keyboard_dialog();

// Object names of the dialogs' parts, for tests and accessibility tools.
inline constexpr const char* kRangeStartName = "range_1002";
inline constexpr const char* kRangeEndName = "range_1003";
