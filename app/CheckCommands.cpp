/*
 * Holds the choice of extra checks, reads it from the settings file on demand, lets a dialog
 * change it and runs the chosen checks on a result. The accessors go through load(), which fills
 * choices_ once; setChoices() replaces the values, marks them changed and emits changed().
 * writeSettings() looks at that mark, so reading the settings alone does not cause them to be
 * written back.
 */
#include "CheckCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "CheckFindings.h"
#include "ChecksDialog.h"
#include "IniFile.h"

namespace tavrik::app {

namespace {

const QString kSection = QStringLiteral("Checks");

// A number of characters a second as the file keeps it: "25", "2.5".
std::optional<double> readCps(const IniFile& ini, const QString& key) {
    const auto text = ini.readString(kSection, key);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text->toDouble(&ok);
    // Text that is not a number, or a value outside 0 to 1000, counts as absent, and the caller's
    // value_or() then keeps the default: "2.5" gives 2.5, "1200" gives nothing.
    return ok && value >= 0.0 && value <= 1000.0 ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

CheckCommands::CheckCommands(QWidget& window, std::function<QString()> settingsPath)
    : QObject(&window), window_(window), settingsPath_(std::move(settingsPath)) {
    setObjectName(QStringLiteral("CheckCommands"));
    checks_ = new QAction(QStringLiteral("Проверки…"), this);
    checks_->setObjectName(QStringLiteral("ChooseChecks"));
    checks_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    checks_->setShortcutContext(Qt::WindowShortcut);
    checks_->setShortcutVisibleInContextMenu(true);
    checks_->setStatusTip(
        QStringLiteral("Опечатки в тайм-кодах, плотность речи, тайм-коды в другой форме"));
    // A shortcut works through a widget the action belongs to, so the action is added to the
    // window itself and not left to the menus.
    window.addAction(checks_);
    connect(checks_, &QAction::triggered, this, &CheckCommands::openDialog);
}

void CheckCommands::load() {
    // A filled choices_ is the sign that loading is done. With an empty path the defaults are
    // stored, and a path that becomes known later is not read any more.
    if (choices_) {
        return;
    }
    ExtraOptions checks;
    if (const QString path = settingsPath_(); !path.isEmpty()) {
        const IniFile ini(path);
        checks.typo = ini.readBool(kSection, QStringLiteral("Typo"), false);
        checks.density = ini.readBool(kSection, QStringLiteral("Density"), false);
        checks.otherForm = ini.readBool(kSection, QStringLiteral("OtherForm"), false);
        checks.limits.maxCps =
            readCps(ini, QStringLiteral("MaxCps")).value_or(checks.limits.maxCps);
        checks.limits.minCps =
            readCps(ini, QStringLiteral("MinCps")).value_or(checks.limits.minCps);
        const std::int32_t rate = ini.readInteger(kSection, QStringLiteral("Fps"), frameRate_);
        frameRate_ = isFrameRate(rate) ? rate : kDefaultFrameRate;
    }
    choices_ = checks;
}

const ExtraOptions& CheckCommands::checks() {
    load();
    return *choices_;
}

std::int32_t CheckCommands::frameRate() {
    load();
    return frameRate_;
}

void CheckCommands::setChoices(const ExtraOptions& checks, std::int32_t frameRate) {
    load();
    choices_ = checks;
    frameRate_ = isFrameRate(frameRate) ? frameRate : kDefaultFrameRate;
    // Set without comparing old and new values, so an accepted dialog is enough to have the
    // section written.
    changed_ = true;
    emit changed();
}

void CheckCommands::openDialog() {
    if (dialog_ != nullptr) {
        return;
    }
    dialog_ = new ChecksDialog(checks(), frameRate(), &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::WindowModal);
    // WA_DeleteOnClose deletes the dialog later, from the event loop, so its controls can still be
    // read here. dialog_ is cleared first, so listeners of changed() find no dialog open.
    connect(dialog_, &QDialog::finished, this, [this](int result) {
        ChecksDialog* dialog = dialog_;
        dialog_ = nullptr;
        if (result == QDialog::Accepted) {
            setChoices(dialog->checks(), dialog->frameRate());
        }
    });
    dialog_->open();
}

reports::ExtraFindings CheckCommands::findings(const CheckResult& result) {
    return reports::checkFindings(result, checks());
}

QString CheckCommands::countText(const reports::ExtraFindings& findings) {
    int typos = 0;
    int dense = 0;
    int forms = 0;
    for (const reports::ExtraFinding& finding : findings) {
        // Each comparison adds 0 or 1. Two typos and one dense stretch end up as "Опечаток: 2,
        // плотность: 1".
        typos += finding.kind.code == reports::kTypoKind.code;
        dense += finding.kind.code == reports::kDensityKind.code;
        forms += finding.kind.code == reports::kOtherFormKind.code;
    }
    QStringList parts;
    if (typos > 0) {
        parts << QStringLiteral("опечаток: %1").arg(typos);
    }
    if (dense > 0) {
        parts << QStringLiteral("плотность: %1").arg(dense);
    }
    if (forms > 0) {
        parts << QStringLiteral("в другой форме: %1").arg(forms);
    }
    QString text = parts.join(QStringLiteral(", "));
    if (!text.isEmpty()) {
        // Which part comes first depends on the counts, so the capital is set after joining.
        text[0] = text[0].toUpper();
    }
    return text;
}

void CheckCommands::writeSettings(const QString& path) {
    // An empty path leaves changed_ standing, so a later call with a path still writes.
    if (!changed_ || !choices_ || path.isEmpty()) {
        return;
    }
    IniFile ini(path);
    ini.writeBool(kSection, QStringLiteral("Typo"), choices_->typo);
    ini.writeBool(kSection, QStringLiteral("Density"), choices_->density);
    ini.writeBool(kSection, QStringLiteral("OtherForm"), choices_->otherForm);
    // QString::number() writes a decimal point in any locale, the form readCps() parses.
    ini.writeString(kSection, QStringLiteral("MaxCps"), QString::number(choices_->limits.maxCps));
    ini.writeString(kSection, QStringLiteral("MinCps"), QString::number(choices_->limits.minCps));
    ini.writeInteger(kSection, QStringLiteral("Fps"), frameRate_);
    ini.save();
    changed_ = false;
}

}  // namespace tavrik::app
