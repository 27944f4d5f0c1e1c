/*
 * Builds the form for choosing the extra checks, the speech density limits and the frame rate, and
 * reads its controls back on request. The constructor keeps a copy of the given options; checks()
 * starts from that copy and overwrites what the controls hold, so fields without a control come
 * back unchanged. The buttons just end the dialog, and applying the values is left to whoever
 * opened it.
 */
#include "ChecksDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::app {

namespace {

// Range and decimals come before the value, because setValue() clamps and rounds to those in
// force, and a new box ends at 99.99. With one decimal, 12.34 becomes 12.3.
QDoubleSpinBox* cpsBox(double value, const QString& name, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0.0, 1000.0);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" симв./с"));
    box->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    box->setValue(value);
    return box;
}

}  // namespace

ChecksDialog::ChecksDialog(const ExtraOptions& checks, std::int32_t frameRate, QWidget* parent)
    : QDialog(parent), checks_(checks) {
    setObjectName(QStringLiteral("ChecksDialog"));
    setWindowTitle(QStringLiteral("Проверки"));
    auto* layout = new QVBoxLayout(this);

    typo_ = new QCheckBox(QStringLiteral("Вероятная опечатка в ошибочном тайм-коде"), this);
    typo_->setObjectName(QStringLiteral("typoCheck"));
    typo_->setChecked(checks.typo);
    density_ = new QCheckBox(QStringLiteral("Плотность речи между тайм-кодами"), this);
    density_->setObjectName(QStringLiteral("densityCheck"));
    density_->setChecked(checks.density);
    otherForm_ = new QCheckBox(QStringLiteral("Тайм-коды в другой форме"), this);
    otherForm_->setObjectName(QStringLiteral("otherFormCheck"));
    otherForm_->setChecked(checks.otherForm);
    layout->addWidget(typo_);
    layout->addWidget(density_);
    layout->addWidget(otherForm_);

    auto* form = new QFormLayout;
    maxCps_ = cpsBox(checks.limits.maxCps, QStringLiteral("maxCps"), this);
    minCps_ = cpsBox(checks.limits.minCps, QStringLiteral("minCps"), this);
    form->addRow(QStringLiteral("Больше — слишком плотно:"), maxCps_);
    // minSeconds has no control of its own; it appears in the label and passes through checks_.
    form->addRow(QStringLiteral("Меньше (от %1 с) — пропуск:").arg(checks.limits.minSeconds),
                 minCps_);
    frameRate_ = new QComboBox(this);
    frameRate_->setObjectName(QStringLiteral("frameRate"));
    for (const std::int32_t rate : kFrameRates) {
        // The rate is also stored as item data, so neither the lookup below nor frameRate() has to
        // parse the label.
        frameRate_->addItem(QString::number(rate), rate);
    }
    const int current = frameRate_->findData(frameRate);
    // findData() gives -1 for a rate that is not in the list, and the default rate is selected
    // instead.
    frameRate_->setCurrentIndex(current >= 0 ? current : frameRate_->findData(kDefaultFrameRate));
    form->addRow(QStringLiteral("Кадров в секунду:"), frameRate_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ExtraOptions ChecksDialog::checks() const {
    ExtraOptions checks = checks_;
    checks.typo = typo_->isChecked();
    checks.density = density_->isChecked();
    checks.otherForm = otherForm_->isChecked();
    checks.limits.maxCps = maxCps_->value();
    checks.limits.minCps = minCps_->value();
    return checks;
}

std::int32_t ChecksDialog::frameRate() const {
    // Relies on an item being selected; without one the data would be invalid and convert to 0.
    return frameRate_->currentData().toInt();
}

}  // namespace tavrik::app
