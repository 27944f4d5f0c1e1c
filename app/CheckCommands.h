// The window's further checks: "Проверки…" (Ctrl+Shift+K, also in the
// context menus of the editor and of the results table) chooses them in
// ChecksDialog. Their findings go into the window's reports beside the
// check's own and are counted in the status bar; the typo's hint is the
// tooltip of the results table's cell. None adds a row to the table or
// changes the summary. The choices are kept in Settings.ini, section
// [Checks], written only once the dialog has been used.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ExtraFinding.h"
#include "tavrik/checks.h"

class QAction;
class QWidget;

namespace tavrik::app {

class ChecksDialog;

class CheckCommands : public QObject {
    Q_OBJECT
  public:
    // `settingsPath` gives the settings file, read at the first use.
    CheckCommands(QWidget& window, std::function<QString()> settingsPath);

    QAction* checksAction() const { return checks_; }

    // The dialog, window-modal; returns at once. `changed` follows an "ОК".
    void openDialog();
    ChecksDialog* dialog() const { return dialog_; }

    // The choices: read from the settings file at the first use.
    const ExtraOptions& checks();
    std::int32_t frameRate();
    void setChoices(const ExtraOptions& checks, std::int32_t frameRate);

    // The chosen checks' findings for the reports.
    reports::ExtraFindings findings(const CheckResult& result);
    // The status bar's count of them: "Опечаток: 1, плотность: 2, в другой
    // форме: 3" (only the kinds found); empty for none.
    static QString countText(const reports::ExtraFindings& findings);

    // Writes the [Checks] section when the choices changed since read.
    void writeSettings(const QString& path);

  signals:
    void changed();

  private:
    void load();

    QWidget& window_;
    std::function<QString()> settingsPath_;
    QAction* checks_ = nullptr;
    ChecksDialog* dialog_ = nullptr;
    std::optional<ExtraOptions> choices_;
    std::int32_t frameRate_ = kDefaultFrameRate;
    bool changed_ = false;
};

}  // namespace tavrik::app
